/*
 * Orders the main window's tabs and finds them by kind and name, working on a plain vector that
 * the strip widget mirrors index for index. InserisciTab picks an index by scanning from just
 * after a leading alert tab, and TrovaTab scans from the front, so the first match is the first in
 * that order.
 */
#include "frame/tab_model.h"

#include "base/ascii.h"

namespace velq {

int DefaultImageIndex(TTabKind kind) {
    switch (kind) {
    case TTabKind::ttWeb:
        return 0;
    case TTabKind::ttPush:
        return 5;
    case TTabKind::ttAlert:
        return 11;
    default:
        return 35;
    }
}

int InserisciTab(std::vector<TTab>& tabs, TTab tab) {
    const TTabKind kind = tab.Kind;
    // The alert tab is always first; the ordered scan starts after it (or at 0 while a locked
    // terminal has it removed).
    if (kind == TTabKind::ttAlert) {
        tabs.insert(tabs.begin(), std::move(tab));
        return 0;
    }
    const std::size_t first = !tabs.empty() && tabs[0].Kind == TTabKind::ttAlert ? 1 : 0;
    std::size_t at = tabs.size();
    // Example: adding web "a" to [alert, info, web "b", push "x"] skips the info tab at 1 and
    // stops at web "b", returning 2.
    for (std::size_t p = first; p < tabs.size(); ++p) {
        const TTab& other = tabs[p];
        // An information kind stops at the first place scanned, so the newest lands right after
        // the alert tab.
        if (IsInformationKind(kind)) {
            at = p;
            break;
        }
        if (kind == TTabKind::ttWeb) {
            if (IsInformationKind(other.Kind))
                continue;
            // std::string < compares bytes, so a tab whose name equals an existing one goes after
            // it.
            if (other.Kind == TTabKind::ttWeb && tab.Name < other.Name) {
                at = p;
                break;
            }
            if (other.Kind == TTabKind::ttPush) {
                at = p;
                break;
            }
            continue;
        }
        if (kind == TTabKind::ttPush) {
            if (other.Kind == TTabKind::ttPush && tab.Name < other.Name) {
                at = p;
                break;
            }
            continue;
        }
    }
    tabs.insert(tabs.begin() + static_cast<long>(at), std::move(tab));
    return static_cast<int>(at);
}

int TrovaTab(const std::vector<TTab>& tabs, std::string_view name, TTabKind kind) {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].Kind == kind && (name == "*" || EqualsNoCase(tabs[i].Name, name)))
            return static_cast<int>(i);
    return -1;
}

} // namespace velq
