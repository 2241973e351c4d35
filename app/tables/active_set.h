#pragma once
// The active set: which instrument codes the service must push. Rebuilt every cycle from
// everything on screen or watched, and sent as a difference. Pure: the caller gathers the
// inputs and sends the returned lines.
#include <string>
#include <vector>

namespace velq {

struct ActiveSetInputs {
    bool full = false;          // a full reset: the whole set is sent again
    bool push = true;           // "AS" (push) or "YS" verb outside pull mode
    bool pull_mode = false;     // "XS" verb
    bool views_visible = true;  // false while the application is minimized
    bool emit_book_dde = false; // DDE links ask for the book ("code!") as well
    // Codes of the visible rows of the grids (main grid when a table tab is shown, detached
    // windows). Ignored while !views_visible.
    std::vector<std::string> visible_codes;
    // Codes other consumers watch: alerts, charts, information and web windows, portfolio,
    // signal monitors.
    std::vector<std::string> watched_codes;
    // DDE item names; the code is the text after the first "_".
    std::vector<std::string> dde_items;
    // Codes of the active market-depth windows (want "code!"); ignored while !views_visible.
    std::vector<std::string> depth_codes;
};

// What survives between cycles. Lists are sorted without case, without duplicates.
struct ActiveSetState {
    std::vector<std::string> active_set;   // codes last sent as subscribed
    std::vector<std::string> prev_visible; // visible codes when the last command was sent
    bool force_reset = false;              // the next cycle is full
};

struct ActiveSetCycle {
    std::vector<std::string> lines; // to send in order, each ended by CR LF, none too long
    int count = 0;                  // size of the new set; 0 when nothing was sent
    // Codes dropped because they are not fit for a protocol line.
    std::vector<std::string> rejected;
};

ActiveSetCycle BuildActiveSet(const ActiveSetInputs& in, ActiveSetState& state);

// "XS+" + codes joined by ",", split into lines the service accepts; none when no code is
// left after the code guard.
std::vector<std::string> SnapshotLines(const std::vector<std::string>& codes);

} // namespace velq
