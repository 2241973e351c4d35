/*
 * Hosts the portfolio inside the main window. It builds the request queue and the account view,
 * which is fed by quotes, then a hidden PortfolioWindow and two menu actions. Whether the feature
 * is reachable depends on the session's portfolio switch, the online state and the main window's
 * lock. SessionStateChanged and LockChanged refresh the actions and hide the window when access
 * ends. Portfolio server lines are handed to the queue. Bounds and movement column widths are read
 * from settings.ini once before the first show and written back on close or exit, but only after
 * they were read.
 */
#include "portfolio/ui/portfolio_workspace.h"

#include "base/ini_file.h"
#include "quotes/last_quotes.h"
#include "quotes/quote_sink_list.h"
#include "service/service_session.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>

namespace velq {

namespace {
constexpr const char* kSection = "Portfolio";
} // namespace

PortfolioWorkspace::PortfolioWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)) {
    PortfolioRequests::Setup r;
    r.send = setup_.send;
    r.domain = setup_.domain;
    r.log = setup_.log;
    r.deadline_ms = setup_.deadline_ms;
    requests_ = std::make_unique<PortfolioRequests>(std::move(r), this);
    // The view values its rows from the last quotes and, when a sink list is given, from the
    // snapshots it receives.
    view_.SetLastQuoteOf(setup_.last_quote);
    if (setup_.quotes != nullptr)
        setup_.quotes->Add(&view_);

    PortfolioWindow::Setup w;
    w.requests = requests_.get();
    w.view = &view_;
    w.style = setup_.style;
    // New codes are asked for at once; their snapshots then revalue the rows as they come.
    w.codes_changed = [this] {
        // A hidden window contributes no codes to the active set, so there is nothing to reset.
        if (window_ != nullptr && window_->isVisible())
            main_.ResetActiveSet(true);
    };
    w.set_alert = setup_.set_alert;
    w.status = [this](const std::string& text) { main_.StatusMessage(text, false); };
    // The window is parented to the main window and stays hidden until ApriGestione.
    window_ = new PortfolioWindow(std::move(w), main_.Window());
    window_->hide();
    connect(window_, &PortfolioWindow::closed, this, [this] { SaveSettings(); });

    QMenu* menu = main_.Menu(MenuSlot::Tabella);
    open_ = menu->addAction(QStringLiteral("&Gestione Portafogli"), this, [this] { ApriGestione(); });
    open_->setObjectName(QStringLiteral("ActionGestionePortafogli"));
    purchase_ = menu->addAction(QStringLiteral("Registra Acquisto"), this,
                                [this] { RegistraAcquisto(); });
    purchase_->setObjectName(QStringLiteral("ActionRegistraAcquisto"));
    main_.RegisterCommand(Command::RegistraAcquisto, purchase_);
    // Puts the actions in their initial state for the current session.
    UpdateAction();

    // The window's codes while it shows and the main window is not minimized.
    main_.AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        // Codes are contributed only while the portfolio window is open and neither it nor the
        // main window is minimized; a missing main window counts as not minimized.
        QWidget* top = main_.Window();
        if (Granted() && window_->isVisible() && !window_->isMinimized() &&
            (top == nullptr || !top->isMinimized()))
            view_.AppendCodes(codes);
    });
}

PortfolioWorkspace::~PortfolioWorkspace() {
    // The sink is removed first so the quote list keeps no pointer to `view_`. The window is
    // deleted here because its parent, the main window, may outlive the workspace while the window
    // points into `requests_` and `view_`.
    if (setup_.quotes != nullptr)
        setup_.quotes->Remove(&view_);
    delete window_;
}

bool PortfolioWorkspace::Granted() const {
    return main_.Session().Switches().portfolio;
}

void PortfolioWorkspace::UpdateAction() {
    const bool granted = Granted();
    open_->setVisible(granted);
    // Opening needs access, a live session and no lock, while "Registra Acquisto" only follows
    // access; its handler checks the switch again.
    open_->setEnabled(granted && online_ && !main_.Locked());
    purchase_->setVisible(granted);
}

void PortfolioWorkspace::SessionStateChanged(bool online) {
    online_ = online;
    if (online)
        requests_->SessionOnline();
    else
        requests_->SessionLost();
    UpdateAction();
    // A dropped link keeps the window (its changes are refused until the session is back); a
    // profile without the portfolio closes it.
    if (online && !Granted())
        window_->hide();
}

void PortfolioWorkspace::LockChanged(bool locked) {
    (void)locked;
    UpdateAction();
    if (main_.Locked())
        window_->hide();
}

bool PortfolioWorkspace::HandleServerLine(ServerLineKind kind, std::string_view line) {
    // Returning false lets the caller offer other kinds of line elsewhere.
    if (kind != ServerLineKind::Portfolio)
        return false;
    return requests_->HandleLine(line);
}

void PortfolioWorkspace::ApriGestione() {
    if (!Granted() || !online_ || main_.Locked())
        return;
    // Bounds are restored before show so the first appearance uses them. The active set is reset
    // only after show, because the code source counts the window's codes only while it is visible.
    RestoreBounds();
    window_->Ricalcola();
    window_->show();
    window_->raise();
    window_->activateWindow();
    main_.ResetActiveSet(true);
    ShowNotice();
}

