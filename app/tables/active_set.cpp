/*
 * Decides, once per cycle, which instrument codes the service should stream, and produces the
 * lines that bring its set there. BuildActiveSet merges visible, watched, DDE and depth codes into
 * a case-insensitively sorted candidate list. It then diffs that list against the set held in
 * ActiveSetState and emits snapshot requests plus one add/remove command. The state carries the
 * active set and the previously visible codes between calls, so every cycle must be given the same
 * state object.
 */
#include "tables/active_set.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "tables/code_lines.h"
#include "tables/table_document.h"

#include <algorithm>

namespace velq {
namespace {

using List = std::vector<std::string>;

bool Contains(const List& sorted, const std::string& code) {
    return ContainsNoCase(sorted, code);
}

// Removes every case-insensitive match, not just the first.
void Remove(List& list, const std::string& code) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& s) { return EqualsNoCase(s, code); }),
               list.end());
}

// Book requests replace the plain code: "code!" asks for both.
void AddWithBook(List& candidate, const std::string& code) {
    // For example, a candidate {"ABC"} given code "abc" becomes {"abc!"}.
    Remove(candidate, code);
    InsertSortedNoCase(candidate, code + "!");
}

} // namespace

ActiveSetCycle BuildActiveSet(const ActiveSetInputs& in, ActiveSetState& state) {
    ActiveSetCycle cycle;
    bool full = in.full;
    // force_reset is consumed here: it turns this one cycle into a full one and clears itself.
    if (state.force_reset) {
        state.force_reset = false;
        full = true;
    }
    // What the service pushed before a full cycle: "YS" re-states the set without sending
    // current values, so codes it did not push before need a snapshot of their own.
    const List pushed_before = full ? std::move(state.active_set) : List{};
    // The old set has moved into pushed_before; clearing leaves state.active_set as a defined
    // empty list, and clearing prev_visible makes every visible code count as newly visible.
    if (full) {
        state.active_set.clear();
        state.prev_visible.clear();
    }

    // Rejected codes are collected in cycle.rejected and skipped, once per input that carried
    // them.
    auto guarded = [&](const std::string& code) {
        if (IsSafeCode(code))
            return true;
        cycle.rejected.push_back(code);
        return false;
    };

    List candidate;
    // With the views hidden, neither visible codes nor depth codes enter the candidate list.
    if (in.views_visible) {
        for (const std::string& code : in.visible_codes)
            if (guarded(code))
                InsertSortedNoCase(candidate, code);
    }
    List newly_visible;
    // Newly visible codes are those not visible in the last cycle that changed the set.
    for (const std::string& code : candidate)
        if (!Contains(state.prev_visible, code))
            newly_visible.push_back(code);
    // Visible codes are captured before watched, DDE and depth codes are merged in.
    const List visible = candidate;

    for (const std::string& code : in.watched_codes)
        if (guarded(code))
            InsertSortedNoCase(candidate, code);
    for (const std::string& item : in.dde_items) {
        // The code follows the first underscore, so "1_ABC" gives "ABC"; items with no underscore
        // are skipped.
        const auto underscore = item.find('_');
        if (underscore == std::string::npos)
            continue;
        const std::string code = item.substr(underscore + 1);
        if (!guarded(code))
            continue;
        if (in.emit_book_dde)
            AddWithBook(candidate, code);
        else
            InsertSortedNoCase(candidate, code);
    }
    if (in.views_visible) {
        for (const std::string& code : in.depth_codes)
            if (guarded(code))
                AddWithBook(candidate, code);
    }

    List additions, removals;
    for (const std::string& code : candidate)
        if (!Contains(state.active_set, code))
            additions.push_back(code);
    for (const std::string& code : state.active_set)
        if (!Contains(candidate, code))
            removals.push_back(code);

    // With nothing to change, the state is left untouched, including prev_visible, so codes that
    // became visible stay newly visible for the next call.
    if (additions.empty() && removals.empty() && !full)
        return cycle;

    state.active_set = std::move(candidate);
    List snapshot;
    // Newly visible codes already in the set get a snapshot of their own; codes being added are
    // left to the command.
    for (const std::string& code : newly_visible)
        if (!Contains(state.prev_visible, code) && !ContainsNoCase(additions, code))
            snapshot.push_back(code);
    for (std::string& line : SnapshotLines(snapshot))
        cycle.lines.push_back(std::move(line));
    state.prev_visible = visible;

    // "AS-*,+1_A,1_B" (full), "AS-1_C,+1_D" (a difference), "AS-*" (nothing left).
    CodeLines command(in.pull_mode ? "XS" : (in.push ? "AS" : "YS"));
    // The command is XS in pull mode, AS when pushing, and YS otherwise. "-*" clears the whole set
    // on a full cycle or when nothing is left; a full cycle then lists no single removals.
    if (full || state.active_set.empty())
        command.Item("-*");
    if (!state.active_set.empty()) {
        if (!full)
            command.Group('-', removals);
        command.Group('+', additions);
    }
    for (std::string& line : command.Take())
        cycle.lines.push_back(std::move(line));
    // Only full YS cycles need this, since YS does not send the current values of codes the
    // service was not already pushing.
    if (full && !in.push && !in.pull_mode) {
        List unvalued;
        for (const std::string& code : state.active_set)
            if (!Contains(pushed_before, code))
                unvalued.push_back(code);
        for (std::string& line : SnapshotLines(unvalued))
            cycle.lines.push_back(std::move(line));
    }
    // The count is the size of the new set, with "code!" entries counted once each.
    cycle.count = static_cast<int>(state.active_set.size());
    return cycle;
}

// Unsafe codes are filtered out again here, so callers other than BuildActiveSet get the same
// guard.
std::vector<std::string> SnapshotLines(const std::vector<std::string>& codes) {
    std::vector<std::string> safe;
    for (const std::string& code : codes)
        if (IsSafeCode(code))
            safe.push_back(code);
    CodeLines lines("XS");
    lines.Group('+', safe);
    return lines.Take();
}

} // namespace velq
