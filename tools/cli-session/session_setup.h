#pragma once
// What a tool needs before it logs in, read as the program reads it: the data folder, the
// settings file, the access servers and the login data.
#include "base/ini_file.h"
#include "service/service_session.h"
#include "session_options.h"
#include "shell/app_folders.h"
#include "shell/app_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace velq::cli {

struct SessionSetup {
    std::string tool;                            // the program name that starts its stderr lines
    std::vector<std::string> configured_servers; // "host:port" or "name=host:port"
    std::vector<std::string> built_in_hosts;
    int default_port = 9901;
    SessionConfig config; // user and password are filled in once known
    std::string work_dir; // the program's data folder (files the service sends land there)
    bool verbose = false;
};

struct ToolEnvironment {
    AppFolders folders;
    IniFile ini;
    MainSettings settings;
    SessionSetup setup;
};

// False with a message for the user when the folders or an explicit settings file cannot be
// used. `warn` gets remarks the run goes on after (no access server configured).
bool PrepareSession(const SessionOptions& options, const std::string& tool,
                    const std::string& version, const std::string& prog_dir, ToolEnvironment& out,
                    std::string& error, const std::function<void(const std::string&)>& warn);

} // namespace velq::cli