void PortfolioWorkspace::RegistraAcquisto() {
    if (!Granted())
        return;
    std::string code, description;
    if (!setup_.current_instrument || !setup_.current_instrument(code, description))
        return;
    double ask = 0;
    if (setup_.last_quote)
        if (const LastQuote* q = setup_.last_quote(code))
            ask = q->ask != 0 ? q->ask : q->last;
    window_->RegistraAcquisto(code, description, ask);
}

std::string PortfolioWorkspace::SettingsFile() const {
    const std::string dir = main_.UserDir();
    // An empty user directory yields an empty path, which makes every settings read and write a
    // no-op.
    return dir.empty() ? std::string() : dir + "/settings.ini";
}

void PortfolioWorkspace::ShowNotice() {
    if (noticed_)
        return;
    // Marked as shown before the checks, so a missing or unreadable settings file suppresses the
    // notice for the rest of this workspace's life.
    noticed_ = true;
    IniFile ini;
    if (SettingsFile().empty() || !IniFile::Load(SettingsFile(), ini, nullptr) ||
        ini.ReadBool(kSection, "NascondiWarningSoloEuro", false))
        return;
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Avvertenza"),
        QStringLiteral("In questa versione del programma, il portafoglio gestisce correttamente "
                       "solo i titoli quotati in Euro, come le Azioni dei listini della Borsa "
                       "Italiana."),
        QMessageBox::Ok, window_);
    box->setObjectName(QStringLiteral("PortfolioNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* check = new QCheckBox(QStringLiteral("&Non mostrare questo avviso in futuro."), box);
    box->setCheckBox(check);
    // The file is loaded again on finish so that other keys survive the save; nothing is written
    // when saves are not allowed.
    connect(box, &QMessageBox::finished, this, [this, check] {
        if (!check->isChecked() || SettingsFile().empty() || !main_.SavesAllowed())
            return;
        IniFile settings;
        std::string error;
        if (!IniFile::Load(SettingsFile(), settings, &error)) {
            if (setup_.log)
                setup_.log("ERR", "settings.ini not read: " + error);
            return;
        }
        settings.WriteBool(kSection, "NascondiWarningSoloEuro", true);
        if (!settings.Save(SettingsFile(), &error) && setup_.log)
            setup_.log("ERR", "settings.ini not saved: " + error);
    });
    box->open();
}

void PortfolioWorkspace::RestoreBounds() {
    if (restored_ || SettingsFile().empty())
        return;
    // Set even if loading fails, which still lets SaveSettings write later.
    restored_ = true;
    IniFile ini;
    if (!IniFile::Load(SettingsFile(), ini, nullptr))
        return;
    const int w = static_cast<int>(ini.ReadInteger(kSection, "Width", 0));
    const int h = static_cast<int>(ini.ReadInteger(kSection, "Height", 0));
    // Saved bounds are applied only when both sides exceed 100. Bounds that no longer touch the
    // available screens are moved to the top-left of the available area, keeping their size.
    if (w > 100 && h > 100) {
        QRect bounds(static_cast<int>(ini.ReadInteger(kSection, "Left", 0)),
                     static_cast<int>(ini.ReadInteger(kSection, "Top", 0)), w, h);
        // Kept on a screen that is still there.
        if (const QScreen* screen = window_->screen()) {
            const QRect avail = screen->availableVirtualGeometry();
            if (!avail.intersects(bounds))
                bounds.moveTopLeft(avail.topLeft());
        }
        window_->setGeometry(bounds);
    }
    QList<int> widths;
    // Ten widths are read; missing keys give 0.
    for (int c = 0; c < 10; ++c)
        widths << static_cast<int>(ini.ReadInteger(kSection, "MovCol" + std::to_string(c), 0));
    window_->SetMovementColumnWidths(widths);
}

void PortfolioWorkspace::SaveSettings() {
    // Skipped until RestoreBounds has run, so geometry that was never restored cannot overwrite
    // the saved one.
    if (!restored_ || SettingsFile().empty() || !main_.SavesAllowed())
        return;
    IniFile ini;
    std::string error;
    if (!IniFile::Load(SettingsFile(), ini, &error)) {
        if (setup_.log)
            setup_.log("ERR", "settings.ini not read: " + error);
        return;
    }
    const QRect g = window_->geometry();
    ini.WriteInteger(kSection, "Left", g.x());
    ini.WriteInteger(kSection, "Top", g.y());
    ini.WriteInteger(kSection, "Width", g.width());
    ini.WriteInteger(kSection, "Height", g.height());
    const QList<int> widths = window_->MovementColumnWidths();
    // Only as many MovCol keys as the window returns are written, and any beyond are left as they
    // were.
    for (int c = 0; c < widths.size(); ++c)
        ini.WriteInteger(kSection, "MovCol" + std::to_string(c), widths[c]);
    if (!ini.Save(SettingsFile(), &error) && setup_.log)
        setup_.log("ERR", "settings.ini not saved: " + error);
}

void PortfolioWorkspace::CloseForExit() {
    // Settings are saved only for a visible window; a hidden one already saved when it closed.
    if (window_->isVisible())
        SaveSettings();
    window_->hide();
}

} // namespace velq
