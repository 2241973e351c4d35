#pragma once
// TFormGrafico: the window of one chart. It owns the chart's histories, its study manager
// and the headless model, asks the service for data through the chart-data link, and
// draws through the QPainter renderer: a cached series layer under an overlay for the
// crosshair. Zoom (drag), scroll bar, period, representation and add-study menus.
#include "charts/chart_builder.h"
#include "charts/chart_data_link.h"
#include "charts/chart_histories.h"
#include "charts/chart_model.h"
#include "charts/studio_manager.h"
#include "charts/ui/chart_renderer.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScrollBar;
class QMenu;

namespace velq {

// What the main window hands a chart window at creation.
struct TGrafInterface {
    std::string Code;        // instrument code of the chart
    std::string Description; // its description (cp1252 bytes)
    std::string SaveFolder;  // initial folder of the image save dialog
    std::string DataFolder;  // where "grafici" and "modelli" live
    bool Advanced = false;
    const TTypeManager* Types = nullptr;
    ChartDataLink* Link = nullptr;
    int Period = 2;       // period code
    int IntradayDays = 5; // default ranges: the last N days
    int DailyDays = 365 * 2;
    std::function<double()> Today; // local time as an OLE date
    // Yes/no question of the main window.
    std::function<bool(const std::string&)> Ask;
};

class ChartCanvas;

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

    TStudioManager& Manager() { return *manager_; }
    ChartHistories& Histories() { return histories_; }
    ChartModel& Model() { return model_; }
    ChartCanvas* Canvas() { return canvas_; }
    QScrollBar* ScrollBar() { return scroll_; }
    long long Handle() const { return histories_.Handle(); }
    bool Zoomed() const { return zoomed_; }
    // Number of data-ready passes and live refreshes done (for status and tests).
    int Completions() const { return completions_; }
    int LiveRefreshes() const { return live_refreshes_; }
    QString Title() const;

    // Texts of the crosshair annotations at a canvas point (empty outside the plot).
    std::pair<QString, QString> CrosshairTexts(const QPointF& at) const;

signals:
    void DataCompleted();
    void Refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ChartCanvas;
    void BuildMenus();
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TFormGrafico& form_;
    QImage layer_;
    bool layer_valid_ = false;
    int layer_renders_ = 0;
    std::optional<QPointF> crosshair_;
    std::optional<double> press_x_;
};

} // namespace velq
