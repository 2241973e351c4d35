#pragma once
// The "MainWnd" element: the main window's rectangle, the selected tab, the status bar.
#include "scenarios/window_kinds.h"

namespace velq {

class MainWindowPort;

class MainWindowKind final : public WindowKind {
public:
    explicit MainWindowKind(MainWindowPort& main) : main_(main) {}
    std::string_view Element() const override { return "MainWnd"; }
    void Save(std::function<void(Elements)> done) override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

private:
    MainWindowPort& main_;
};

} // namespace velq
