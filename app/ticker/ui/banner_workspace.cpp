/*
 * Connects the banner panel to the session and the main window. Each login reads the ticker and
 * banner addresses from session parameters, and MostraBanner shows or hides the panel and
 * navigates. Four actions, re-enabled by UpdateActions after each change, serve both the
 * instrument menu and the general menu built on a right click. settings_ chooses the page and,
 * through AddressFor, the values its address macros expand with.
 */
#include "ticker/ui/banner_workspace.h"

#include "qtext/cp1252_qstring.h"
#include "service/service_session.h"
#include "ticker/ui/banner_panel.h"
#include "ticker/ui/ticker_preferences.h"
#include "web/ui/web_context.h"

#include <QAction>
#include <QMenu>

namespace velq {

BannerWorkspace::BannerWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), panel_(new BannerPanel(*setup_.web, nullptr)) {
    panel_->setVisible(false); // until a login says what to show
    if (setup_.open_external)
        panel_->SetExternalOpener(setup_.open_external);
    connect(panel_, &BannerPanel::instrumentClicked, this,
            [this](const std::string& code, const std::string& description) {
                if (setup_.open_chart)
                    setup_.open_chart(code, description);
            });
    connect(panel_, &BannerPanel::menuRequested, this, &BannerWorkspace::ShowMenu);

    // Builds one action owned by the workspace, so the same four actions can be added to any menu
    // without being deleted along with it.
    const auto make = [this](const QString& caption, const char* name, const QString& hint,
                             auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    preferences_ = make(QStringLiteral("&Ticker scorrevole..."), "ActionProprietaTicker",
                        QStringLiteral("Personalizza il Ticker scorrevole con le quotazioni dei "
                                       "titoli."),
                        [this] { ProprietaTicker(); });
    show_ticker_ = make(QStringLiteral("&Nascondi ticker scorrevole"), "ActionNascondiTicker",
                        QStringLiteral("Nasconde o visualizza il ticker scorrevole."),
                        [this] { MostraTicker(!settings_.show_ticker); });
    reload_ = make(QStringLiteral("&Aggiorna il Ticker"), "ActionAggiornaTicker",
                   QStringLiteral("Aggiorna il contenuto del Ticker scorrevole."),
                   [this] { AggiornaTicker(); });
    remove_banner_ =
        make(QStringLiteral("&Elimina completamente il banner"), "ActionNascondiBanner",
             QStringLiteral("Elimina completamente il banner in cima alle tabelle "
                            "push."),
             [this] { NascondiBanner(); });
    UpdateActions();
}

BannerWorkspace::~BannerWorkspace() {
    delete panel_; // its browser before the page layer's profile
}

QMenu* BannerWorkspace::LastMenu() const {
    return last_menu_;
}

QWidget* BannerWorkspace::Panel() const {
    return panel_;
}

void BannerWorkspace::SessionStateChanged(bool online) {
    // Going offline keeps the current page and addresses; only a login reloads them.
    if (!online)
        return;
    const auto param = [this](const char* name) {
        const auto v = main_.Session().Params().Value(name);
        // An absent parameter reads as empty, so a missing _Ticker leaves only the banner page.
        return v ? *v : std::string();
    };
    addresses_.ticker = param("_Ticker");
    addresses_.banner = param("_Banner");
    // Only the exact value 1 turns the banner off; each login resets hide_banner_ from it, undoing
    // an earlier NascondiBanner.
    addresses_.no_banner = param("_NoBanner") == "1";
    world_indices_ = !param("_TickerIx").empty();
    hide_banner_ = addresses_.no_banner;
    MostraBanner();
}

void BannerWorkspace::MostraBanner() {
    const std::string& url = BannerPageAddress(addresses_, settings_.show_ticker);
    // A service that names no page gets no empty strip over its tables.
    panel_->setVisible(!hide_banner_ && !url.empty());
    UpdateActions();
    // Stop clears the panel's address, so a later Reload loads nothing until Navigate sets one.
    if (hide_banner_ || url.empty()) {
        panel_->Stop();
        return;
    }
    panel_->Navigate(url);
}

void BannerWorkspace::MostraTicker(bool show) {
    // Same value: nothing reloads, which is why callers that must force a load flip the setting
    // first.
    if (show == settings_.show_ticker)
        return;
    settings_.show_ticker = show;
    UpdateActions();
    // While the banner is removed only the choice is recorded; the next MostraBanner loads it.
    if (!hide_banner_)
        panel_->Navigate(BannerPageAddress(addresses_, settings_.show_ticker));
}

void BannerWorkspace::AggiornaTicker() {
    // As the original does: the opposite first, so that the wanted value forces a load.
    settings_.show_ticker = !settings_.show_ticker;
    // With show_ticker true: it is flipped to false, then MostraTicker(true) sees a change,
    // restores true and navigates again.
    MostraTicker(!settings_.show_ticker);
}

std::string BannerWorkspace::AddressFor(const TickerSettings& s) {
    const std::string& url = BannerPageAddress(addresses_, s.show_ticker);
    if (url.empty())
        return {};
    // $(TICKER_OPTIONS) reads the settings shown now: those asked for, for this one address.
    const TickerSettings kept = settings_;
    // settings_ is restored right after the expansion, so asking for another choice's address
    // leaves the kept settings unchanged.
    settings_ = s;
    std::string expanded = setup_.web->ExpandForPage(url);
    settings_ = kept;
    return expanded;
}

void BannerWorkspace::ProprietaTicker() {
    auto* dialog = new TickerPreferencesDialog(
        settings_, world_indices_, setup_.web,
        [this](const TickerSettings& s) { return AddressFor(s); }, main_.Window());
    // open() returns at once; the dialog deletes itself on close, and only an accepted dialog
    // applies its values.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const TickerSettings chosen = dialog->Values();
        settings_ = chosen;
        // The opposite first, so that the wanted value forces a load.
        settings_.show_ticker = !chosen.show_ticker;
        // MostraTicker then always sees a change, so unless the banner is removed it navigates
        // again and new theme or row values take effect.
        MostraTicker(chosen.show_ticker);
    });
    dialog->open();
}

