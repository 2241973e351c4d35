#pragma once
// TFormGrafico: the window of one chart. It owns the chart's histories, its study manager
// and the headless model, asks the service for data through the chart-data link, and
// draws through the QPainter renderer: a cached series layer under an overlay for the
// crosshair. Zoom (drag), scroll bar, period, representation and add-study menus.
#include "charts/files/chart_file.h"
#include "charts/history/chart_data_link.h"
#include "charts/history/chart_histories.h"
#include "charts/model/chart_builder.h"
#include "charts/model/chart_model.h"
#include "charts/model/drawing_services.h"
#include "charts/studies/studio_manager.h"
#include "charts/ui/chart_renderer.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScrollBar;
class QMenu;
class QLabel;

namespace velq {

class TFormGrafico;

// What the main window hands a chart window at creation.
struct TGrafInterface {
    std::string Code;          // instrument code of the chart
    std::string Description;   // its description (cp1252 bytes)
    std::string SaveFolder;    // initial folder of the image save dialog
    std::string DataFolder;    // where "grafici" and "modelli" live
    std::string ProgramFolder; // its "modelli" holds the factory template
    std::string ChartFileName; // a saved chart of the instrument to open instead of its own
    bool Advanced = false;
    const TTypeManager* Types = nullptr;
    ChartDataLink* Link = nullptr;
    int Period = 2;       // period code
    int IntradayDays = 5; // default ranges: the last N days
    int DailyDays = 365 * 2;
    std::function<double()> Today; // local time as an OLE date
    // Yes/no question of the main window; `answer` is called once the user has answered
    // (possibly later: the question does not block).
    std::function<void(const std::string& question, std::function<void(bool yes)> answer)> Ask;
    // --- pointer and drop commands ---
    // The instrument selected in the main window's current table (code, description);
    // false when there is none.
    std::function<bool(std::string&, std::string&)> CurrentInstrument;
    // Replaces this window by a new chart of another instrument with the same bounds.
    std::function<void(TFormGrafico*, const std::string& code, const std::string& description)>
        ReplaceChart;
};

class ChartCanvas;
class ChartOutput; // data list, exports, print and copy

class TFormGrafico : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormGrafico(TGrafInterface iface, QWidget* parent = nullptr);
    ~TFormGrafico() override;

    // Adds and shows a study of type `code` computed from the chart's security.
    TStudio* AddStudy(const std::string& code);
    // Asks for the data of every security (force: fresh data from the service).
    void RequestAll(bool force);
    void SetPeriod(int period);
    void SetPriceStyle(PriceStyle style);
    // Zoom between two pixel columns of the canvas; false when ignored.
    bool ZoomPixels(double x_pressed, double x_released);
    void UndoZoom();
    // Fixed window width (in window units), as the chart option sets it.
    void SetFixedWidth(bool fixed, long long width);

    QImage RenderImage(const QSize& size);
    bool SaveImage(const QString& path);

    // The main window's side of the chart (callbacks may be set after creation).
    TGrafInterface& Interface() { return iface_; }
    TStudioManager& Manager() { return *manager_; }
    ChartHistories& Histories() { return histories_; }
    ChartModel& Model() { return model_; }
    ChartCanvas* Canvas() { return canvas_; }
    ChartOutput* Output() const { return output_; }
    QScrollBar* ScrollBar() { return scroll_; }
    long long Handle() const { return histories_.Handle(); }
    bool Zoomed() const { return zoomed_; }
    // Number of data-ready passes and live refreshes done (for status and tests).
    int Completions() const { return completions_; }
    int LiveRefreshes() const { return live_refreshes_; }
    QString Title() const;

    // Texts of the crosshair annotations at a canvas point (empty outside the plot).
    std::pair<QString, QString> CrosshairTexts(const QPointF& at) const;

