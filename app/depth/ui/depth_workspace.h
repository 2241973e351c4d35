#pragma once
// The market-depth windows of the main window: "&Profondità di mercato (book)" for the focused
// row, the windows' lock rules, the unlocked window following the grid, the books in the
// active set ("code!") while a window is bound, quotes to every window of the record's code,
// and the periodic raise of the windows (without taking the focus).
#include "depth/ui/form_profondita_html.h"
#include "frame/ui/main_window_port.h"
#include "quotes/quote_sink_list.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;

namespace velq {

class WebContext;

class DepthWorkspace final : public QObject, public Workspace, private DepthWindowsOwner,
                             private QuoteSink {
    Q_OBJECT
public:
    using RowLookup = std::function<std::optional<DepthPage::RowFacts>(std::string_view code)>;
    struct Setup {
        QuoteSinkList* quotes = nullptr;
        const QuoteFormatter* formatter = nullptr;
        WebContext* web = nullptr;
        std::string work_dir; // where the service puts profondita.html
        std::function<void(const std::string& line)> send;
        RowLookup row_facts;                              // a code's row in the main grid
        std::function<std::optional<std::string>()> focused_code; // the main grid's focus
    };

    DepthWorkspace(MainWindowPort& main, Setup setup);
    ~DepthWorkspace() override;

    // The window of `code`: the first locked one, else a new locked one. Null (and a message
    // for a missing page file) when none can be made.
    TFormProfonditaHTML* ApriProfondita(const std::string& code, const std::string& description,
                                        int level_count, char kind, const std::string& isin);
    // For the focused row; nothing without one.
    TFormProfonditaHTML* ApriProfonditaRiga();
    // The main grid's focus moved.
    void FocusChanged();
    std::vector<TFormProfonditaHTML*> Windows() const;

    void CollectCommandFacts(CommandFacts& facts) const override;
    void CloseForExit() override;

    static constexpr int kRaiseMs = 120000;

private:
    bool OtherLockedWithCode(const void* self, std::string_view code) const override;
    bool OtherUnlocked(const void* self) const override;
    bool SnapshotAllowed() const override;
    bool PullMode() const override;
    void SendLine(const std::string& line) override;
    void DepthCodesChanged() override;
    void ShowMessage(QWidget* over, const QString& text) override;
    void OnRecord(const QuoteRecord& record) override;
    void RaiseWindows();

    MainWindowPort& main_;
    Setup setup_;
    QAction* action_ = nullptr;
    std::vector<QPointer<TFormProfonditaHTML>> windows_;
    QTimer raise_timer_;
};

} // namespace velq
