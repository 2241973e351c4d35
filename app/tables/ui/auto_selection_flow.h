#pragma once
// The "Titoli" page of the table properties as a state machine, without widgets: the box
// "Inserimento automatico di titoli nella tabella", the criterion and count the service's
// auto-selection page answered, and OK's verify-then-close. Each input returns what the dialog
// must do (scripts for the page, close with OK, show the page, a message).
//
// OK is allowed with the box unticked, or with a known criterion whose count is within the
// maximum. OK with the box ticked asks the page to verify and closes on its answer; while the
// page is not there (unreachable, or none) OK closes at once when allowed, so the dialog never
// waits for a page that cannot answer.
#include <string>
#include <vector>

namespace velq {

struct AutoSelectionEvent {
    enum class Kind {
        FilterChange, // the page's form changed: nothing to do
        Selection,    // a count and a criterion
        Other,        // any other answer: OK is looked at again
        Refused,      // a criterion the program does not take (control bytes, too long)
    };
    Kind kind = Kind::Other;
    long long count = 0;
    std::string criterion; // cp1252
};

class AutoSelectionFlow {
public:
    enum class State { Editing, Verifying, Closed };
    struct Step {
        std::vector<std::string> scripts; // for the page, in order
        bool close_with_ok = false;
        bool show_page = false;
        std::string message; // for the user (UTF-8), empty for none
    };

    static constexpr const char* kVerify = "verifySelection();";
    static constexpr const char* kMaskOn = "showMask(true);";
    static constexpr const char* kMaskOff = "showMask(false);";

    AutoSelectionFlow(std::string criterion, long long max_instruments);

    // The page finished loading (`loaded`) or could not be reached.
    Step PageLoaded(bool loaded);
    Step BoxToggled(bool ticked);
    Step OkPressed();
    Step Answer(const AutoSelectionEvent& event);
    // The page did not answer a verification in time.
    Step VerifyTimedOut();
    // A criterion known from elsewhere (the table's own, or a test).
    Step SetCriterion(std::string criterion, long long count);

    bool OkEnabled() const;
    bool Ticked() const { return ticked_; }
    const std::string& Criterion() const { return criterion_; }
    long long Count() const { return count_; }
    State Current() const { return state_; }
    bool PageUp() const { return page_up_; }

private:
    std::string Mask() const { return ticked_ ? kMaskOff : kMaskOn; }
    Step Settle(Step step);

    std::string criterion_;
    long long count_ = 0;
    long long max_;
    bool ticked_;
    bool page_up_ = false;
    State state_ = State::Editing;
};

} // namespace velq
