/*
 * Keeps the program's chart windows and what they share. The constructor builds the chart-data
 * link over the dispatcher and the session's send function, and hooks a quote-feed sink into the
 * quote list so live trades reach the link. Open finds an instrument's window by its code,
 * compared without case, or builds a TFormGrafico whose TGrafInterface points at the link and at
 * the study types, which are loaded on first use. windows_ holds QPointers, so a window Qt deletes
 * on close turns null and Forget drops it before lookups. CloseAll moves the windows to closing_,
 * so the destructor can delete any still waiting for deferred deletion.
 */
#include "charts/ui/chart_windows.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/ole_date.h"
#include "charts/history/chart_data_link.h"
#include "charts/ui/chart_output.h"
#include "charts/ui/form_grafico.h"
#include "qtext/cp1252_qstring.h"
#include "quotes/quote_sink_list.h"

#include <QMessageBox>
#include <algorithm>

namespace velq {
// The send lambda reads setup_ through this, so it answers false while no send function is set;
// setup_ is declared before link_ and feed_, so it is built before either lambda can run.
ChartWindows::ChartWindows(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      link_(std::make_unique<ChartDataLink>(
          *setup_.dispatcher,
          [this](std::string_view line) { return setup_.send && setup_.send(line); }, LocalNowOle)),
      feed_([this](std::string_view code, const double* price, const double* quantity,
                   const double* time) { link_->LiveTrade(code, price, quantity, time); }) {
    // The monitor is copied into the link once, here; a later change to setup_.monitor does not
    // reach it.
    link_->monitor = setup_.monitor;
    // The sink is added only when there is a quote list, and the destructor removes it under the
    // same condition.
    if (setup_.quotes != nullptr)
        setup_.quotes->Add(&feed_);
}

ChartWindows::~ChartWindows() {
    // The sink comes off the quote list first, so no live trade reaches the link while the windows
    // are torn down.
    if (setup_.quotes != nullptr)
        setup_.quotes->Remove(&feed_);
    // The windows refer to the link and the study types: they go first, the ones closed but
    // not yet deleted (their deletion is deferred) too.
    for (OpenWindow& w : windows_)
        delete w.window.data();
    windows_.clear();
    // Entries Qt has already deleted are null here, and deleting a null pointer does nothing.
    for (const QPointer<TFormGrafico>& window : closing_)
        delete window.data();
}

const TTypeManager& ChartWindows::Types() {
    // Forget runs first so that windows already deleted do not count as open when deciding whether
    // the types may be reloaded.
    Forget();
    // Without a level source the level is 999, the same value types_level_ starts with.
    const int level = chart_level_ ? chart_level_() : 999;
    // Another account's level: the types are loaded again, but never under an open chart.
    if (types_ && types_level_ != level && windows_.empty() && closing_.empty())
        types_.reset();
    // Example: types loaded at level 2, then another account at level 5 with no chart open or
    // closing: types_ is reset above and rebuilt here at level 5. With any window alive the
    // level-2 types stay, and the check repeats at the next call.
    if (!types_) {
        types_level_ = level;
        types_ = std::make_unique<TTypeManager>(setup_.prog_dir, level);
        // Load problems are passed on once per loading, and only when there are any and a handler
        // is set.
        if (!types_->Messages().empty() && setup_.load_messages)
            setup_.load_messages(types_->Messages());
    }
    return *types_;
}

void ChartWindows::Forget() {
    // Erase-remove drops each entry whose QPointer went null because its window was deleted on
    // close.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const OpenWindow& w) { return w.window.isNull(); }),
                   windows_.end());
}

TFormGrafico* ChartWindows::Open(const std::string& code, const std::string& description,
                                 const std::string& file) {
    // A code that fails IsSafeCode yields null before any state changes; ChartWorkspace turns that
    // null into a status line.
    if (!IsSafeCode(code))
        return nullptr;
    Forget();
    for (OpenWindow& w : windows_) {
        // At most one window per code: "eni" finds the window opened for "ENI" and brings it
        // forward. The description and file arguments are then ignored.
        if (EqualsNoCase(w.code, code)) {
            w.window->showNormal();
            w.window->raise();
            w.window->activateWindow();
            return w.window.data();
        }
    }
    // The folder source wins only when it gives a non-empty path, and that path is kept in
    // setup_.data_dir for later openings; an empty answer keeps the previous folder.
    if (data_folder_)
        if (std::string folder = data_folder_(); !folder.empty())
            setup_.data_dir = std::move(folder);
    TGrafInterface iface;
    iface.Code = code;
    iface.Description = description;
    iface.DataFolder = setup_.data_dir;
    iface.ProgramFolder = setup_.prog_dir;
    iface.ChartFileName = file;
    iface.SaveFolder = setup_.data_dir;
    iface.Advanced = setup_.advanced;
    // Types() may reload the study types here, before the new window is added to windows_.
    iface.Types = &Types();
    iface.Link = link_.get();
    iface.Today = LocalNowOle;
    iface.CurrentInstrument = setup_.current_instrument;
    auto* form = new TFormGrafico(std::move(iface));
    // The form asks its yes/no questions through the static Ask, with itself as the parent of the
    // box.
    form->Interface().Ask = [form](const std::string& question, std::function<void(bool)> answer) {
        Ask(form, question, std::move(answer));
    };
    // Captures this: the forms call back into this object, and the destructor deletes every form
    // before the members they use go.
    form->Interface().ReplaceChart = [this](TFormGrafico* window, const std::string& other_code,
                                            const std::string& other_description) {
        Replace(window, other_code, other_description);
    };
    // A closed chart has sent its close notice; nothing of it is kept.
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    // Output may be null. The TradeStation format is set only when one is configured; the
    // separators are set in every case.
    if (ChartOutput* output = form->Output()) {
        if (!setup_.ts_date_time_format.empty())
            output->SetTradeStationFormat(setup_.ts_date_time_format);
        output->SetSeparators({setup_.decimal, setup_.thousands});
    }
    // Stored under the code as requested; later lookups compare without case.
    windows_.push_back({form, code});
    form->show();
    return form;
}

void ChartWindows::Ask(QWidget* parent, const std::string& question,
                       std::function<void(bool)> answer) {
    // Opened with open(), so the caller returns at once. The box deletes itself when closed, and
    // answer gets true only for Yes; any other result gives false. No is the default button.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Conferma"), FromCp(question),
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box, [answer = std::move(answer)](int result) {
        answer(result == QMessageBox::Yes);
    });
    box->open();
}

