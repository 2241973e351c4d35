#pragma once
// Named lookup lists filled by DYNALIST answers (e.g. issuer code -> issuer name).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class TDynaListManager {
public:
    // Handles "DYNALIST-BEGIN <name>", "DYNALIST:<name>:<e1>|<e2>...", "DYNALIST-END <name>";
    // false for any other line. `name_out` gets the list's name.
    bool HandleLine(std::string_view line, std::string* name_out = nullptr);
    bool Has(std::string_view name) const;
    // The list's entries ("key" or "key=value"), or null when there is no such list.
    const std::vector<std::string>* Entries(std::string_view name) const;
    // key itself when the list holds it as a bare entry, else the value of key=value, else
    // key + "?" ("" for an empty key).
    std::string Lookup(std::string_view name, std::string_view key) const;

private:
    struct NoCaseLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::map<std::string, std::vector<std::string>, NoCaseLess> lists_;
};

} // namespace velq
