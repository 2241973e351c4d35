/*
 * Expands the $(NAME) macros of URL templates in one left-to-right pass, taking every value from a
 * MacroContext. TickerOptionsText turns the ticker options into the query text behind
 * $(TICKER_OPTIONS). The two helpers normalise folder separators and pick option names by index.
 */
#include "shell/macros.h"

#include "base/base64.h"
#include "base/ascii.h"
#include "base/user_token.h"

namespace velq {

namespace {
// Turns every backslash into a forward slash, so folder paths read as URL paths.
std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// Returns the item at `index`, or the one at `fallback` when index is outside 0..n-1. For example,
// theme 7 with {"dark", "light"} and fallback 1 gives "light". The fallback itself has to be in
// range.
const char* PickOf(int index, std::initializer_list<const char*> items, int fallback) {
    const int n = static_cast<int>(items.size());
    if (index < 0 || index >= n)
        index = fallback;
    return *(items.begin() + index);
}
} // namespace

std::string TickerOptionsText(const TickerOptions& o) {
    static const std::initializer_list<const char*> rows = {"ftsemib", "itstar", "itmidcap",
                                                            "itallshare", "indici"};
    // With the default options the result is
    // ticker_theme=light&ticker_name=0&ticker_time=0&ticker_row1=ftsemib&ticker_row2=itallshare&ticker_logo=1.
    // Any nonzero time or logo writes "1".
    std::string out = "ticker_theme=";
    out += PickOf(o.theme, {"dark", "light"}, 1);
    out += "&ticker_name=" + std::to_string(o.name);
    out += "&ticker_time=" + std::string(o.time ? "1" : "0");
    out += "&ticker_row1=" + std::string(PickOf(o.row1, rows, 0));
    out += "&ticker_row2=" + std::string(PickOf(o.row2, rows, 3));
    out += "&ticker_logo=" + std::string(o.logo ? "1" : "0");
    return out;
}

// One pass over the text: a replacement is never read again for macros, so a user id such as
// "$(DIGEST)" stays itself. What comes from the user or the service is percent-encoded; the
// folders and the fixed texts go in as they are.
std::string ExpandMacros(std::string_view text, const MacroContext& c, bool secrets) {
    // With no macro opener the text is returned as it is, without scanning.
    if (text.find("$(") == std::string_view::npos)
        return std::string(text);
    const auto replacement = [&c, secrets](std::string_view name, std::string& out) {
        // This is checked before the names below, so with secrets off these four always expand to
        // nothing.
        if (!secrets &&
            (name == "QZSID" || name == "DIGEST" || name == "USERID" || name == "ENCRYPTEDUSER")) {
            out.clear();
            return true;
        }
        if (name == "PROGDIR")
            out = Slashes(c.prog_dir);
        else if (name == "WORKDIR")
            out = Slashes(c.work_dir);
        else if (name == "USERDIR")
            out = Slashes(c.user_dir);
        else if (name == "ENCRYPTEDUSER")
            out = EncodeUserToken("0" + c.user_id, c.today_ddmmyyyy + c.user_token_constant);
        else if (name == "USERID")
            out = PercentEncode(c.user_id);
        else if (name == "DOMAIN")
            out = PercentEncode(c.domain);
        else if (name == "DIGEST")
            out = PercentEncode(c.digest);
        else if (name == "PRIVPROF")
            out = PercentEncode(Base64Encode(c.private_profile));
        else if (name == "QZSID")
            out = PercentEncode(Base64Encode(c.qzs_id));
        else if (name == "TICKER_OPTIONS")
            out = TickerOptionsText(c.ticker);
        else if (name == "LANG")
            out = "IT";
        else
            return false;
        return true;
    };
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("$(", at);
        // The name runs to the first ')' after the opener. With no opener, or an opener that is
        // never closed, the rest is copied unchanged.
        const std::size_t close =
            open == std::string_view::npos ? open : text.find(')', open + 2);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        std::string value;
        // For example, "$(A$(USERID))" reads the name "A$(USERID", which is unknown. So "$(" and
        // "A" are kept, the inner $(USERID) is then replaced, and the last ')' stays as text.
        if (replacement(text.substr(open + 2, close - open - 2), value)) {
            out += value;
            at = close + 1;
        } else {
            out += "$("; // unknown: kept, and scanning goes on inside it
            at = open + 2;
        }
    }
    return out;
}

} // namespace velq
