#pragma once
// ExpandMacros: the $(NAME) macros of every URL the client builds.
#include <string>
#include <string_view>

namespace velq {

struct TickerOptions {
    int theme = 1; // 0 dark, 1 light
    int name = 0;
    int time = 0;
    int row1 = 0; // 0..4: ftsemib, itstar, itmidcap, itallshare, indici
    int row2 = 3;
    int logo = 1;
};
std::string TickerOptionsText(const TickerOptions& options);

struct MacroContext {
    std::string prog_dir; // with its trailing separator
    std::string work_dir;
    std::string user_dir;
    std::string user_id;
    std::string domain;
    std::string digest;          // $(DIGEST), already for today
    std::string private_profile; // Base64-encoded for $(PRIVPROF)
    std::string qzs_id;          // Base64-encoded for $(QZSID)
    std::string today_ddmmyyyy;
    std::string user_token_constant; // 7 characters appended to the date for $(ENCRYPTEDUSER)
    TickerOptions ticker;
};

// Each macro is replaced case-sensitively at every occurrence; unknown ones stay.
// $(WEB_DATA_SERVER_ADDRESS), $(COMMAND_NAME) and $(REQUESTPARAMS) are left for the caller.
// With `secrets` false the macros that identify the user or the session ($(QZSID),
// $(DIGEST), $(USERID), $(ENCRYPTEDUSER)) become empty: addresses for pages of origins that
// are not the service's.
std::string ExpandMacros(std::string_view text, const MacroContext& context, bool secrets = true);

} // namespace velq
