#pragma once
// A scenario as data: the children of the root "VlqScenario" in document order, each with its
// "var" values and its "pos" rectangle. Text is UTF-8, as in the file. Reading is bounded and
// checks the root before anything is applied; writing gives the file's exact form.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq {

struct ScenarioRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScenarioRect&) const = default;
};

struct ScenarioElement {
    std::string kind; // the element's name: MainWnd, Chart, PushForm...
    std::vector<std::pair<std::string, std::string>> vars;
    std::optional<ScenarioRect> pos;
    // The element as it stood in the file (XML text), written back unchanged when this build
    // cannot show its kind.
    std::string verbatim;

    const std::string* Var(std::string_view name) const;
    std::string VarOr(std::string_view name, std::string_view fallback) const;
    // An integer var, or `fallback` when absent or not a number.
    long long IntVar(std::string_view name, long long fallback) const;
    void SetVar(std::string name, std::string value);
};

struct ScenarioDoc {
    std::vector<ScenarioElement> elements;
};

inline constexpr std::size_t kMaxScenarioBytes = 16u << 20;
inline constexpr const char* kScenarioRoot = "VlqScenario";

// False (and `error`) for a text over the cap, not XML, or with another root.
// `keep_verbatim`: the kinds whose XML text is kept (null: every kind).
bool ParseScenarioXml(std::string_view text, ScenarioDoc& doc, std::string* error,
                      const std::function<bool(std::string_view kind)>* keep_verbatim = nullptr);
// Declaration 1.0/UTF-8, root VlqScenario, elements in the order given.
std::string WriteScenarioXml(const ScenarioDoc& doc);

} // namespace velq
