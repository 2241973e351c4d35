#pragma once
// The tabs of the main window's strip as plain data: their kinds, the order new tabs take and
// the look-up by name. The strip widget mirrors this list one to one.
#include <string>
#include <string_view>
#include <vector>

namespace velq {

enum class TTabKind : unsigned char {
    ttWeb = 0,
    ttPush = 1,
    ttAlert = 2,
    ttKdsCom = 3,
    ttKdsAvv = 4,
    ttKdsDoc = 5,
    ttKdsBon = 6,
    ttKdsEve = 7,
    ttKdsStu = 8,
    ttKdsJcf = 9,
};

inline bool IsInformationKind(TTabKind kind) {
    return kind >= TTabKind::ttKdsCom && kind <= TTabKind::ttKdsJcf;
}
// 0 for web tabs, 5 for tables, 11 for the alert tab, 35 for information frames.
int DefaultImageIndex(TTabKind kind);

struct TTab {
    TTabKind Kind = TTabKind::ttPush;
    std::string Name; // caption: table or page name (cp1252)
    std::string Url;  // web tabs
    int ImageIndex = -1;
    int Image() const { return ImageIndex >= 0 ? ImageIndex : DefaultImageIndex(Kind); }
};

// Inserts at the ordered place and returns the index: the alert tab stays first, then
// information frames (newest first), web pages by name, tables by name (byte order).
int InserisciTab(std::vector<TTab>& tabs, TTab tab);
// First tab of `kind` named `name` (without case; "*" matches any); -1 when none.
int TrovaTab(const std::vector<TTab>& tabs, std::string_view name, TTabKind kind);

} // namespace velq
