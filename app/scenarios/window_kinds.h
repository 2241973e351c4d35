#pragma once
// The window kinds a scenario saves and restores. Each subsystem registers its kinds (the
// element it writes, how it saves, restores and closes its windows); the registry saves them in
// registration order and applies a parsed scenario: every kind closes its windows, then the
// elements are restored in document order. Elements no registered kind reads are skipped, and
// kept when the file is written again.
#include "scenarios/scenario_doc.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// What a restore needs to know of the program and collects for after it.
struct RestoreContext {
    std::vector<ScenarioRect> screens; // available areas, first = primary
    ScenarioRect main;                 // the main window once placed
    bool multi_chart = false;          // charts float in their own windows
    int charts_restored = 0;
    std::string active_page = "-1";    // ActivePageIndex, chosen after the load
    long long chart_height = -1;
    std::vector<std::string> messages; // problems met (for the log)
};

class WindowKind {
public:
    using Elements = std::vector<ScenarioElement>;
    virtual ~WindowKind() = default;
    virtual std::string_view Element() const = 0;
    // This kind's elements, in the order of its windows. May answer later (a window asking the
    // user first); `done` runs exactly once.
    virtual void Save(std::function<void(Elements)> done) = 0;
    virtual void CloseAll() {}
    virtual void Restore(const ScenarioElement& element, RestoreContext& context) = 0;
};

// A kind whose window is not built yet: it writes the element it last restored, else defaults.
class StoredElementKind final : public WindowKind {
public:
    explicit StoredElementKind(ScenarioElement defaults);
    std::string_view Element() const override { return defaults_.kind; }
    void Save(std::function<void(Elements)> done) override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

private:
    ScenarioElement defaults_;
    ScenarioElement current_;
};
// "Bunner" and "RxMonitor" with their defaults.
ScenarioElement DefaultBannerElement();
ScenarioElement DefaultMonitorElement();

class WindowKindRegistry {
public:
    void Register(WindowKind* kind);
    void Unregister(WindowKind* kind);
    WindowKind* Find(std::string_view element) const;
    // True for the kinds no registered kind reads (their text is kept when a file is read).
    std::function<bool(std::string_view)> UnknownKinds() const {
        return [this](std::string_view kind) { return Find(kind) == nullptr; };
    }

    // Every kind's elements in registration order; `done` runs once, when all have answered.
    // A save still waiting when another starts is superseded (its `done` never runs).
    void SaveAll(std::function<void(ScenarioDoc)> done);
    // Closes every kind's windows, then restores the elements in document order.
    void Apply(const ScenarioDoc& doc, RestoreContext& context);
    // `fresh` followed by the elements of `previous` that no registered kind writes, as they
    // were written.
    ScenarioDoc KeepUnknown(ScenarioDoc fresh, const ScenarioDoc& previous) const;

private:
    std::vector<WindowKind*> kinds_;
    std::shared_ptr<int> save_generation_ = std::make_shared<int>(0);
};

} // namespace velq
