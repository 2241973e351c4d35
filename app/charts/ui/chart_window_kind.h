#pragma once
// The "Chart" element of a scenario: one per chart window, its instrument and rectangle. With
// floating charts every element opens its window at its place; otherwise only the first opens,
// over the main window.
#include "scenarios/window_kinds.h"

#include <functional>

namespace velq {

class ChartWindows;
class TFormGrafico;

class ChartWindowKind final : public WindowKind {
public:
    // `open`: opens an instrument's chart as the chart command does (the user's folder set).
    ChartWindowKind(ChartWindows& windows,
                    std::function<TFormGrafico*(const std::string&, const std::string&)> open)
        : windows_(windows), open_(std::move(open)) {}
    std::string_view Element() const override { return "Chart"; }
    void Save(std::function<void(Elements)> done) override;
    void CloseAll() override;
    void Restore(const ScenarioElement& element, RestoreContext& context) override;

private:
    ChartWindows& windows_;
    std::function<TFormGrafico*(const std::string&, const std::string&)> open_;
};

} // namespace velq
