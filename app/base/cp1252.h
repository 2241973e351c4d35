#pragma once
// Windows-1252 <-> UTF-8. Wire and file text is cp1252 bytes; the UI edge converts.
#include <string>
#include <string_view>

namespace velq {

// Every cp1252 byte maps to one code point (the five unassigned bytes map to U+0081 etc.).
std::string Cp1252ToUtf8(std::string_view cp1252);

// The code point of one cp1252 byte (all of them in the Basic Multilingual Plane), so that a
// window can write UTF-16 straight from the bytes.
char16_t Cp1252CodeUnit(unsigned char byte);

// Code points with no cp1252 byte become `replacement`; malformed UTF-8 bytes too.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

} // namespace velq
