#pragma once
// TFormPush: a watchlist table detached from the main window's tab strip into a window of its
// own. It holds one grid like the main one and its own controller for its table (load, save,
// sort and list requests, drops), feeds that table from the quote sink while it lives, and
// tells the main window when it is activated, asks for the table menu, or closes.
#include "tables/column_catalogue.h"
#include "tables/table_controller.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velq {

class QuoteSinkList;
class TableGridModel;
class TableGridView;

// Width of a detached window: half of screens up to 1024 pixels wide, a third of wider ones.
int PushWindowWidth(int screen_width);

class TFormPush final : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        TableServicePort* port = nullptr;
        SubsetCache* subsets = nullptr;
        const TableStore* store = nullptr;
        const ColumnCatalogue* catalogue = nullptr;
        // The quote feed's consumers: the window's table registers its sink there while it
        // lives (may be null).
        QuoteSinkList* quotes = nullptr;
        // No border and no scroll bars.
        bool kiosk = false;
        // False without a logged-in user; limited mode does not stop a detached window's saves.
        bool save_allowed = true;
        // Screen width the window size follows; 0 for the primary screen's.
        int screen_width = 0;
        std::function<double()> today;
    };

    explicit TFormPush(Setup setup, QWidget* parent = nullptr);
    ~TFormPush() override;

    // Loads a table (the one shown is saved first). False when the file is unreadable or not a
    // table: the grid stays empty and last_error() says why.
    bool CaricaTabella(const std::string& name);
    bool SalvaTabella();

    const std::string& TableName() const { return controller_->TableName(); }
    TableController& Controller() { return *controller_; }
    TableGridView& Grid() { return *view_; }
    TableGridModel& GridModel() { return *model_; }
    bool Kiosk() const { return kiosk_; }
    QString LastError() const { return last_error_; }
    QString LastStatus() const { return last_status_; }

    // Codes of the rows on screen; none while the window is hidden or minimized.
    std::vector<std::string> VisibleCodes() const;
    // The table was renamed: new name and caption.
    void Retitle(const std::string& name);
    // The table's file is gone: closes without saving and without giving the table back.
    void CloseDeleted();
    // Closes the window saving its table but without giving it back (the program ends).
    void CloseForExit();
    // "Eliminare dalla tabella ...": asks, then removes the selected rows.
    void EliminaTitoliSelezionati();

signals:
    // The window became the active one.
    void activated(TFormPush* form);
    // The window is closing; `name` is the table to give back to the tab strip, empty when
    // none (deleted, or the program ends).
    void closing(TFormPush* form, const std::string& name);
    void contextMenuRequested(TFormPush* form, const QPoint& global_pos);
    void openChartRequested(const std::string& code);
    void statusMessage(const QString& text);
    // A table file that cannot be shown (the application's error line).
    void errorRaised(const QString& text);
    void activeSetResetWanted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowWarning(const QString& text);

    Setup setup_;
    bool kiosk_ = false;
    std::unique_ptr<TableController> controller_;
    TableGridModel* model_ = nullptr;
    TableGridView* view_ = nullptr;
    QString last_error_;
    QString last_status_;
    bool give_back_ = true;
    bool save_on_close_ = true;
    bool closed_ = false;
};

} // namespace velq
