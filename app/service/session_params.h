#pragma once
// SessionParams: the name=value list the access server sends at login, and the switches
// read from it with their defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class SessionParams {
public:
    void Clear() { items_.clear(); }
    void Add(std::string item) { items_.push_back(std::move(item)); }
    const std::vector<std::string>& Items() const { return items_; }

    // Names are compared without regard to case; the first entry of a name wins.
    std::optional<std::string> Value(std::string_view name) const;
    std::string Text(std::string_view name, std::string_view fallback = {}) const;
    // True when the value is the digit 1 ("1" exactly).
    bool Flag(std::string_view name) const;
    long long Number(std::string_view name, long long fallback) const;
    void Set(std::string_view name, std::string_view value);
    void Remove(std::string_view name);

    // Lines name=value of a personalisation file: "#DELETE!#" (any case) removes the
    // parameter, anything else sets it to the trimmed value.
    void ApplyPersonalization(std::string_view text);

    // Entries whose name does not start with '_' (web-page tabs: name, url).
    std::vector<std::pair<std::string, std::string>> PageEntries() const;

private:
    std::vector<std::string> items_;
};

// The switches of a session with their defaults, read once per login.
struct SessionSwitches {
    std::string app_name = "Velquote";
    bool pull = false;
    bool portfolio = false;
    bool kiosk = false;
    bool enable_set_system_time = false;
    bool restricted = false; // _LTD
    bool book = false;
    bool detach_push = false;
    bool hide_id_borsa = false;
    long long asl = 100;
    long long ll = 1000;
    long long itl = 5000;
    long long gr_level = 999;
    std::string channels;
    std::string tips_url;

    static SessionSwitches From(const SessionParams& params);
};

} // namespace velq
