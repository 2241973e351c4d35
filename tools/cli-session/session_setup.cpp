/*
 * Turns the parsed options into a ToolEnvironment: resolves the folders, loads the settings file,
 * reads MainSettings and fills SessionSetup from them. It returns false with an error when the
 * folders cannot be resolved or an explicitly given settings file cannot be read.
 */
#include "session_setup.h"

namespace velq::cli {

bool PrepareSession(const SessionOptions& options, const std::string& tool,
                    const std::string& version, const std::string& prog_dir, ToolEnvironment& out,
                    std::string& error, const std::function<void(const std::string&)>& warn) {
    CommandLine cl;
    cl.settings_folder = options.settings_folder;
    cl.settings_file = options.settings_file;
    if (!ResolveFolders(cl, prog_dir, out.folders, error))
        return false;
    // A default settings file that cannot be loaded is no error: the settings are read from
    // whatever the IniFile then holds. Only a file named with --settings must load.
    if (!IniFile::Load(out.folders.settings_file, out.ini, &error) && options.settings_file) {
        error = "settings file not readable: " + error;
        return false;
    }
    out.settings = MainSettings::Read(out.ini);
    const MainSettings& settings = out.settings;

    SessionSetup& setup = out.setup;
    setup.tool = tool;
    // --server replaces the configured servers and leaves the built-in hosts unset. Otherwise both
    // come from the settings, and a warning lists the non-empty built-in hosts, comma-separated,
    // when none is configured.
    if (!options.servers.empty()) {
        setup.configured_servers = options.servers;
    } else {
        setup.configured_servers = ConfiguredAccessServers(out.ini);
        setup.built_in_hosts = settings.default_access_hosts;
        if (setup.configured_servers.empty()) {
            std::string hosts;
            for (const std::string& h : setup.built_in_hosts)
                if (!h.empty())
                    hosts += (hosts.empty() ? "" : ", ") + h;
            warn("no access server in the settings; trying the built-in ones (" + hosts +
                 "); give --server HOST:PORT for another");
        }
    }
    setup.default_port = settings.as_def_port;
    setup.work_dir = out.folders.work_dir;
    setup.verbose = options.verbose;
    setup.config.login_domain = options.domain.empty() ? settings.login_domain : options.domain;
    setup.config.session_id_tag = settings.SessionIdTag();
    // A positive connection setting is cast to ConnectionMode; zero or a negative value means
    // Direct.
    setup.config.mode = settings.connection > 0 ? static_cast<ConnectionMode>(settings.connection)
                                                : ConnectionMode::Direct;
    // The version tag starts with a space.
    setup.config.client_version_tag = " " + version;
    setup.config.digest_key_constant = settings.digest_key_constant;
    return true;
}

} // namespace velq::cli
