#pragma once
// How a subsystem plugs into the main window without the main window growing with it.
//
// A subsystem brings one workspace object (in its ui/ folder) built with a MainWindowPort. In
// its constructor it adds its menu entries (Menu, RegisterCommand), its tab pages (Strip), its
// windows (parented to Window()) and the codes it wants pushed (AddCodeSource). The main
// window then tells it of the session (SessionStateChanged), routes the service lines of the
// main handler to it (HandleServerLine), asks for its command facts (CollectCommandFacts) and
// lets it save at exit (CloseForExit). Subsystems do not know each other: the composition root
// connects them (a grid row opening a chart is a signal of one and a call of the other).
#include "frame/command_rules.h"
#include "service/server_line_router.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace velq {

class ServiceSession;
class TabStrip;

// The menu bar's menus, in the order they appear.
enum class MenuSlot { File, Tabella, Grafici };

// Why a subsystem wants a code pushed: it is on screen in a grid, or something else watches it
// (charts, alerts, portfolio, ...), or a market-depth window shows its book ("code!"). All join
// the active set.
enum class CodeInterest { Visible, Watched, Depth };

class Workspace {
public:
    virtual ~Workspace() = default;
    // The session went online or offline.
    virtual void SessionStateChanged(bool online) { (void)online; }
    // A line the main handler routes to the main window; true when this workspace took it.
    virtual bool HandleServerLine(ServerLineKind kind, std::string_view line) {
        (void)kind;
        (void)line;
        return false;
    }
    // What this workspace knows of the facts commands are enabled by (its windows, selection).
    virtual void CollectCommandFacts(CommandFacts& facts) const { (void)facts; }
    // The supervisor lock of a restricted account was engaged or released: while locked
    // nothing the user changes is saved.
    virtual void LockChanged(bool locked) { (void)locked; }
    // A locked terminal was left idle: show the start workspace again, as it was stored.
    virtual void ReloadStartWorkspace() {}
    // The program ends: save what the user would lose and close the windows.
    virtual void CloseForExit() {}
};

class MainWindowPort {
public:
    using CodeSource = std::function<void(std::vector<std::string>& codes)>;

    virtual ~MainWindowPort() = default;

    // Parent of the subsystem's dialogs and windows.
    virtual QWidget* Window() = 0;
    virtual QMenu* Menu(MenuSlot slot) = 0;
    virtual TabStrip& Strip() = 0;
    virtual const ServiceSession& Session() const = 0;
    // The user's folder (settings, tables, charts); empty before the first login.
    virtual std::string UserDir() const = 0;
    // A restricted account's supervisor lock is engaged.
    virtual bool Locked() const = 0;
    // The user's files may be written: a user is logged in, the terminal is not locked and no
    // other running copy of the program holds the same user folder.
    virtual bool SavesAllowed() const = 0;

    // The rules of `command` enable and show `action` from now on.
    virtual void RegisterCommand(Command command, QAction* action) = 0;
    virtual QAction* CommandAction(Command command) const = 0;
    // Re-evaluates every command (AbilitaPulsantiGiusti).
    virtual void UpdateCommands() = 0;

    // Codes to push, asked for at every active-set cycle.
    virtual void AddCodeSource(CodeInterest interest, CodeSource source) = 0;
    // The next active-set cycle is a full one; `now` runs it at once when online.
    virtual void ResetActiveSet(bool now) = 0;

    // The status line (and the splash's line while it shows when `splash`).
    virtual void StatusMessage(const std::string& text, bool splash) = 0;
    virtual void ShowException(const std::string& text) = 0;
    // The window caption names the document shown (a table); an empty name leaves it as it is.
    virtual void ShowDocumentTitle(const std::string& name) = 0;
};

} // namespace velq
