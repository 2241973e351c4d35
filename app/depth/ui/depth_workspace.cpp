/*
 * Owns the market-depth windows and answers the questions they ask the program. It adds the menu
 * action, forwards each quote record to every live page and reports the codes of active pages to
 * the active set. Windows are held by QPointer, so windows deleted elsewhere drop out of
 * Windows(). A repeating timer keeps the depth windows raised while any exist.
 */
#include "depth/ui/depth_workspace.h"

#include "base/ascii.h"
#include "service/service_session.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

namespace velq {

DepthWorkspace::DepthWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)) {
    action_ = main_.Menu(MenuSlot::Grafici)
                  ->addAction(QStringLiteral("&Profondit\u00E0 di mercato (book)"), this,
                              [this] { ApriProfonditaRiga(); });
    action_->setObjectName(QStringLiteral("ActionProfondita"));
    main_.RegisterCommand(Command::Profondita, action_);
    if (setup_.quotes)
        setup_.quotes->Add(this);
    // Codes are not deduplicated here, so two active windows on one code add it twice.
    main_.AddCodeSource(CodeInterest::Depth, [this](std::vector<std::string>& codes) {
        for (TFormProfonditaHTML* w : Windows())
            if (w->Page().Active() && !w->Page().Code().empty())
                codes.push_back(w->Page().Code());
    });
    raise_timer_.setInterval(kRaiseMs);
    connect(&raise_timer_, &QTimer::timeout, this, &DepthWorkspace::RaiseWindows);
}

// Removing the quote sink first means OnRecord can no longer reach the windows deleted below.
DepthWorkspace::~DepthWorkspace() {
    if (setup_.quotes)
        setup_.quotes->Remove(this);
    for (TFormProfonditaHTML* w : Windows())
        delete w;
}

// Null pointers from deleted windows are skipped but stay in windows_.
std::vector<TFormProfonditaHTML*> DepthWorkspace::Windows() const {
    std::vector<TFormProfonditaHTML*> out;
    for (const QPointer<TFormProfonditaHTML>& w : windows_)
        if (w)
            out.push_back(w.data());
    return out;
}

// Only a locked window whose code matches, ignoring case, is reused; an unlocked one never is. A
// missing file, an unreadable file or one over kMaxPageBytes shows a message. A level_count of 0
// or less, checked after the existence test, fails without one. If LoadPage fails, the new window
// is deleted and its reason is shown. Both paths end by showing and raising the window and
// restarting the raise timer.
TFormProfonditaHTML* DepthWorkspace::ApriProfondita(const std::string& code,
                                                    const std::string& description,
                                                    int level_count, char kind,
                                                    const std::string& isin) {
    TFormProfonditaHTML* result = nullptr;
    for (TFormProfonditaHTML* w : Windows())
        if (EqualsNoCase(w->Page().Code(), code) && w->Page().Locked()) {
            result = w;
            break;
        }
    if (!result) {
        const QString path = QString::fromStdString(setup_.work_dir) + "/profondita.html";
        QFile file(path);
        if (!file.exists()) {
            ShowMessage(main_.Window(), QStringLiteral("Impossibile aprire il file %1.").arg(path));
            return nullptr;
        }
        if (level_count <= 0)
            return nullptr;
        if (!file.open(QIODevice::ReadOnly) || file.size() > TFormProfonditaHTML::kMaxPageBytes) {
            ShowMessage(main_.Window(), QStringLiteral("Impossibile aprire il file %1.").arg(path));
            return nullptr;
        }
        const QByteArray html = file.readAll();
        auto* w = new TFormProfonditaHTML(*this, *setup_.web, *setup_.formatter, main_.Window());
        QString why;
        const auto base = main_.Session().Params().Value("_UrlProfonditaGenerica");
        if (!w->LoadPage(html, base ? QString::fromStdString(*base) : QString(), why)) {
            delete w;
            ShowMessage(main_.Window(), why);
            return nullptr;
        }
        windows_.emplace_back(w);
        w->Page().ImpostaTitolo(code, description, level_count, kind, isin);
        w->show();
        result = w;
    }
    result->show();
    result->raise();
    raise_timer_.start();
    return result;
}