void BannerWorkspace::NascondiBanner() {
    // Lasts until the next login resets it from _NoBanner.
    hide_banner_ = true;
    MostraBanner();
}

void BannerWorkspace::UpdateActions() {
    show_ticker_->setText(settings_.show_ticker ? QStringLiteral("&Nascondi ticker scorrevole")
                                                : QStringLiteral("&Visualizza ticker scorrevole"));
    // Reload works only while the web ticker is shown; show/hide needs a ticker address;
    // preferences need either address, even with the banner removed.
    reload_->setEnabled(!hide_banner_ && ShowsTicker(addresses_, settings_.show_ticker));
    show_ticker_->setEnabled(!hide_banner_ && !addresses_.ticker.empty());
    remove_banner_->setEnabled(!hide_banner_);
    preferences_->setEnabled(!addresses_.ticker.empty() || !addresses_.banner.empty());
}

void BannerWorkspace::ShowMenu(const QPoint& global, std::optional<TickerInstrument> instrument) {
    const bool ticker = ShowsTicker(addresses_, settings_.show_ticker);
    if (!ticker)
        instrument.reset(); // the plain banner names no instrument
    if (!instrument && addresses_.ticker.empty())
        return; // without a ticker address no menu opens
    // Kept while the menu is open and exposed by CurrentInstrument; aboutToHide clears it.
    ticker_instrument_ = instrument;
    if (setup_.commands_for_banner)
        setup_.commands_for_banner(instrument.has_value());
    // Parented to the main window and deleted on close; last_menu_ is a QPointer, so it becomes
    // null once the menu is gone.
    auto* menu = new QMenu(main_.Window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (instrument) {
        menu->setObjectName(QStringLiteral("MenuBannerTitolo"));
        QAction* title = menu->addAction(FromCp(instrument->description));
        title->setEnabled(false);
        // Copied so each command's lambda keeps the instrument after the optional goes away.
        const TickerInstrument chosen = *instrument;
        QAction* chart = menu->addAction(QStringLiteral("Grafico e dati"), this, [this, chosen] {
            if (setup_.open_chart)
                setup_.open_chart(chosen.code, chosen.description);
        });
        chart->setObjectName(QStringLiteral("ActionBannerGrafico"));
        QMenu* saved = menu->addMenu(QStringLiteral("Grafici e quotazioni"));
        saved->setObjectName(QStringLiteral("MenuBannerGraficiSalvati"));
        // Without a saved_charts callback the submenu stays disabled; with one it is filled each
        // time it is about to show.
        saved->menuAction()->setEnabled(static_cast<bool>(setup_.saved_charts));
        connect(saved, &QMenu::aboutToShow, this, [this, saved, chosen] {
            if (setup_.saved_charts)
                setup_.saved_charts(*saved, chosen.code, chosen.description);
        });
        QAction* detail =
            menu->addAction(QStringLiteral("Scheda di dettaglio"), this, [this, chosen] {
                if (setup_.open_detail)
                    setup_.open_detail(chosen.code, chosen.description);
            });
        detail->setObjectName(QStringLiteral("ActionBannerScheda"));
        detail->setEnabled(static_cast<bool>(setup_.open_detail));
        QAction* alert = menu->addAction(QStringLiteral("&Imposta Alert"), this, [this, chosen] {
            if (setup_.set_alert)
                setup_.set_alert(chosen.code, chosen.description);
        });
        alert->setEnabled(static_cast<bool>(setup_.set_alert));
        // The instrument menu also offers removing the banner; the general menu does not.
        menu->addSeparator();
        menu->addAction(preferences_);
        menu->addAction(show_ticker_);
        menu->addAction(reload_);
        menu->addAction(remove_banner_);
    } else {
        menu->setObjectName(QStringLiteral("MenuBanner"));
        menu->addAction(preferences_);
        menu->addAction(show_ticker_);
        menu->addAction(reload_);
    }
    // Refreshes the shared actions' captions and enabled states just before the menu appears.
    UpdateActions();
    connect(menu, &QMenu::aboutToHide, this, [this] {
        ticker_instrument_.reset();
        if (setup_.commands_for_banner)
            setup_.commands_for_banner(false);
    });
    last_menu_ = menu;
    menu->popup(global);
}

} // namespace velq
