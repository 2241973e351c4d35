/*
 * Parses single fault settings into a FaultSettings and writes the current settings back out as
 * one line. ApplyFault splits "name=value" at the first '=' and edits a copy through small helpers
 * for on/off flags and bounded counts. It stores the copy only when the whole setting was
 * accepted, so a failed call leaves the caller's settings untouched. Calls add up, except "clear",
 * which restores every default. DescribeFaults prints the counts at any value, but several other
 * settings only when set.
 */
#include "faults.h"

#include <charconv>

namespace velq::sim {

namespace {

// Accepts only a whole decimal number from 0 to max. Empty text, a '+' sign, trailing characters
// ("12x"), a negative value, overflow or a value above max all return false and leave out
// unchanged.
bool ParseCount(std::string_view text, int max, int& out) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < 0 || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

bool ApplyFault(FaultSettings& faults, std::string_view setting, std::string* error) {
    const std::size_t eq = setting.find('=');
    const std::string_view name = setting.substr(0, eq);
    const bool has_value = eq != std::string_view::npos;
    // Without '=' the value is empty, and has_value is what separates "silence" from "silence=".
    // flag rejects "silence=", while a bare "silence" turns the flag on.
    const std::string_view value = has_value ? setting.substr(eq + 1) : std::string_view{};
    FaultSettings next = faults;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    auto flag = [&](bool& target) {
        // A bare name switches the flag on; the only values accepted are 1/on and 0/off.
        if (!has_value || value == "1" || value == "on") {
            target = true;
            return true;
        }
        if (value == "0" || value == "off") {
            target = false;
            return true;
        }
        return false;
    };
    // A bare name sets the given default, so "delay" sets 2000 ms and "split-writes" sets 7 bytes.
    // An explicit value must pass ParseCount against max.
    auto count = [&](int& target, int when_bare, int max) {
        if (!has_value) {
            target = when_bare;
            return true;
        }
        return ParseCount(value, max, target);
    };
    bool ok = true;
    if (name == "clear") {
        next = FaultSettings{};
    } else if (name == "silence") {
        ok = flag(next.silence);
    } else if (name == "cr-only") {
        ok = flag(next.cr_only);
    } else if (name == "ilist-silent") {
        ok = flag(next.ilist_silent);
    } else if (name == "banner-incomplete") {
        ok = flag(next.banner_incomplete);
    } else if (name == "no-banner") {
        ok = flag(next.no_banner);
    } else if (name == "split-writes") {
        ok = count(next.split_writes, 7, 1 << 20);
    } else if (name == "byte-writes") {
        // byte-writes is a flag view of split_writes: on means one-byte pieces, and off turns
        // splitting off altogether, whatever count was set before.
        bool on = false;
        ok = flag(on);
        next.split_writes = on ? 1 : 0;
    } else if (name == "bad-checksum") {
        ok = count(next.bad_checksum, 1, 1 << 20);
    } else if (name == "oversize") {
        ok = count(next.oversize, 40000, 1 << 22);
    } else if (name == "delay") {
        ok = count(next.delay_ms, 2000, 600000);
    } else if (name == "reset-after") {
        ok = count(next.reset_after, 10, 1 << 30);
    } else if (name == "drop-after") {
        ok = count(next.drop_after, 10, 1 << 30);
    } else if (name == "web-delay") {
        ok = count(next.web_delay_ms, 2000, 60000);
    } else if (name == "web-fail") {
        // The value is stored as given, with no check, and a bare "web-fail" also clears it
        // because its value is empty.
        next.web_fail = std::string(value); // "web-fail=" clears it
    } else if (name == "history-pace") {
        ok = count(next.history_pace_ms, 50, 60000);
    } else if (name == "smtp") {
        if (value == "ok")
            next.smtp = SmtpMode::Ok;
        else if (value == "error")
            next.smtp = SmtpMode::Error;
        else if (value == "silent")
            next.smtp = SmtpMode::Silent;
        else
            return fail("smtp= takes ok, error or silent");
    } else if (name == "refuse") {
        // A bare "refuse" means login. Each call sets one more refusal and keeps the others; only
        // "none" clears all four.
        const std::string_view what = has_value ? value : "login";
        if (what == "access")
            next.refuse_access = true;
        else if (what == "login")
            next.refuse_login = true;
        else if (what == "data")
            next.refuse_data = true;
        else if (what == "sql")
            next.refuse_sql = true;
        else if (what == "none")
            next.refuse_access = next.refuse_login = next.refuse_data = next.refuse_sql = false;
        else
            return fail("refuse= takes access, login, data, sql or none");
    } else if (name == "objects") {
        using O = FaultSettings::Objects;
        if (value == "ok")
            next.objects = O::Ok;
        else if (value == "silent")
            next.objects = O::Silent;
        else if (value == "error")
            next.objects = O::Error;
        else if (value == "drop")
            next.objects = O::Drop;
        else if (value.substr(0, 5) == "late=") {
            const std::string_view ms = value.substr(5);
            int n = 0;
            for (char c : ms)
                n = c >= '0' && c <= '9' && n < 600000 ? n * 10 + (c - '0') : -1;
            if (ms.empty() || n < 0)
                return fail("objects=late= takes milliseconds");
            next.objects = O::Late;
            next.objects_late_ms = n;
        } else
            return fail("objects= takes ok, silent, late=MS, error or drop");
    } else if (name == "portfolio") {
        using P = FaultSettings::Portfolio;
        if (value == "ok")
            next.portfolio = P::Ok;
        else if (value == "refuse")
            next.portfolio = P::Refuse;
        else if (value == "silent")
            next.portfolio = P::Silent;
        else if (value.substr(0, 5) == "late=" && ParseCount(value.substr(5), 600000,
                                                             next.portfolio_late_ms))
            next.portfolio = P::Late;
        else
            return fail("portfolio= takes ok, refuse, silent or late=MS");
    } else {
        return fail("unknown fault: " + std::string(name));
    }
    // ok is false only for a rejected flag or count value; the enumerated settings above fail on
    // their own with a message listing their choices.
    if (!ok)
        return fail("bad value for fault " + std::string(name) + ": " + std::string(value));
    faults = next;
    return true;
}

// Counts and the silence and cr-only flags are always written, with booleans as 0 or 1. web-fail,
// objects, portfolio and the ilist and banner flags appear only when set. refuse and smtp always
// appear.
std::string DescribeFaults(const FaultSettings& f) {
    std::string s;
    auto add = [&](const char* name, long long v) {
        if (!s.empty())
            s.push_back(' ');
        s += name;
        s.push_back('=');
        s += std::to_string(v);
    };
    add("silence", f.silence);
    add("web-delay", f.web_delay_ms);
    if (!f.web_fail.empty())
        s += (s.empty() ? "" : " ") + std::string("web-fail=") + f.web_fail;
    add("split-writes", f.split_writes);
    add("bad-checksum", f.bad_checksum);
    add("oversize", f.oversize);
    add("delay", f.delay_ms);
    add("reset-after", f.reset_after);
    add("drop-after", f.drop_after);
    if (f.objects != FaultSettings::Objects::Ok) {
        static const char* const kNames[] = {"ok", "silent", "late", "error", "drop"};
        // kNames follows the enum's declaration order. s is never empty here because silence was
        // added first, so a plain leading space is the right separator.
        s += std::string(" objects=") + kNames[static_cast<int>(f.objects)];
        if (f.objects == FaultSettings::Objects::Late)
            s += "=" + std::to_string(f.objects_late_ms);
    }
    if (f.portfolio != FaultSettings::Portfolio::Ok) {
        static const char* const kNames[] = {"ok", "refuse", "silent", "late"};
        s += std::string(" portfolio=") + kNames[static_cast<int>(f.portfolio)];
        if (f.portfolio == FaultSettings::Portfolio::Late)
            s += "=" + std::to_string(f.portfolio_late_ms);
    }
    add("history-pace", f.history_pace_ms);
    add("cr-only", f.cr_only);
    if (f.ilist_silent)
        s += " ilist-silent=1";
    if (f.banner_incomplete)
        s += " banner-incomplete=1";
    if (f.no_banner)
        s += " no-banner=1";
    // Refusals are joined with commas, so login and sql give "refuse=login,sql"; when none is set
    // the line says "refuse=none".
    std::string refused;
    for (const auto& [on, what] :
         {std::pair{f.refuse_access, "access"}, std::pair{f.refuse_login, "login"},
          std::pair{f.refuse_data, "data"}, std::pair{f.refuse_sql, "sql"}})
        if (on)
            refused += (refused.empty() ? "" : ",") + std::string(what);
    s += " refuse=" + (refused.empty() ? std::string("none") : refused);
    s += std::string(" smtp=") + (f.smtp == SmtpMode::Ok      ? "ok"
                                  : f.smtp == SmtpMode::Error ? "error"
                                                              : "silent");
    return s;
}

} // namespace velq::sim
