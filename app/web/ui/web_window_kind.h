#pragma once
// The "WebForm" element of a scenario: one per web window (name, address, whether it turns back
// into a tab), with its rectangle. Document windows of the information centre are not saved.
// An address from a file must be a web address (http or https) before it reaches a browser.
#include "scenarios/window_kinds.h"

namespace velq {

class WebWorkspace;

class WebFormKind final : public WindowKind {
public:
    explicit WebFormKind(WebWorkspace& web) : web_(web) {}
    std::string_view Element() const override { return "WebForm"; }
    void Save(std::function<void(Elements)> done) override;
    void CloseAll() override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

private:
    WebWorkspace& web_;
};

// "becomeTabSheet": "True"/"False", or a number (non-zero is true); absent is true. nullopt for
// any other text (the scenario is not valid).
std::optional<bool> ReadBecomeTabSheet(const ScenarioElement& element);

} // namespace velq
