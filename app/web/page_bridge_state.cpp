/*
 * Keeps the page bridge's state and turns its events into scripts to run in the page. Open stores
 * the trimmed, checked handler names, clears the codes and returns the script that calls the open
 * handler. Send parses one page message into code edits or the "?" answer. Close and Reset drop
 * the codes and report whether any were held, and MessageScript wraps text for the stored message
 * handler. PageCodes keeps its vector sorted under NoCaseLess, so lookup, insert and removal all
 * use binary search on that one order.
 */
#include "web/page_bridge_state.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "web/json_text.h"
#include "web/page_writes.h"

#include <algorithm>

namespace velq {

namespace {

// Compares ASCII upper case byte by byte as unsigned, then by length, so "ab" and "AB" are equal
// and "ab" sorts before "abc"; Contains, Add and Remove all depend on codes_ being sorted by this
// same order.
struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};

// An empty result means "no handler", and every caller treats it as nothing to call.
std::string HandlerName(std::string_view name) {
    name = Trim(name);
    return PageWrites::IsFunctionName(name) ? std::string(name) : std::string();
}

} // namespace

bool PageCodes::Contains(std::string_view code) const {
    return std::binary_search(codes_.begin(), codes_.end(), code, NoCaseLess());
}

bool PageCodes::Add(std::string_view code) {
    if (!IsSafeCode(code))
        return false;
    // The lower bound serves both as the duplicate check and as the insertion point, so the vector
    // stays sorted without a later sort.
    const auto at = std::lower_bound(codes_.begin(), codes_.end(), code, NoCaseLess());
    if (at != codes_.end() && EqualsNoCase(*at, code))
        return false;
    if (codes_.size() >= kMaxPageCodes)
        return false;
    codes_.insert(at, std::string(code));
    return true;
}

bool PageCodes::Remove(std::string_view code) {
    const auto at = std::lower_bound(codes_.begin(), codes_.end(), code, NoCaseLess());
    if (at == codes_.end() || !EqualsNoCase(*at, code))
        return false;
    codes_.erase(at);
    return true;
}

std::string HandlerCallScript(std::string_view handler, std::string_view arg) {
    const std::string name = HandlerName(handler);
    if (name.empty())
        return {};
    // The name goes in as a JSON string and is split on dots at run time, so "a.b" resolves
    // window.a.b; the walk stops at the first missing part, and the call happens only when the end
    // is a function.
    std::string out = "(function(){var o=window,p=";
    AppendJsonString(out, name);
    out += ".split('.');for(var i=0;i<p.length&&o;i++)o=o[p[i]];if(typeof o==='function')o(";
    AppendJsonString(out, arg);
    out += ");})();";
    return out;
}

std::string PageBridgeState::Open(std::string_view on_open, std::string_view on_message,
                                  std::string_view on_error, std::string_view on_close) {
    on_message_ = HandlerName(on_message);
    on_error_ = HandlerName(on_error);
    on_close_ = HandlerName(on_close);
    ready_state_ = 1;
    open_ = true;
    codes_.Clear();
    const std::string open = HandlerName(on_open);
    if (open.empty())
        return {};
    // "%s()": the open handler takes no argument.
    return "(function(){var o=window,p=" + JsonString(open) +
           ".split('.');for(var i=0;i<p.length&&o;i++)o=o[p[i]];if(typeof o==='function')o();"
           "})();";
}

BridgeSendResult PageBridgeState::Send(std::string_view message) {
    BridgeSendResult result;
    if (!open_)
        return result;
    message = Trim(message);
    // The comparison is made after trimming, so " ? " is answered too; the answer is empty when
    // Open stored no valid message handler.
    if (message == "?") {
        result.script = HandlerCallScript(on_message_, "!\r");
        return result;
    }
    if (!(StartsWithNoCase(message, "AS") || StartsWithNoCase(message, "XS") ||
          StartsWithNoCase(message, "YS")))
        return result;
    // The prefix test ignores case, so "as+X" is accepted; the two prefix characters are dropped
    // whatever their case.
    std::string_view items = message.substr(2);
    // The sign carries over between items: "AS+A,B,-C,D" adds A and B and removes C and D.
    char sign = '+';
    while (true) {
        const std::size_t comma = items.find(',');
        // With no comma left, substr(0, npos) takes the rest, so the last item needs no trailing
        // comma; empty items such as ",," are skipped and keep the current sign.
        std::string_view item = Trim(items.substr(0, comma));
        if (!item.empty()) {
            if (item.front() == '+' || item.front() == '-') {
                sign = item.front();
                item.remove_prefix(1);
            }
            if (sign == '-' && item == "*") {
                result.codes_changed |= !codes_.empty();
                codes_.Clear();
            } else if (sign == '-') {
                result.codes_changed |= codes_.Remove(item);
            } else if (codes_.Contains(item)) {
                // already there
            } else if (codes_.Add(item)) {
                result.codes_changed = true;
            } else {
                // Add failed for a code that was not present, so IsSafeCode refused it or
                // kMaxPageCodes was reached.
                ++result.refused;
            }
        }
        if (comma == std::string_view::npos)
            break;
        items.remove_prefix(comma + 1);
    }
    return result;
}

bool PageBridgeState::Close(std::string_view on_close) {
    if (const std::string name = HandlerName(on_close); !name.empty())
        on_close_ = name;
    ready_state_ = 2;
    const bool had = !codes_.empty();
    codes_.Clear();
    open_ = false;
    ready_state_ = 0;
    return had;
}

bool PageBridgeState::Reset() {
    // No name is passed, so the close handler stored at Open is kept.
    return Close({});
}

std::string PageBridgeState::MessageScript(std::string_view utf8) const {
    if (!open_ || on_message_.empty())
        return {};
    std::string text(utf8);
    // The CR ends the line, as with the "?" answer.
    text += '\r';
    return HandlerCallScript(on_message_, text);
}

} // namespace velq