    // --- pointer interaction, menus and axis modes ---
    // The series picked by the last press (model index, -1 for none) and its study.
    int SelectedSeries() const { return selected_series_; }
    TStudio* SelectedStudy() const;
    // The study menu (target: the selected study) and the general chart menu.
    QMenu* StudyMenu() const { return study_popup_; }
    QMenu* ChartMenu() const { return chart_popup_; }
    QMenu* DropMenu() const { return drop_popup_; }
    // The values hint window and the text it would show for a canvas point.
    QLabel* HintWindow() const { return hint_; }
    QString HintTextAt(const QPointF& at) const;
    // May the user delete the study (advanced mode, or not a security)?
    bool MayDelete(const TStudio& study) const;
    // Deletes after the user's confirmation (asked through the interface, which may answer
    // later); true when it was removed by the time this returns.
    bool DeleteStudy(TStudio* study);
    void HideStudy(TStudio* study);
    // "&Proporzionale" (true) or "&No Gap".
    void SetTimeProportional(bool on);
    bool TimeProportional() const { return time_proportional_; }
    // Dropped instruments: a study of its own, placed on another, or replacing a security.
    TStudio* AddSecurity(const std::string& code, const std::string& description,
                         const std::string& placement);
    bool ReplaceSecurity(TStudio& study, const std::string& code, const std::string& description);

    // --- the chart file ---
    // The file the window saves to (empty: none, e.g. a code that makes no safe name).
    const std::filesystem::path& ChartFile() const { return file_; }
    const std::string& ChartDescription() const { return file_description_; }
    bool Changed() const { return changed_; }
    void MarkChanged();
    // "&Salva": writes the chart to its file; false (status shown) when it cannot.
    bool SaveChart();
    // Saves under another description (an existing one reuses its file, a new one gets the
    // next free "<code>-<n>.chd") and continues under that file.
    bool SaveChartAs(const std::string& description);
    // "&Salva con nome ...": the "Salva grafico" dialog (window-modal, answers later).
    void OpenSaveAsDialog();
    // "Imposta &modello...": this chart as the template (template rules), or the factory
    // template back; the question offers both.
    void OpenTemplateQuestion();
    bool SaveAsTemplate();
    bool RestoreFactoryTemplate();
    // The last text shown in the status line (tests read it).
    const QString& LastStatus() const { return last_status_; }

    // "&Preferenze ..." (page 0) and "Periodo..." (page 1): the chart options dialog.
    class ChartPreferencesDialog* OpenPreferences(int page);
    // "&Proprietà...": the property editor of a study (window-modal; null for none).
    class StudyPropertiesDialog* OpenProperties(TStudio* study);

    // --- drawing tools ---
    // Creates a drawing of type `code` and makes it the one being placed with the mouse
    // (a drawing still being placed is dropped first); null when the type refused it.
    TStudio* StartDrawing(const std::string& code);
    // Drops the drawing being placed (Esc, right or middle button).
    void CancelDrawing();
    DrawingServices& Drawings() { return *drawings_; }
    QMenu* DrawMenu() const { return draw_menu_; }
    // The drawing picked by the last press, null for none.
    TStudio* SelectedDrawing() const;

signals:
    void DataCompleted();
    void Refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RemoveStudyNow(TStudio* study);
    void TakeSecurityData(const std::string& code, const std::string& description);
    friend class ChartCanvas;
    // --- pointer interaction (form_grafico_pointer.cpp) ---
    void BuildPointerMenus(QMenu* chart);
    // The time of an x value of the main axis (a date, or a bar index's date).
    double TimeAt(double x) const;
    // Margin either side of the data: half a bar (in days on a time-proportional axis).
    double HalfBar() const { return time_proportional_ ? histories_.Main().BarLength() / 2 : 0.5; }
    void Select(int series);
    void ApplyHighlight();
    void OpenStudyMenu(const QPoint& global);
    void OpenChartMenu(const QPoint& global);
    void ShowHint(const QPoint& global, const QString& text);
    void OpenDropMenu(const QPoint& global, const QPointF& at, const std::string& code,
                      const std::string& description);
    std::vector<TStudio*> PaneOwnersShown() const;
    bool ShowsStudy(const TStudio& s) const;
    void BuildMenus();
    void BuildDrawMenu(QMenu* chart);
    // After a press or a release fed to the drawing being placed.
    void AfterDrawingStep();
    // Texts the studies showed (MsgBox) since the last call, in one message box.
    void ShowStudyMessages();
    void SelectDrawing(TStudio* drawing);
    // --- the chart file (form_grafico_file.cpp) ---
    // Restores the chart from its file, the legacy file or the template; false when there
    // was nothing to restore from (the built-in securities are used).
    bool OpenChartFile();
    ChartDefaults Defaults() const;
    void ApplyOptions(const ChartOptions& o);
    ChartOptions CurrentOptions() const;
    bool WriteChart(const std::filesystem::path& path, const std::string& description);
    void ShowStatus(const QString& text);
    void AskSaveAtClose();
    void ApplyPreferences(const struct ChartPreferences& p);
    // After the instrument changed: the window goes on under that instrument's file.
    void ContinueUnderInstrumentFile();

