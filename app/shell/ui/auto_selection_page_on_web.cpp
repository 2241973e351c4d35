/*
 * Adapts an AutoSelectionView to the AutoSelectionPage interface. The view's pageLoaded and
 * answered signals call the page's loaded and answered callbacks, when they are set, with answers
 * translated into AutoSelectionEvent. Widget and RunScript go straight to the view.
 */
#include "shell/ui/auto_selection_page_on_web.h"

#include "web/ui/auto_selection_view.h"

namespace velq {

AutoSelectionPageOnWeb::AutoSelectionPageOnWeb(AutoSelectionView* view) : view_(view) {
    // Both connections use the view as their context, so they end with it.
    QObject::connect(view_, &AutoSelectionView::pageLoaded, view_, [this](bool ok) {
        if (loaded)
            loaded(ok);
    });
    QObject::connect(view_, &AutoSelectionView::answered, view_,
                     [this](const AutoSelectionAnswer& a) {
                         if (!answered)
                             return;
                         AutoSelectionEvent e;
                         e.count = a.count;
                         e.criterion = a.criterion;
                         using K = AutoSelectionAnswer::Kind;
                         // The three known kinds map one to one; any other kind becomes Other.
                         e.kind = a.kind == K::FilterChange ? AutoSelectionEvent::Kind::FilterChange
                                  : a.kind == K::Selection  ? AutoSelectionEvent::Kind::Selection
                                  : a.kind == K::Refused    ? AutoSelectionEvent::Kind::Refused
                                                            : AutoSelectionEvent::Kind::Other;
                         answered(e);
                     });
    // The adapter lives as long as its view.
    QObject::connect(view_, &QObject::destroyed, [this] { delete this; });
}

QWidget* AutoSelectionPageOnWeb::Widget() {
    return view_;
}

void AutoSelectionPageOnWeb::RunScript(const std::string& script) {
    view_->RunScript(script);
}

} // namespace velq
