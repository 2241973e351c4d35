#pragma once
// The page's `external` object as state: open, send, close, readyState and the scripts that
// answer the page. The WebEngine object only forwards to it, so the grammar is tested without
// a browser.
//
// send("?") answers "!" and CR through the page's message handler. send("AS..."), "XS..." or
// "YS..." changes the page's codes: comma-separated items, "+code" adds, "-code" removes,
// "-*" empties, an item without a sign repeats the previous sign (add before the first).
// A code that fails IsSafeCode is refused (a page can never put a line break, a blank or a
// protocol separator into a line), and a page holds at most kMaxPageCodes codes. Other
// messages are ignored. Handler names must be dotted identifiers; any other name is dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

inline constexpr std::size_t kMaxPageCodes = 500;

// The page's codes: sorted, case-insensitive, no duplicates.
class PageCodes {
public:
    bool Add(std::string_view code); // false when present, refused or full
    bool Remove(std::string_view code);
    void Clear() { codes_.clear(); }
    bool Contains(std::string_view code) const;
    const std::vector<std::string>& Codes() const { return codes_; }
    std::size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }

private:
    std::vector<std::string> codes_;
};

struct BridgeSendResult {
    std::string script;       // to run in the page ("?" answer); empty when none
    bool codes_changed = false;
    std::size_t refused = 0;  // items dropped by the code guard or the cap
};

class PageBridgeState {
public:
    // readyState: 0 closed, 1 open, 2 closing.
    int ReadyState() const { return ready_state_; }
    bool IsOpen() const { return open_; }
    const PageCodes& Codes() const { return codes_; }

    // Returns the script calling the open handler (empty when there is none).
    std::string Open(std::string_view on_open, std::string_view on_message,
                     std::string_view on_error, std::string_view on_close);
    BridgeSendResult Send(std::string_view message);
    // True when the page had codes (the active set changes).
    bool Close(std::string_view on_close);
    // The page reloads: the codes go, the bridge closes.
    bool Reset();

    // The call of the message handler with `utf8` + CR; empty when closed or without handler.
    std::string MessageScript(std::string_view utf8) const;

private:
    bool open_ = false;
    int ready_state_ = 0;
    std::string on_message_, on_error_, on_close_;
    PageCodes codes_;
};

// `handler(arg)` when `handler` is a dotted identifier of a function of the page; empty text
// otherwise. `arg` is UTF-8 and escaped.
std::string HandlerCallScript(std::string_view handler, std::string_view arg);

} // namespace velq
