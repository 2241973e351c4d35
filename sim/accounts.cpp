/*
 * Builds the book of login accounts either from three fixed demo accounts or from an INI file,
 * checking every user, domain and parameter so the login answer can carry them. Load fills a fresh
 * book and assigns it to the caller's only once every section has passed, so a failing file leaves
 * the caller's book untouched. A login then uses Find to locate the account by user and domain in
 * any ASCII case, and PasswordMatches to check the password against it. Accounts that list no
 * parameters of their own get the shared default list.
 */
#include "accounts.h"

#include "base/ini_file.h"

#include <cctype>

namespace velq::sim {

namespace {

// Byte-wise, ASCII-case-insensitive equality; texts of different length are unequal before any
// byte is compared. The unsigned char cast keeps tolower defined for bytes above 0x7F.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool HasAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

// Built fresh on each call, so each account appends to its own copy; the entries reach the login
// answer in this order.
std::vector<std::pair<std::string, std::string>> DefaultParams() {
    return {{"_AppName", "Velquote"}, {"_Pull", "0"},       {"_ASL", "100"},
            {"_Book", "1"},           {"_DetachPush", "1"}, {"_LL", "1000"},
            {"_ITL", "5000"},         {"_QZSId", "VLQSIM"}, {"_Channels", "NEWS"},
            {"_MultiChart", "1"},
            // Pages of the web role; "{web}" names its base and the entries go only when
            // velqsim serves pages.
            {"_UrlProfonditaGenerica", "{web}/Persist/book/profondita.html"},
            {"_UrlSchedaDettaglio2",
             "{web}/Instrument/scheda.aspx?eid=$(QZSID)&lang=$(LANG)$(REQUESTPARAMS)"},
            {"_UrlFormAutoSelection", "{web}/Watchlist/AutoSelection.aspx?eid=$(QZSID)&epp="
                                      "$(PRIVPROF)&lang=$(LANG)$(REQUESTPARAMS)"},
            {"_TrustedWebZones", "*.velquote.invalid"},
            {"_Detach", "1"},
            {"Notizie", "{web}/news/index.html"},
            {"Quotazioni", "{web}/live/index.html?codes=11_ALCOF"},
            // The search window's page, the web ticker (its options come from the client)
            // and the banner shown when the ticker is off.
            {"_UrlFormRicerca", "{web}/Ricerca/ricerca.html"},
            {"_Ticker", "{web}/ticker/ticker.html?$(TICKER_OPTIONS)"},
            {"_Banner", "{web}/banner/index.html"},
            {"_TickerIx", "1"}};
}

} // namespace

bool IsCarriableParam(std::string_view name, std::string_view value) {
    return !name.empty() && !HasAny(name, "|[]=\r\n") && !HasAny(value, "|[]\r\n");
}

// All three accounts are in the VLQ domain. kiosk and webdemo are copied from demo after
// _Portfolio was appended, so both carry it too, and each then adds one parameter of its own.
AccountBook AccountBook::BuiltIn() {
    AccountBook book;
    Account demo;
    demo.user = "demo";
    demo.domain = "VLQ";
    demo.password = "demo";
    demo.params = DefaultParams();
    demo.params.emplace_back("_Portfolio", "1");
    book.accounts_.push_back(demo);
    // A supervised terminal: the client starts locked and asks for the supervisor password.
    Account kiosk = demo;
    kiosk.user = "kiosk";
    kiosk.password = "kiosk";
    kiosk.params.emplace_back("_LTD", "1");
    book.accounts_.push_back(kiosk);
    // The same account with its tables and scenarios kept on the service.
    Account web = demo;
    web.user = "webdemo";
    web.password = "webdemo";
    web.params.emplace_back("_LoadDataFromWeb", "1");
    book.accounts_.push_back(web);
    return book;
}

// Reads the [Server] texts first, with the ServerTexts defaults as fallbacks, then each section
// whose name starts with "Account", in the order Sections() gives. The first bad account or
// parameter stops the whole load with its message.
bool AccountBook::Load(const std::filesystem::path& file, AccountBook& out, std::string* error) {
    IniFile ini;
    if (!std::filesystem::exists(file)) {
        if (error)
            *error = "config file not found: " + file.string();
        return false;
    }
    if (!IniFile::Load(file, ini, error))
        return false;
    AccountBook book;
    book.texts_.latest_version =
        ini.ReadString("Server", "LatestVersion", book.texts_.latest_version);
    book.texts_.version_behind_welcome = ini.ReadBool("Server", "VersionBehindWelcome", false);
    book.texts_.info = ini.ReadString("Server", "Info", book.texts_.info);
    book.texts_.marquee = ini.ReadString("Server", "Marquee", book.texts_.marquee);
    for (const std::string& section : ini.Sections()) {
        // The prefix test ignores case, so "[account demo]" and "[AccountX]" both count; sections
        // shorter than seven characters are skipped.
        if (section.size() < 7 || !EqualNoCase(std::string_view(section).substr(0, 7), "Account"))
            continue;
        Account account;
        account.user = ini.ReadString(section, "User");
        account.domain = ini.ReadString(section, "Domain", "VLQ");
        account.password = ini.ReadString(section, "Password");
        account.expired = ini.ReadBool(section, "Expired", false);
        // ParseAccessLogin splits the login line at the first '@' and then at ':' or "|SetSId:",
        // so a user or domain holding these characters could never be matched at login.
        if (account.user.empty() || HasAny(account.user, "@ \t|:") ||
            HasAny(account.domain, "@ \t|:") || account.domain.empty()) {
            if (error)
                *error = "[" + section +
                         "]: User and Domain must be set, without '@', ':', '|' or blanks";
            return false;
        }
        for (const auto& [key, value] : ini.Values(section)) {
            // Only keys longer than the "Param." prefix, in any case, become parameters; "Param.X"
            // yields the name "X" in the case it was written. Other keys such as User are not
            // parameters.
            if (key.size() <= 6 || !EqualNoCase(std::string_view(key).substr(0, 6), "Param."))
                continue;
            const std::string name = key.substr(6);
            if (!IsCarriableParam(name, value)) {
                if (error)
                    *error = "[" + section + "] " + key +
                             ": names and values cannot hold '|', '[', ']' or line ends";
                return false;
            }
            account.params.emplace_back(name, value);
        }
        // A section with at least one Param. key gets only those; the defaults are not merged in.
        if (account.params.empty())
            account.params = DefaultParams();
        book.accounts_.push_back(std::move(account));
    }
    // A file holding only a [Server] section fails here.
    if (book.accounts_.empty()) {
        if (error)
            *error = "no [Account ...] section in " + file.string();
        return false;
    }
    out = std::move(book);
    return true;
}

// Linear scan in book order; when two accounts share user and domain, the first one wins.
const Account* AccountBook::Find(std::string_view user, std::string_view domain) const {
    for (const Account& a : accounts_)
        if (EqualNoCase(a.user, user) && EqualNoCase(a.domain, domain))
            return &a;
    return nullptr;
}

// The XOR of the two sizes enters diff first, so texts of unequal length never match. The loop
// runs over the supplied password's length, and the index into expected wraps modulo its size so
// the read stays in range when the supplied text is longer. Example: expected "demo", supplied
// "demox": 4 ^ 5 = 1, so diff stays nonzero whatever the bytes. An empty expected is compared
// against zero bytes.
bool AccountBook::PasswordMatches(const Account& account, std::string_view password) {
    const std::string& expected = account.password;
    unsigned diff = static_cast<unsigned>(expected.size() ^ password.size());
    for (std::size_t i = 0; i < password.size(); ++i)
        diff |= static_cast<unsigned char>(password[i]) ^
                static_cast<unsigned char>(expected.empty() ? 0 : expected[i % expected.size()]);
    return diff == 0;
}

} // namespace velq::sim
