#include "shell/macros.h"

#include "base/base64.h"
#include "base/ascii.h"
#include "base/user_token.h"

namespace velq {

namespace {
std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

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
    std::string out = "ticker_theme=";
    out += PickOf(o.theme, {"dark", "light"}, 1);
    out += "&ticker_name=" + std::to_string(o.name);
    out += "&ticker_time=" + std::string(o.time ? "1" : "0");
    out += "&ticker_row1=" + std::string(PickOf(o.row1, rows, 0));
    out += "&ticker_row2=" + std::string(PickOf(o.row2, rows, 3));
    out += "&ticker_logo=" + std::string(o.logo ? "1" : "0");
    return out;
}

std::string ExpandMacros(std::string_view text, const MacroContext& c) {
    std::string out(text);
    if (out.find("$(") == std::string::npos)
        return out;
    out = ReplaceAll(std::move(out), "$(PROGDIR)", Slashes(c.prog_dir));
    out = ReplaceAll(std::move(out), "$(WORKDIR)", Slashes(c.work_dir));
    out = ReplaceAll(std::move(out), "$(USERDIR)", Slashes(c.user_dir));
    if (out.find("$(ENCRYPTEDUSER)") != std::string::npos)
        out =
            ReplaceAll(std::move(out), "$(ENCRYPTEDUSER)",
                       EncodeUserToken("0" + c.user_id, c.today_ddmmyyyy + c.user_token_constant));
    out = ReplaceAll(std::move(out), "$(USERID)", c.user_id);
    out = ReplaceAll(std::move(out), "$(DOMAIN)", c.domain);
    out = ReplaceAll(std::move(out), "$(DIGEST)", c.digest);
    out = ReplaceAll(std::move(out), "$(PRIVPROF)", Base64Encode(c.private_profile));
    out = ReplaceAll(std::move(out), "$(QZSID)", Base64Encode(c.qzs_id));
    out = ReplaceAll(std::move(out), "$(TICKER_OPTIONS)", TickerOptionsText(c.ticker));
    out = ReplaceAll(std::move(out), "$(LANG)", "IT");
    return out;
}

} // namespace velq
