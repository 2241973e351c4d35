/*
 * Keeps tabs_ and the QTabBar in step index for index: every change edits tabs_ and then the bar
 * at the same index. Selection flows from the bar's currentChanged into Selected, which shows the
 * page mapped to the tab's kind (or blank_) and calls each listener. Changes that must not select
 * run with the bar's signals blocked.
 */
#include "frame/ui/tab_strip.h"

#include "qtext/cp1252_qstring.h"

#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>

namespace velq {

TabStrip::TabStrip(QWidget* parent)
    : QObject(parent), bar_(new QTabBar(parent)), pages_(new QStackedWidget(parent)),
      blank_(new QWidget(pages_)) {
    bar_->setObjectName(QStringLiteral("TabControl1"));
    bar_->setShape(QTabBar::RoundedSouth);
    bar_->setExpanding(false);
    bar_->setContextMenuPolicy(Qt::CustomContextMenu);
    // blank_ is shown while no tab, or a tab of a kind without a page, is current.
    pages_->addWidget(blank_);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) { Selected(index); });
    connect(bar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int index = bar_->tabAt(at);
        if (index >= 0)
            bar_->setCurrentIndex(index); // right-click selects first
        emit contextMenuRequested(bar_->mapToGlobal(at));
    });
}

void TabStrip::SetPage(TTabKind kind, QWidget* page) {
    if (pages_->indexOf(page) < 0)
        pages_->addWidget(page);
    page_of_[kind] = page;
    // A tab of this kind is already current and no selection will come to show the page, so it is
    // shown now.
    if (const TTab* tab = CurrentTab(); tab != nullptr && tab->Kind == kind)
        pages_->setCurrentWidget(page);
}

void TabStrip::AddSelectionListener(std::function<void(const TTab*)> listener) {
    listeners_.push_back(std::move(listener));
}

int TabStrip::Current() const {
    return bar_->currentIndex();
}

const TTab* TabStrip::CurrentTab() const {
    const int index = Current();
    return index >= 0 && static_cast<std::size_t>(index) < tabs_.size() ? &tabs_[index] : nullptr;
}

int TabStrip::Find(std::string_view name, TTabKind kind) const {
    return TrovaTab(tabs_, name, kind);
}

int TabStrip::Add(TTab tab) {
    const QString caption = FromCp(tab.Name);
    const int index = InserisciTab(tabs_, std::move(tab));
    // Inserting into an empty bar makes that tab current and emits currentChanged; blocking it
    // keeps Add from selecting.
    const QSignalBlocker quiet(bar_); // adding is not selecting
    bar_->insertTab(index, caption);
    return index;
}

void TabStrip::Remove(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tabs_.size())
        return;
    // tabs_ shrinks first because removeTab may emit currentChanged, and Selected then reads tabs_
    // at the new index.
    tabs_.erase(tabs_.begin() + index);
    bar_->removeTab(index); // selects the tab now at that place (or the last) when it was current
}

void TabStrip::Select(int index) {
    if (bar_->currentIndex() == index)
        Selected(index);
    else
        bar_->setCurrentIndex(index);
}

int TabStrip::Rename(int index, std::string name) {
    if (index < 0 || static_cast<std::size_t>(index) >= tabs_.size())
        return -1;
    const bool current = index == Current();
    TTab tab = tabs_[static_cast<std::size_t>(index)];
    tab.Name = std::move(name);
    // The blocker lives until return, so the removal, Add and setCurrentIndex below never reach
    // Selected; the shown page and the listeners are left alone.
    const QSignalBlocker quiet(bar_);
    tabs_.erase(tabs_.begin() + index);
    bar_->removeTab(index);
    const int at = Add(std::move(tab));
    if (current)
        bar_->setCurrentIndex(at);
    return at;
}

void TabStrip::ReplaceKind(TTabKind kind, const std::vector<TTab>& tabs) {
    const QSignalBlocker quiet(bar_);
    // Walking backwards keeps the indices still to visit valid after each erase; with signals
    // blocked, removing the current tab does not change the shown page.
    for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i) {
        if (tabs_[static_cast<std::size_t>(i)].Kind == kind) {
            tabs_.erase(tabs_.begin() + i);
            bar_->removeTab(i);
        }
    }
    for (const TTab& tab : tabs)
        Add(tab);
}

void TabStrip::Selected(int index) {
    const TTab* tab =
        index >= 0 && static_cast<std::size_t>(index) < tabs_.size() ? &tabs_[index] : nullptr;
    const auto page = tab ? page_of_.find(tab->Kind) : page_of_.end();
    pages_->setCurrentWidget(page != page_of_.end() ? page->second : blank_);
    // A snapshot: a listener may add or remove tabs.
    const std::vector<TTab> now = tab ? std::vector<TTab>{*tab} : std::vector<TTab>{};
    // listeners_ is copied as well, so a listener that adds another does not disturb this loop.
    for (const auto& listener : std::vector(listeners_))
        listener(now.empty() ? nullptr : &now.front());
}

} // namespace velq
