/*
 * Copies the text byte by byte and appends "amp;" after each '&' that does not open a complete
 * reference. For example, "a & b" becomes "a &amp; b", while "&lt;" and "&#x26;" are kept as they
 * are. ReferenceLength decides each case, using the character classes defined above it. The
 * optional flag reports whether anything was added.
 */
#include "scenarios/ampersand_check.h"

namespace velq {
namespace {

bool NameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool NameChar(unsigned char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool Digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool Hex(unsigned char c) {
    return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a reference starting at text[0] == '&' (through its ';'), or 0.
std::size_t ReferenceLength(std::string_view text) {
    // Examples: "&#12;" gives 5, "&#;" gives 0 because no digit follows, and "&name" with no ';'
    // before the end gives 0. Only a lowercase 'x' opens a hex reference, so "&#X26;" gives 0.
    std::size_t i = 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        bool hex = false;
        if (i < text.size() && text[i] == 'x') {
            hex = true;
            ++i;
        }
        const std::size_t digits = i;
        while (i < text.size() && (hex ? Hex(text[i]) : Digit(text[i])))
            ++i;
        return i > digits && i < text.size() && text[i] == ';' ? i + 1 : 0;
    }
    if (i >= text.size() || !NameStart(text[i]))
        return 0;
    while (i < text.size() && NameChar(text[i]))
        ++i;
    return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

} // namespace

std::string EscapeStrayAmpersands(std::string_view text, bool* changed) {
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A '&' at the very end of the text has nothing after it, so it gets 0 and is escaped too.
        if (text[i] == '&' && ReferenceLength(text.substr(i)) == 0) {
            out += "amp;";
            any = true;
        }
    }
    if (changed != nullptr)
        *changed = any;
    return out;
}

} // namespace velq
