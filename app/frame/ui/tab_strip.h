#pragma once
// The main window's tab strip: the tabs (TTab, kept in the strip's order), the bar that shows
// them and the stack of pages above it. A subsystem gives the page of its tab kind and listens
// for selections; adding tabs never changes which one is shown.
#include "frame/tab_model.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QStackedWidget;
class QTabBar;
class QWidget;

namespace velq {

class TabStrip final : public QObject {
    Q_OBJECT
public:
    // The bar and the pages are children of `parent`; the main window lays them out.
    explicit TabStrip(QWidget* parent);

    QTabBar* Bar() const { return bar_; }
    QStackedWidget* Pages() const { return pages_; }

    // The page shown while a tab of `kind` is selected (a blank page for kinds without one).
    void SetPage(TTabKind kind, QWidget* page);
    // Called after every selection with the tab now selected (null: none).
    void AddSelectionListener(std::function<void(const TTab* tab)> listener);

    const std::vector<TTab>& Tabs() const { return tabs_; }
    int Current() const;
    const TTab* CurrentTab() const;
    // TrovaTab: the first tab of `kind` named `name` (without case; "*" any); -1 when none.
    int Find(std::string_view name, TTabKind kind) const;

    // Inserts at the ordered place (InserisciTab) without selecting it; returns its index.
    int Add(TTab tab);
    // Removes a tab; when it was the current one, the tab now at its place (or the last) is
    // selected.
    void Remove(int index);
    // Selects a tab; selecting the current one runs the selection again (a table reloads).
    void Select(int index);
    // Gives a tab a new name and its ordered place; a current tab stays current without being
    // selected again. Returns the new index.
    int Rename(int index, std::string name);
    // Replaces every tab of `kind` by `tabs`, without selecting anything.
    void ReplaceKind(TTabKind kind, const std::vector<TTab>& tabs);

signals:
    // Right click on the bar (after the tab under the pointer was selected).
    void contextMenuRequested(const QPoint& global_pos);

private:
    void Selected(int index);

    QTabBar* bar_;
    QStackedWidget* pages_;
    QWidget* blank_;
    std::vector<TTab> tabs_;
    std::map<TTabKind, QWidget*> page_of_;
    std::vector<std::function<void(const TTab*)>> listeners_;
};

} // namespace velq
