#pragma once
// The banner in the main window: the panel over the tables with the web ticker or the banner
// page (_Ticker, _Banner, _NoBanner at each login), its commands and its two menus (the
// instrument under the mouse, or the general one).
#include "frame/ui/main_window_port.h"
#include "ticker/banner_rules.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QUrl;
class QWidget;

namespace velq {

class BannerPanel;
class WebContext;

class BannerWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    struct Setup {
        WebContext* web = nullptr; // not owned
        // The chart of an instrument (code, cp1252 description).
        std::function<void(const std::string& code, const std::string& description)> open_chart;
        // Fills a menu with the saved charts of an instrument; null: the menu is off.
        std::function<void(QMenu& menu, const std::string& code, const std::string& description)>
            saved_charts;
        // The detail page of an instrument (code, cp1252 description); null: the command is off.
        std::function<void(const std::string& code, const std::string& description)> open_detail;
        // A new alert on an instrument (code, cp1252 description); null: the command is off.
        std::function<void(const std::string& code, const std::string& description)> set_alert;
        // Commands re-evaluated for the ticker's instrument (true) or the tables (false).
        std::function<void(bool banner_instrument)> commands_for_banner;
        // Links of other origins (null: the desktop browser).
        std::function<void(const QUrl&)> open_external;
    };

    BannerWorkspace(MainWindowPort& main, Setup setup);
    ~BannerWorkspace() override;

    // The panel, for the main window to place above the tables.
    QWidget* Panel() const;
    BannerPanel& Browser() const { return *panel_; }

    // Shows or hides the panel (HideBanner) and loads the page chosen.
    void MostraBanner();
    // Web ticker (true) or banner page; nothing when it is already so.
    void MostraTicker(bool show);
    // "&Elimina completamente il banner".
    void NascondiBanner();
    // "&Aggiorna il Ticker".
    void AggiornaTicker();
    // "&Ticker scorrevole...": the preferences dialog (opened, not run).
    void ProprietaTicker();
    // The address of the page chosen by `s`, its macros expanded with those values.
    std::string AddressFor(const TickerSettings& s);

    bool HideBanner() const { return hide_banner_; }
    void SetHideBanner(bool hide) { hide_banner_ = hide; }
    const TickerSettings& Settings() const { return settings_; }
    void SetSettings(const TickerSettings& s) { settings_ = s; }
    const BannerAddresses& Addresses() const { return addresses_; }
    const std::optional<TickerInstrument>& CurrentInstrument() const { return ticker_instrument_; }
    // The menu that opened last (tests look at it).
    QMenu* LastMenu() const;

    void SessionStateChanged(bool online) override;

private:
    void ShowMenu(const QPoint& global, std::optional<TickerInstrument> instrument);
    void UpdateActions();

    MainWindowPort& main_;
    Setup setup_;
    BannerPanel* panel_;
    BannerAddresses addresses_;
    TickerSettings settings_;
    bool hide_banner_ = false;
    bool world_indices_ = false;                        // _TickerIx
    std::optional<TickerInstrument> ticker_instrument_; // TickerInstrument
    QAction* preferences_ = nullptr;                    // ActionProprietaTicker
    QAction* show_ticker_ = nullptr;                    // ActionNascondiTicker
    QAction* reload_ = nullptr;                         // ActionAggiornaTicker
    QAction* remove_banner_ = nullptr;                  // ActionNascondiBanner
    QPointer<QMenu> last_menu_;
};

} // namespace velq
