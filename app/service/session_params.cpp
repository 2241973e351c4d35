/*
 * Keeps the login parameters as raw "name=value" strings and finds them by case-insensitive name.
 * Text, Flag and Number all read through Value, so they all see the first matching entry. Set
 * overwrites that first match in place or appends a new entry, and Remove erases only that first
 * match. ApplyPersonalization splits a text into lines and passes each to Set or Remove.
 * SessionSwitches::From reads the '_' switches with their defaults, and PageEntries returns the
 * other entries.
 */
#include "service/session_params.h"

#include "base/numbers.h"
#include "base/ascii.h"

namespace velq {
namespace {

// The '=' must sit right after the name, so "_LL" matches "_ll=7" but not "_LLX=5" or a bare
// "_LL".
bool NameMatches(std::string_view item, std::string_view name) {
    return item.size() > name.size() && item[name.size()] == '=' &&
           EqualsNoCase(item.substr(0, name.size()), name);
}

} // namespace

std::optional<std::string> SessionParams::Value(std::string_view name) const {
    for (const auto& item : items_)
        if (NameMatches(item, name))
            return item.substr(name.size() + 1);
    return std::nullopt;
}

std::string SessionParams::Text(std::string_view name, std::string_view fallback) const {
    auto v = Value(name);
    return v ? *v : std::string(fallback);
}

bool SessionParams::Flag(std::string_view name) const {
    auto v = Value(name);
    return v && *v == "1";
}

long long SessionParams::Number(std::string_view name, long long fallback) const {
    auto v = Value(name);
    if (!v)
        return fallback;
    // The value is trimmed before parsing, so "_ASL= 50 " gives 50; a value that does not parse,
    // such as "abc", gives the fallback.
    auto n = ParseInt(Trim(*v));
    return n ? static_cast<long long>(*n) : fallback;
}

void SessionParams::Set(std::string_view name, std::string_view value) {
    std::string item = std::string(name) + "=" + std::string(value);
    for (auto& existing : items_)
        if (NameMatches(existing, name)) {
            existing = std::move(item);
            return;
        }
    items_.push_back(std::move(item));
}

void SessionParams::Remove(std::string_view name) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (NameMatches(*it, name)) {
            items_.erase(it);
            return;
        }
}

void SessionParams::ApplyPersonalization(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A CR or an LF ends a line, so CRLF leaves an empty line between them, which the '='
        // check below skips.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = line.find('=');
        // Lines without '=' or with an empty name are ignored; the name is kept untrimmed, only
        // the value is trimmed.
        if (eq == std::string_view::npos || eq == 0)
            continue;
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = Trim(line.substr(eq + 1));
        if (EqualsNoCase(value, "#DELETE!#"))
            Remove(name);
        else
            Set(name, value);
    }
}

std::vector<std::pair<std::string, std::string>> SessionParams::PageEntries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : items_) {
        const std::size_t eq = item.find('=');
        // Skips switches (names starting with '_') and entries with no name or no '='.
        if (eq == std::string::npos || eq == 0 || item.front() == '_')
            continue;
        out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return out;
}

// Each missing parameter falls back to the same default as the struct's initialiser.
SessionSwitches SessionSwitches::From(const SessionParams& p) {
    SessionSwitches s;
    s.app_name = p.Text("_AppName", "Velquote");
    s.pull = p.Flag("_Pull");
    s.portfolio = p.Flag("_Portfolio");
    s.kiosk = p.Flag("_KioskMode");
    s.enable_set_system_time = p.Flag("_EnableSetSystemTime");
    s.restricted = p.Flag("_LTD");
    s.book = p.Flag("_Book");
    s.detach_push = p.Flag("_DetachPush");
    s.hide_id_borsa = p.Flag("_HideIdBorsa");
    s.asl = p.Number("_ASL", 100);
    s.ll = p.Number("_LL", 1000);
    s.itl = p.Number("_ITL", 5000);
    s.gr_level = p.Number("_GrLevel", 999);
    s.channels = std::string(Trim(p.Text("_Channels")));
    s.tips_url = p.Text("_TipsUrl");
    return s;
}

} // namespace velq
