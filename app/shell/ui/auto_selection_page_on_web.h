#pragma once
// The service's auto-selection page (a page-layer browser) as the table properties' "Titoli"
// page sees it: the view's loads and answers become the page's events. Owned by its view.
#include "tables/ui/auto_selection_page.h"

namespace velq {

class AutoSelectionView;

class AutoSelectionPageOnWeb final : public AutoSelectionPage {
public:
    explicit AutoSelectionPageOnWeb(AutoSelectionView* view);
    QWidget* Widget() override;
    void RunScript(const std::string& script) override;

private:
    AutoSelectionView* view_;
};

} // namespace velq
