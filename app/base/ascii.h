#pragma once
// ASCII-only text helpers for protocol, file and settings text: case folding, comparison and
// trimming that never depend on the locale (bytes, cp1252 or UTF-8 alike).
#include <optional>
#include <string>
#include <string_view>

namespace velq {

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal when they differ only in the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Without blanks and control bytes at either end (every byte up to the space), the one trim
// of names, settings, lookup values and lines.
std::string_view Trim(std::string_view text);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Replaces every occurrence of `from` (case-sensitive).
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Every byte but the URL-unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX": a
// value safe in any part of a URL.
std::string PercentEncode(std::string_view bytes);
// "%XX" back to bytes; nothing for a "%" without two hexadecimal digits after it.
std::optional<std::string> PercentDecode(std::string_view text);

// Removes the double quotes around a command-line value ("a b" -> a b).
std::string Dequote(std::string_view text);

} // namespace velq
