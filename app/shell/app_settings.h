#pragma once
// Section Main of velqapp.ini, read at start, plus the values that were built into the
// program before (keys, constants, default servers), now settings with the same defaults.
#include "base/ini_file.h"

#include <string>
#include <vector>

namespace velq {

struct MainSettings {
    bool no_qzs_id = false;
    std::string special_qzs_id;
    bool settings_in_private_folder = false;
    int as_def_port = 9901;
    bool search_local_qv_proxy = false;
    std::string login_domain = "VLQ";
    int authentication = -1;
    int connection = -1; // negative: never configured (behaves as direct for now)
    bool override_proxy_ie = false;
    bool ignore_pac = false;
    std::string instance;
    bool exit_confirmation = true;
    bool debug_mode = false;
    bool bottom_tabs = true;
    bool load_data_from_web = false;
    std::string web_data_server_address;
    std::string vlq_user_data_url;
    bool use_win_session_credentials = false;
    bool remember_password = true;
    int marquee_enabled = 1;

    // Formerly built in.
    std::vector<std::string> default_access_hosts; // AccessServer1, AccessServer2
    std::string digest_key_constant;               // DigestKey (11 characters)
    std::string user_token_constant;               // UserTokenKey (7 characters)
    std::string scramble_key;                      // ScrambleKey
    std::string supervisor_password;               // SupervisorPassword (empty: cannot unlock)

    std::string SessionIdTag() const { return no_qzs_id ? ":" : "|SetSId:"; }
    std::string InitialQzsId() const { return no_qzs_id ? special_qzs_id : std::string(); }

    static MainSettings Read(const IniFile& ini);
};

inline constexpr const char* kDefaultWebDataServer = "https://data.velquote.invalid";
inline constexpr const char* kDefaultUserDataUrl =
    "$(WEB_DATA_SERVER_ADDRESS)/UserData/$(COMMAND_NAME).ashx?eid=$(QZSID)&epp=$(PRIVPROF)"
    "$(REQUESTPARAMS)";

// Values of section AccessServers in file order.
std::vector<std::string> ConfiguredAccessServers(const IniFile& ini);

} // namespace velq
