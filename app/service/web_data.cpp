/*
 * Builds the texts sent to the web-data server: percent-encoded names, the user-data URL from its
 * template, the name part of request tags and the PUTFILE line sequence of an upload. All of them
 * work on raw bytes, so a cp1252 name is handled byte by byte.
 */
#include "service/web_data.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/name_guard.h"

namespace velq {
namespace {

// Unreserved bytes only: ASCII letters, digits, '-', '.' and '_'. No byte of 0x80 or more is
// plain.
bool Plain(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

std::string UrlEncodeName(std::string_view cp1252) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(cp1252.size() * 3);
    for (unsigned char c : cp1252) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, then low: a blank (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string WebDataUrl(std::string_view url_template, std::string_view server_address,
                       std::string_view command, std::string_view parameters,
                       const std::function<std::string(std::string_view)>& expand) {
    std::string url(url_template);
    url = ReplaceAll(std::move(url), "$(WEB_DATA_SERVER_ADDRESS)", server_address);
    url = ReplaceAll(std::move(url), "$(COMMAND_NAME)", command);
    url = ReplaceAll(std::move(url), "$(REQUESTPARAMS)", parameters);
    // Placeholders not handled here, such as $(QZSID), are left for expand. An empty expand
    // returns the URL as it stands.
    return expand ? expand(url) : url;
}

bool IsWireSafeName(std::string_view name) {
    return IsSafeName(name) && name.find_first_of("{}") == std::string_view::npos;
}

std::string TagNamePart(std::string_view name) {
    std::string out;
    // Bytes that are not plain are dropped rather than encoded. Once 40 bytes are kept, the rest
    // of the name is ignored.
    for (unsigned char c : name)
        if (Plain(c) && out.size() < 40)
            out += static_cast<char>(c);
    return out;
}

std::vector<std::string> PutFileLines(std::string_view tag, std::string_view name,
                                      std::string_view content, std::string_view url) {
    // The chunk count is rounded up. 5000 bytes give (5000 + 2047) / 2048 = 3 chunks of 2048, 2048
    // and 904 bytes. Empty content gives 0 chunks, so only the BEGIN and END lines are produced.
    const std::size_t chunks = (content.size() + kPutChunkBytes - 1) / kPutChunkBytes;
    const std::string head = std::string(tag);
    const std::string n = std::to_string(chunks);
    std::vector<std::string> lines;
    lines.reserve(chunks + 2);
    lines.push_back(head + "PUTFILE-BEGIN " + std::string(name) + "|" + n);
    // Chunk numbers start at 1; the last substr returns the shorter tail.
    for (std::size_t i = 0; i < chunks; ++i)
        lines.push_back(head + "PUTFILE:" + std::string(name) + "|" + std::to_string(i + 1) + "|" +
                        Base64Encode(content.substr(i * kPutChunkBytes, kPutChunkBytes)));
    lines.push_back(head + "PUTFILE-END " + std::string(name) + "|" + n + "|" + std::string(url));
    return lines;
}

std::vector<std::string> PutCommandLines(std::string_view tag, std::string_view name,
                                         std::string_view url) {
    return PutFileLines(tag, name, {}, url);
}

std::string PutFileErrorLine(std::string_view tag, std::string_view name,
                             std::string_view message) {
    return std::string(tag) + "PUTFILE-ERROR " + std::string(name) + "|\"" + std::string(message) +
           "\"";
}

} // namespace velq
