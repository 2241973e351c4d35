/*
 * Escapes text for hand-written XML in one pass, replacing each markup character with its entity
 * and copying every other byte unchanged.
 */
#include "base/xml_text.h"

namespace velq {

std::string XmlEscape(std::string_view text, bool apostrophe) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // With apostrophe false the character is copied as it is; the double quote is escaped
            // either way.
            if (apostrophe)
                out += "&apos;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace velq
