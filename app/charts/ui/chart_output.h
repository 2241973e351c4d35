#pragma once
// What leaves a chart window: the data list panel, the exports of data and images, printing
// and the clipboard. Created by TFormGrafico; adds its menus to the form's menu bar.
#include "charts/export/data_list.h"
#include "charts/studies/study_host.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QDockWidget;
class QPrinter;
class QTableView;

namespace velq {

class TFormGrafico;
struct TStudio;

// The data list as a virtual table: rows are produced when the view asks for them.
class DataListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataListModel(DataList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The subject or its columns changed: everything is read again.
    void Reset();
    // New data: only the row count is taken again.
    void Refresh();

private:
    DataList& list_;
    int rows_ = 0;
};

// The file kinds of the data export, in the order of the save dialog's filters.
enum class DataExportFormat { Tabbed, Html, Xml, TradeStation, MetaStock };

class ChartOutput : public QObject {
    Q_OBJECT
public:
    explicit ChartOutput(TFormGrafico& form);
    ~ChartOutput() override;

    // Settings the main window hands over: "TSDateTimeFormat" of section "Main" (empty:
    // the default) and the separators of the user's number display.
    void SetTradeStationFormat(std::string format) { ts_format_ = std::move(format); }
    void SetSeparators(DisplaySeparators separators);

    // Shows or hides the data list panel ("&Visualizza/Nascondi dati").
    void ToggleDataPanel();
    // The study menu's command: shows the panel with `study` as its subject, or hides it
    // when it already shows that study.
    void ToggleDataFor(TStudio* study);
    // Refills the choice box (studies added, removed or renamed).
    void RefillChoices();

    // Writers behind the menus; false (and the message shown) when the file cannot be made.
    bool ExportData(const QString& path, DataExportFormat format);
    // By the file's extension: png, jpg/jpeg, bmp, svg (and gif where Qt can write it).
    bool ExportImage(const QString& path);
    bool PrintChart(QPrinter& printer);
    bool PrintData(QPrinter& printer);
    void CopyChart();
    void CopyChartSvg();
    void CopyData();
    // The chart as SVG text (UTF-8).
    QByteArray ChartSvg(const QSize& size);

    DataList& List() { return *list_; }
    DataListModel& Model() { return *model_; }
    QDockWidget* Panel() const { return panel_; }
    QComboBox* Choice() const { return choice_; }
    QTableView* View() const { return view_; }

    // Shows an error to the user; tests replace it.
    std::function<void(const QString&)> ShowError;

private:
    void BuildMenus();
    void BuildPanel();
    void OnChoice(int index);
    void OnDataChanged();
    void SelectLastRow();
    void AskExportData();
    void AskExportImage();
    void AskPrint(bool data);
    std::string DataText(DataExportFormat format) const;
    bool WriteFile(const QString& path, const QByteArray& content);
    void Warn(const QString& text);

    TFormGrafico& form_;
    std::unique_ptr<DataList> list_;
    DataListModel* model_ = nullptr;
    QDockWidget* panel_ = nullptr;
    QComboBox* choice_ = nullptr;
    QTableView* view_ = nullptr;
    std::string ts_format_;
    bool filling_ = false;
};

} // namespace velq
