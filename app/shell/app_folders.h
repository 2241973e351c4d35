#pragma once
// Where the program keeps its files. WorkDir is the per-user data folder
// ($XDG_DATA_HOME/velquote, mode 0700) unless /Settings= names another; PrivateDir is the
// same folder here (one user per data folder). Each service user gets a folder below it.
#include "shell/command_line.h"

#include <string>

namespace velq {

struct AppFolders {
    std::string work_dir; // no trailing separator
    std::string private_dir;
    std::string personal_dir;  // documents folder: first folder of save dialogs
    std::string settings_file; // velqapp.ini in work_dir, or the command line's file
    std::string log_file;      // settings_file with ".log"
    std::string prog_dir;      // the program's folder, with a trailing separator

    // UserDir: work_dir (or private_dir) + "/" + user id; work_dir when no user is set.
    std::string UserDir(const std::string& user_id, bool settings_in_private_folder) const;
};

// Resolves the folders and creates work_dir (0700 when it is created here). False with a
// reason when the folder cannot be created.
bool ResolveFolders(const CommandLine& cl, const std::string& prog_dir, AppFolders& out,
                    std::string& why);

// Creates the per-user subfolders (tabelle, scenari, modelli, grafici, cache, web-cache).
bool EnsureUserFolders(const std::string& user_dir, std::string& why);

} // namespace velq