    void OnDataReady(bool periods_matched);
    void OnRefreshTimer();
    void Rebuild();
    void SetUpScroll(std::optional<double> position);
    void ApplyWindow();
    void FitAll();
    WindowUnit Unit() const;
    std::string TimeLabel(double x, double previous) const;
    void PaintTo(QPainter& p, const QSize& size);

    TGrafInterface iface_;
    ChartHistories histories_;
    std::unique_ptr<TStudioManager> manager_;
    ChartModel model_;
    // After the manager and the model: it detaches from them first.
    std::unique_ptr<DrawingServices> drawings_;
    QMenu* draw_menu_ = nullptr;
    std::size_t messages_seen_ = 0;
    std::string selected_drawing_; // name of the picked drawing
    std::filesystem::path file_;
    std::string file_description_;
    bool new_chart_ = false; // no file of its own yet
    bool changed_ = false;
    bool close_confirmed_ = false;
    ChartOptions options_; // as read: what the window does not edit is written back
    LayoutBlock foreign_layout_;
    // Sections of studies this program cannot restore (unknown type or level), kept for saving.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        kept_sections_;
    QString last_status_;
    ChartPaintStyle style_;
    PriceStyle price_style_ = PriceStyle::Candles;
    ChartCanvas* canvas_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QTimer timer_refresh_;
    QTimer timer_scroll_;
    bool zoomed_ = false;
    bool fixed_width_ = false;
    long long width_ = 0; // W, in window units
    double data_min_ = 0, data_max_ = 0;
    int completions_ = 0;
    int live_refreshes_ = 0;
    QMenu* study_menu_ = nullptr;
    ChartOutput* output_ = nullptr;
    // --- pointer interaction ---
    int selected_series_ = -1;
    std::string selected_key_; // chart series name of the selection, kept across rebuilds
    QMenu* chart_popup_ = nullptr;
    QMenu* study_popup_ = nullptr;
    QMenu* drop_popup_ = nullptr;
    QMenu* repr_menu_ = nullptr;
    QMenu* axis_menu_ = nullptr;
    QAction* pf_action_ = nullptr;
    QLabel* hint_ = nullptr;
    bool time_proportional_ = false;
};

// The chart area: paints the cached series layer and the crosshair overlay.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(TFormGrafico& form);
    // Drops the cached series layer (data, window or size changed).
    void Invalidate();
    // Layer renders since creation; the overlay alone does not count.
    int LayerRenders() const { return layer_renders_; }
    std::optional<QPointF> Crosshair() const { return crosshair_; }
    // The pane whose lower border is being dragged (pane index), -1 for none.
    int ResizedPane() const { return resized_pane_; }
    std::optional<QPointF> HintAnchor() const { return hint_anchor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Pane index whose lower border is within the grip of row y, right of the plot.
    int PaneBorderAt(const QPointF& at) const;
    // Moves the crosshair (none: hides it) and repaints only where it was and where it goes.
    void MoveCrosshair(std::optional<QPointF> at);
    TFormGrafico& form_;
    QImage layer_;
    bool layer_valid_ = false;
    int layer_renders_ = 0;
    std::optional<QPointF> crosshair_;
    QRegion crosshair_region_; // what the crosshair drawn last covers
    QRegion overlay_region_;   // what the drawing being placed covered at the last move
    std::optional<double> press_x_;
    std::optional<QPointF> pointer_; // last pointer position over the canvas
    bool drawing_press_ = false;     // the press went to the drawing being placed
    std::optional<QPointF> hint_anchor_;
    int resized_pane_ = -1;
};

} // namespace velq
