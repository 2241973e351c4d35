/*
 * Runs the "Titoli" page's OK logic as a state machine. OK in Editing either closes at once
 * through Settle or, with the box ticked and the page loaded, moves to Verifying and sends the
 * verify script. An answer or a timeout brings it back to Editing or into Closed. Each method
 * returns a Step listing the scripts, page display, message and close the dialog must act on. The
 * mask script keeps the page's mask in step with the box.
 */
#include "tables/ui/auto_selection_flow.h"

namespace velq {

AutoSelectionFlow::AutoSelectionFlow(std::string criterion, long long max_instruments)
    : criterion_(std::move(criterion)), max_(max_instruments), ticked_(!criterion_.empty()) {}

bool AutoSelectionFlow::OkEnabled() const {
    return !ticked_ || (!criterion_.empty() && count_ <= max_);
}

AutoSelectionFlow::Step AutoSelectionFlow::PageLoaded(bool loaded) {
    Step step;
    // Recorded first, so OkPressed below sees the page as gone and settles at once.
    page_up_ = loaded;
    if (loaded) {
        // Sends showMask(true) when the box is unticked and showMask(false) when it is ticked.
        step.scripts.push_back(Mask());
    } else if (state_ == State::Verifying) {
        // The page went away while it was asked: decide without it.
        state_ = State::Editing;
        return OkPressed();
    }
    return step;
}

AutoSelectionFlow::Step AutoSelectionFlow::BoxToggled(bool ticked) {
    Step step;
    // An unchanged box sends no repeated mask script.
    if (ticked == ticked_)
        return step;
    ticked_ = ticked;
    if (page_up_)
        step.scripts.push_back(Mask());
    return step;
}

AutoSelectionFlow::Step AutoSelectionFlow::OkPressed() {
    Step step;
    if (state_ != State::Editing)
        return step; // already verifying, or closed
    // Without the page, or with the box unticked, there is nothing to verify.
    if (ticked_ && page_up_) {
        state_ = State::Verifying;
        step.scripts.push_back(kVerify);
        return step;
    }
    return Settle(std::move(step));
}

AutoSelectionFlow::Step AutoSelectionFlow::Answer(const AutoSelectionEvent& event) {
    Step step;
    switch (event.kind) {
    case AutoSelectionEvent::Kind::FilterChange:
        // No state change, even while verifying: the flow keeps waiting for a real answer.
        return step;
    case AutoSelectionEvent::Kind::Refused:
        step.message = "La pagina di selezione ha inviato un criterio non valido (troppo lungo o "
                       "con caratteri di controllo): ignorato.";
        // Outside a verification only the message is returned.
        if (state_ == State::Verifying) {
            state_ = State::Editing;
            step.show_page = true;
        }
        return step;
    case AutoSelectionEvent::Kind::Selection:
        criterion_ = event.criterion;
        count_ = event.count;
        // A selection from the page ticks the box.
        if (!ticked_) {
            ticked_ = true;
            if (page_up_)
                step.scripts.push_back(Mask());
        }
        break;
    case AutoSelectionEvent::Kind::Other:
        break;
    }
    // Selection and Other end a verification; e.g. count 250 with a maximum of 200 keeps the
    // dialog open and shows the page.
    if (state_ == State::Verifying) {
        state_ = State::Editing;
        return Settle(std::move(step));
    }
    return step;
}

AutoSelectionFlow::Step AutoSelectionFlow::VerifyTimedOut() {
    Step step;
    // A timeout that arrives after an answer is ignored.
    if (state_ != State::Verifying)
        return step;
    state_ = State::Editing;
    step.show_page = true;
    step.message = "La pagina di selezione non ha risposto.";
    return step;
}

AutoSelectionFlow::Step AutoSelectionFlow::SetCriterion(std::string criterion, long long count) {
    AutoSelectionEvent event;
    event.kind = AutoSelectionEvent::Kind::Selection;
    event.criterion = std::move(criterion);
    event.count = count;
    // An empty criterion only clears the stored one: the box and state stay as they are, and
    // nothing is returned.
    if (event.criterion.empty()) {
        criterion_.clear();
        count_ = count;
        return {};
    }
    // A non-empty criterion goes through Answer, so it ticks the box and settles a pending
    // verification.
    return Answer(event);
}

// OK as the state stands: close when allowed, otherwise stay on the "Titoli" page.
AutoSelectionFlow::Step AutoSelectionFlow::Settle(Step step) {
    // Closed makes every later OkPressed a no-op.
    if (OkEnabled()) {
        state_ = State::Closed;
        step.close_with_ok = true;
        return step;
    }
    step.show_page = true;
    // Only the over-maximum case gets a message; a ticked box with no criterion just shows the
    // page.
    if (ticked_ && !criterion_.empty() && count_ > max_)
        step.message = "Il criterio seleziona " + std::to_string(count_) +
                       " titoli, più del massimo consentito (" + std::to_string(max_) + ").";
    return step;
}

} // namespace velq
