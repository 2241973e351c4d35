#pragma once
// The "PushForm" element of a scenario: one per detached table window, its table and rectangle.
#include "scenarios/window_kinds.h"

namespace velq {

class TableWorkspace;

class PushFormKind final : public WindowKind {
public:
    explicit PushFormKind(TableWorkspace& tables) : tables_(tables) {}
    std::string_view Element() const override { return "PushForm"; }
    void Save(std::function<void(Elements)> done) override;
    // Each window closes as the user would close it: its table is saved and its tab comes back.
    void CloseAll() override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

private:
    TableWorkspace& tables_;
};

} // namespace velq
