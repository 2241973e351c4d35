#pragma once
// Fault knobs: ways for tests to make velqsim misbehave on purpose. Set with --fault on the
// command line or at run time over the control port; see docs/velqsim.md.
#include <string>
#include <string_view>

namespace velq::sim {

// How velqsim answers alert mails (SENDSMTP).
enum class SmtpMode { Ok, Error, Silent };

struct FaultSettings {
    bool silence = false;       // write nothing at all to clients
    int split_writes = 0;       // >0: write in pieces of this many bytes, one per event-loop turn
    int bad_checksum = 0;       // >0: every n-th '#' line carries a wrong checksum
    int oversize = 0;           // >0: a line of this many bytes goes out once a second
    int delay_ms = 0;           // >0: answers to client lines come this much later
    int reset_after = 0;        // >0: a data connection is reset after this many lines
    int drop_after = 0;         // >0: a data connection is closed after this many lines
    int history_pace_ms = 2;    // pause between two history blocks
    bool cr_only = false;       // end lines with CR alone instead of CR LF
    bool refuse_access = false; // access server answers "not available"
    bool refuse_login = false;  // access server answers "invalid login"
    bool refuse_data = false;   // data server refuses every token
    bool refuse_sql = false;    // every SQL lookup gets SQL-ERROR
    bool ilist_silent = false;  // "ILIST <node>" (the search window's tree) gets no answer
    bool banner_incomplete = false; // banner and ticker pages come without "esito-ok"
    // The welcome leaves out the ticker and banner pages: a client without a banner browser
    // (window tests that need none; the ticker's animation keeps a software-drawn client busy).
    bool no_banner = false;
    // SENDSMTP:OK, SENDSMTP-ERROR or no answer at all.
    SmtpMode smtp = SmtpMode::Ok;
    // Stored user objects: answered (ok), never answered (silent), answered late, answered
    // FILE-ERROR (error), or uploads accepted and not kept (drop).
    enum class Objects { Ok, Silent, Late, Error, Drop } objects = Objects::Ok;
    int objects_late_ms = 0;
    // Portfolio changes: answered, refused, applied and never answered, or answered late (the
    // session's later answers wait behind it, as a slow server's would).
    enum class Portfolio { Ok, Refuse, Silent, Late } portfolio = Portfolio::Ok;
    int portfolio_late_ms = 0;
    // The web role: pages answered this much later; the page at this path answers 500.
    int web_delay_ms = 0;
    std::string web_fail;
};

// Applies "name" or "name=value" (e.g. "silence", "silence=0", "split-writes=1",
// "refuse=login"). "clear" resets everything. false + error for an unknown name or a bad
// value; the settings are then unchanged.
bool ApplyFault(FaultSettings& faults, std::string_view setting, std::string* error);

// One line "name=value ..." of the knobs that are set.
std::string DescribeFaults(const FaultSettings& faults);

} // namespace velq::sim