void ChartWindows::Replace(TFormGrafico* window, const std::string& code,
                           const std::string& description) {
    // An unsafe code returns here, leaving the old window open.
    if (!IsSafeCode(code))
        return;
    // The geometry is taken before the close, so the new chart takes the old one's place and size;
    // a null window just opens the chart with its default geometry.
    const QRect bounds = window != nullptr ? window->geometry() : QRect();
    if (window != nullptr)
        window->close(); // deletes itself, after its close notice
    // If the new code already has a window, Open brings that one forward and it is moved to the
    // old bounds.
    if (TFormGrafico* next = Open(code, description); next != nullptr && bounds.isValid())
        next->setGeometry(bounds);
}

void ChartWindows::CloseAll() {
    // Forgotten first: a closed window lives until its deferred deletion and must not be found.
    std::vector<OpenWindow> closing;
    closing.swap(windows_);
    for (OpenWindow& w : closing)
        if (!w.window.isNull()) {
            // It is kept in closing_ so the destructor can delete it if Qt has not yet done so.
            closing_.push_back(w.window);
            w.window->close();
        }
}

std::vector<std::string> ChartWindows::WatchedCodes() const {
    std::vector<std::string> codes;
    // Every security of every open chart, minimized ones too: their histories keep growing.
    for (const OpenWindow& w : windows_) {
        if (w.window.isNull())
            continue;
        for (std::string& code : w.window->Manager().SecurityCodes())
            if (std::none_of(codes.begin(), codes.end(),
                             [&](const std::string& c) { return EqualsNoCase(c, code); }))
                codes.push_back(std::move(code));
    }
    return codes;
}

std::vector<TFormGrafico*> ChartWindows::Windows() const {
    // Windows already deleted are skipped; windows_ is not pruned here because the method is
    // const.
    std::vector<TFormGrafico*> out;
    for (const OpenWindow& w : windows_)
        if (!w.window.isNull())
            out.push_back(w.window.data());
    return out;
}

} // namespace velq
