#pragma once
// Accounts the access server accepts, with the session parameters it hands out at login,
// and the server-wide texts of the start-up answers. Read from an INI file:
//
//   [Server]                     ; all keys optional
//   LatestVersion=0.1 0.0        ; answer to the version request: latest and minimum
//   VersionBehindWelcome=0       ; 1: the access server also sends it right after welcome
//   Info=...  Marquee=...
//   [Account demo]               ; one section per account ("Account" + any label)
//   User=demo
//   Domain=VLQ
//   Password=demo
//   Expired=0                    ; 1: the login is refused as an expired account
//   Param._AppName=Velquote      ; session parameters, in file order
//
// Without a file, one built-in account: demo@VLQ with password demo.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq::sim {

struct Account {
    std::string user;
    std::string domain;
    std::string password;
    bool expired = false;
    std::vector<std::pair<std::string, std::string>> params; // name, value in order
};

struct ServerTexts {
    std::string latest_version = "0.1 0.0";
    bool version_behind_welcome = false;
    std::string info = "velqsim";
    std::string marquee = "Velquote&nbsp;-&nbsp;mercato simulato";
};

class AccountBook {
public:
    static AccountBook BuiltIn();
    // false + error (naming the section and key) when the file cannot be read or holds an
    // account or parameter the login answer cannot carry.
    static bool Load(const std::filesystem::path& file, AccountBook& out, std::string* error);

    // User and domain compared without regard to ASCII case; nullptr when unknown.
    const Account* Find(std::string_view user, std::string_view domain) const;
    // Password check in time independent of where the texts differ.
    static bool PasswordMatches(const Account& account, std::string_view password);

    const std::vector<Account>& accounts() const { return accounts_; }
    const ServerTexts& texts() const { return texts_; }

private:
    std::vector<Account> accounts_;
    ServerTexts texts_;
};

// A parameter the "welcome" line can carry: name and value without '|', '[', ']', CR, LF,
// and a non-empty name without '='.
bool IsCarriableParam(std::string_view name, std::string_view value);

} // namespace velq::sim
