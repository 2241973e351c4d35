#pragma once
// The "Book" element of a scenario: one per market-depth window. The instrument (code,
// description, ISIN) is written only for a locked window; an unlocked one comes back empty and
// follows the grid's selection. The window keeps its size; only its top-left corner is saved.
#include "scenarios/window_kinds.h"

namespace velq {

class DepthWorkspace;

class BookKind final : public WindowKind {
public:
    explicit BookKind(DepthWorkspace& depth) : depth_(depth) {}
    std::string_view Element() const override { return "Book"; }
    void Save(std::function<void(Elements)> done) override;
    void CloseAll() override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

    // Where a window without a saved corner goes.
    static constexpr int kDefaultLeft = 365;
    static constexpr int kDefaultTop = 253;

private:
    DepthWorkspace& depth_;
};

} // namespace velq
