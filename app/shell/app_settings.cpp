/*
 * Reads section Main of the settings file into a MainSettings value, using the built-in default
 * for each key that is absent. It also lists the configured access servers.
 */
#include "shell/app_settings.h"

#include "shell/scrambler.h"

namespace velq {

MainSettings MainSettings::Read(const IniFile& ini) {
    static constexpr const char* M = "Main";
    MainSettings s;
    s.no_qzs_id = ini.ReadBool(M, "NoQZSId", false);
    s.special_qzs_id = ini.ReadString(M, "SpecialQZSId");
    s.settings_in_private_folder = ini.ReadBool(M, "SettingsInPrivateFolder", false);
    s.as_def_port = static_cast<int>(ini.ReadInteger(M, "ASDefPort", 9901));
    // A port of 0, a negative port or one above 65535 reverts to 9901.
    if (s.as_def_port <= 0 || s.as_def_port > 65535)
        s.as_def_port = 9901;
    s.search_local_qv_proxy = ini.ReadBool(M, "SearchLocalQVProxy", false);
    s.login_domain = ini.ReadString(M, "LoginDomain", "VLQ");
    s.authentication = static_cast<int>(ini.ReadInteger(M, "Authentication", -1));
    s.connection = static_cast<int>(ini.ReadInteger(M, "Connection", -1));
    s.override_proxy_ie = ini.ReadBool(M, "OverrideProxyIE", false);
    s.ignore_pac = ini.ReadBool(M, "IgnorePAC", false);
    s.instance = ini.ReadString(M, "Instance");
    s.exit_confirmation = ini.ReadBool(M, "ExitConfirmation", true);
    s.debug_mode = ini.ReadBool(M, "DebugMode", false);
    s.bottom_tabs = ini.ReadBool(M, "BottomTabs", true);
    s.load_data_from_web = ini.ReadBool(M, "LoadDataFromWeb", false);
    s.web_data_server_address = kDefaultWebDataServer;
    s.vlq_user_data_url = kDefaultUserDataUrl;
    // The web-data server and URL template come from the file only when LoadDataFromWeb and
    // DebugMode are both on. Otherwise the built-in values apply, whatever the file holds.
    if (s.load_data_from_web && s.debug_mode) {
        s.web_data_server_address =
            ini.ReadString(M, "WebDataServerAddress", kDefaultWebDataServer);
        s.vlq_user_data_url = ini.ReadString(M, "VlqUserDataUrl", kDefaultUserDataUrl);
    }
    s.use_win_session_credentials = ini.ReadBool(M, "UseWinSessionCredentials", false);
    s.remember_password = ini.ReadBool(M, "RememberPassword", true);
    s.marquee_enabled = static_cast<int>(ini.ReadInteger(M, "MarqueeEnabled", 1));

    // key[12] is the digit after "AccessServer", and it picks the matching built-in host.
    for (const char* key : {"AccessServer1", "AccessServer2"})
        s.default_access_hosts.push_back(ini.ReadString(
            M, key, key[12] == '1' ? "as1.velquote.invalid" : "as2.velquote.invalid"));
    s.digest_key_constant = ini.ReadString(M, "DigestKey", "VelqDigest1");
    s.user_token_constant = ini.ReadString(M, "UserTokenKey", "VelqUsr");
    s.scramble_key = ini.ReadString(M, "ScrambleKey", kDefaultScrambleKey);
    s.supervisor_password = ini.ReadString(M, "SupervisorPassword");
    return s;
}

std::vector<std::string> ConfiguredAccessServers(const IniFile& ini) {
    std::vector<std::string> out;
    // Keys are ignored. Only the values are returned, in the order Values yields them, with
    // duplicates kept.
    for (const auto& [key, value] : ini.Values("AccessServers"))
        out.push_back(value);
    return out;
}

} // namespace velq
