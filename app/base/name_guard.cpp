/*
 * Checks text arriving from outside before it is used as a file name, a protocol code or a
 * description. The two Is functions reject by length and by a per-byte deny list. SafeChildPath
 * only joins a name that IsSafeName accepts, and CleanDescription rewrites text instead of
 * rejecting it.
 */
#include "base/name_guard.h"

#include "base/ascii.h"

namespace velq {

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 200)
        return false;
    if (name == "." || name == "..")
        return false;
    if (name.front() == ' ' || name.back() == ' ')
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case '/':
        case '\\':
        case ':':
        case '|':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool IsSafeCode(std::string_view code) {
    if (code.empty() || code.size() > 64)
        return false;
    for (unsigned char c : code) {
        // c <= 0x20 drops blank and control bytes; c >= 0x7F drops DEL and every byte outside
        // ASCII.
        if (c <= 0x20 || c >= 0x7F)
            return false;
        switch (c) {
        case '|':
        case ',':
        case ';':
        case '"':
        case '\'':
        case '<':
        case '>':
        case '\\':
        case '{':
        case '}':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder,
                                                   std::string_view name) {
    if (!IsSafeName(name))
        return std::nullopt;
    // The name has no separator and no ':', and is not "." or "..", so the result is folder plus
    // exactly one component.
    return folder / std::filesystem::path(std::string(name));
}

std::string CleanDescription(std::string_view text) {
    std::string out(text);
    // Bytes from 0x80 up are kept, so cp1252 text passes through.
    for (char& c : out)
        if (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return std::string(Trim(out));
}

} // namespace velq
