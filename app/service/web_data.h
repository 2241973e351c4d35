#pragma once
// The web-data server's addresses and the upload lines of service-stored objects. Plain C++:
// names are cp1252 bytes, as they travel.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// Letters, digits, "-", "." and "_" stay; every other byte (blank, "&", "~", "è"...) becomes
// "%" and two upper-case hex digits.
std::string UrlEncodeName(std::string_view cp1252);

// The user-data URL template with the server address, the command and the parameters in
// place, then expanded by `expand` (the program's macros).
std::string WebDataUrl(std::string_view url_template, std::string_view server_address,
                       std::string_view command, std::string_view parameters,
                       const std::function<std::string(std::string_view)>& expand);

// A name fit for a FILE/PUTFILE line and a tag: passes the name guard and holds no "{", "}".
bool IsWireSafeName(std::string_view name);

// The name part of a request tag: letters, digits, ".", "-", "_" of `name`, at most 40.
std::string TagNamePart(std::string_view name);

inline constexpr std::size_t kPutChunkBytes = 2048;

// The lines of an upload of `content` (each to be sent with a lone CR):
// tag PUTFILE-BEGIN name|n, tag PUTFILE:name|i|base64 (i = 1..n), tag PUTFILE-END name|n|url.
// n = size / 2048 rounded up.
std::vector<std::string> PutFileLines(std::string_view tag, std::string_view name,
                                      std::string_view content, std::string_view url);
// An upload without content: BEGIN and END with 0 chunks.
std::vector<std::string> PutCommandLines(std::string_view tag, std::string_view name,
                                         std::string_view url);
// tag PUTFILE-ERROR name|"message"
std::string PutFileErrorLine(std::string_view tag, std::string_view name,
                             std::string_view message);

} // namespace velq
