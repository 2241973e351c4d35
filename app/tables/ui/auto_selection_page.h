#pragma once
// The service's auto-selection page as the "Titoli" page of the table properties sees it: a
// widget showing the page, scripts run in it, and its answers. The page layer provides it (the
// tables know no browser); without one the dialog works without the page.
#include "tables/ui/auto_selection_flow.h"

#include <functional>
#include <string>

class QWidget;

namespace velq {

class AutoSelectionPage {
public:
    virtual ~AutoSelectionPage() = default;
    // The widget showing the page; owned by the parent it was made with.
    virtual QWidget* Widget() = 0;
    virtual void RunScript(const std::string& script) = 0;

    // Set by the dialog: the page loaded (or could not be reached), the page answered.
    std::function<void(bool loaded)> loaded;
    std::function<void(const AutoSelectionEvent& event)> answered;
};

// Makes the page for a table's criterion (cp1252, may be empty) as a child of `parent`.
using AutoSelectionPageFactory = std::function<AutoSelectionPage*(
    const std::string& criterion, long long max_instruments, QWidget* parent)>;

} // namespace velq
