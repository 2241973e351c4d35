/*
 * Splits a request target into its raw path and a list of decoded query pairs. FormDecode turns
 * '+' into a blank before percent-decoding, so an escaped "%2B" still yields a literal plus.
 */
#include "web_request.h"

#include "base/ascii.h"

namespace velq::sim {

namespace {
std::optional<std::string> FormDecode(std::string_view text) {
    std::string plus(text);
    for (char& c : plus)
        if (c == '+')
            c = ' ';
    return PercentDecode(plus);
}
} // namespace

// Scans the pairs in the order they were sent, so for "?a=1&a=2" the result is "1". A name sent
// without '=' is kept with an empty value and so counts as present.
std::optional<std::string> WebRequest::Param(std::string_view name) const {
    for (const auto& [n, v] : query)
        if (n == name)
            return v;
    return std::nullopt;
}

std::optional<WebRequest> ParseWebTarget(std::string_view target) {
    if (target.size() > kMaxWebTarget || target.empty() || target.front() != '/')
        return std::nullopt;
    WebRequest out;
    const std::size_t mark = target.find('?');
    // The path keeps its escapes as sent; only query names and values are decoded.
    out.path = std::string(target.substr(0, mark));
    if (mark == std::string_view::npos)
        return out;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Empty items from "&&" or a trailing '&' are skipped. One bad escape in any name or value
        // refuses the whole target.
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        auto name = FormDecode(item.substr(0, eq));
        auto value = FormDecode(eq == std::string_view::npos ? std::string_view()
                                                             : item.substr(eq + 1));
        if (!name || !value)
            return std::nullopt;
        out.query.emplace_back(std::move(*name), std::move(*value));
    }
    return out;
}

} // namespace velq::sim