// Returns nullptr when either callback is unset or the focused code or its row is absent. A blank
// trend mark is passed as '='.
TFormProfonditaHTML* DepthWorkspace::ApriProfonditaRiga() {
    if (!setup_.focused_code || !setup_.row_facts)
        return nullptr;
    const std::optional<std::string> code = setup_.focused_code();
    if (!code)
        return nullptr;
    const std::optional<DepthPage::RowFacts> row = setup_.row_facts(*code);
    if (!row)
        return nullptr;
    TFormProfonditaHTML* w =
        ApriProfondita(row->code, row->description, row->level_count, row->kind, row->isin);
    if (w)
        w->Page().UltimoPrezzo(row->last_trend == ' ' ? '=' : row->last_trend, row->last);
    return w;
}

// Only the first unlocked window, in opening order, follows the new focus.
void DepthWorkspace::FocusChanged() {
    if (!setup_.focused_code)
        return;
    const std::optional<std::string> code = setup_.focused_code();
    if (!code)
        return;
    for (TFormProfonditaHTML* w : Windows())
        if (!w->Page().Locked()) {
            w->SegueRiga(*code, setup_.row_facts);
            break;
        }
}

void DepthWorkspace::CollectCommandFacts(CommandFacts& facts) const {
    if (!setup_.focused_code || !setup_.row_facts)
        return;
    if (const auto code = setup_.focused_code())
        if (const auto row = setup_.row_facts(*code))
            facts.row_level_count = row->level_count;
}

void DepthWorkspace::CloseForExit() {
    raise_timer_.stop();
    for (TFormProfonditaHTML* w : Windows())
        w->close();
}

// `self` is compared by address with each window pointer, so the caller passes its own window to
// be left out.
bool DepthWorkspace::OtherLockedWithCode(const void* self, std::string_view code) const {
    for (TFormProfonditaHTML* w : Windows())
        if (w != self && w->Page().Locked() && EqualsNoCase(w->Page().Code(), code))
            return true;
    return false;
}

bool DepthWorkspace::OtherUnlocked(const void* self) const {
    for (TFormProfonditaHTML* w : Windows())
        if (w != self && !w->Page().Locked())
            return true;
    return false;
}

// Both session flags must be set.
bool DepthWorkspace::SnapshotAllowed() const {
    const SessionParams& p = main_.Session().Params();
    return p.Flag("_EmitDDE") && p.Flag("_EmitBookDDE");
}

bool DepthWorkspace::PullMode() const {
    return main_.Session().Switches().pull;
}

void DepthWorkspace::SendLine(const std::string& line) {
    if (setup_.send)
        setup_.send(line);
}

void DepthWorkspace::DepthCodesChanged() {
    // The next cycle of the active set sends the difference.
    main_.UpdateCommands();
}

// The box is parented to `over`, and WA_DeleteOnClose frees it once dismissed.
void DepthWorkspace::ShowMessage(QWidget* over, const QString& text) {
    // Never modal: the quote path and the other windows go on while it shows.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Attenzione"), text,
                                QMessageBox::Ok, over);
    box->setObjectName(QStringLiteral("DepthMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    box->show();
    box->raise();
}

void DepthWorkspace::OnRecord(const QuoteRecord& record) {
    for (const QPointer<TFormProfonditaHTML>& w : windows_)
        if (w)
            w->Page().OnRecord(record);
}

// The timer is restarted only while windows exist, so raising stops after the last one closes. The
// previously active window is raised last, so it stays above the depth windows.
void DepthWorkspace::RaiseWindows() {
    raise_timer_.stop();
    QWidget* active = QApplication::activeWindow();
    const std::vector<TFormProfonditaHTML*> windows = Windows();
    for (TFormProfonditaHTML* w : windows)
        w->raise();
    if (active)
        active->raise();
    if (!windows.empty())
        raise_timer_.start();
}

} // namespace velq
