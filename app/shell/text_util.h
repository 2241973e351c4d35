#pragma once
// ASCII helpers for protocol and settings text (bytes, never the C locale).
#include "base/ascii.h"

#include <string>
#include <string_view>

namespace velq {

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return AsciiEqualNoCase(a, b);
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return AsciiStartsWithNoCase(text, prefix);
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trims blanks and control bytes at both ends (the usual Trim of settings and lines).
inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

inline std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

inline std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

// Replaces every occurrence of `from` (case-sensitive).
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

// Removes the double quotes around a command-line value ("a b" -> a b).
inline std::string Dequote(std::string_view s) {
    if (!s.empty() && s.front() == '"')
        s.remove_prefix(1);
    if (!s.empty() && s.back() == '"')
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace velq
