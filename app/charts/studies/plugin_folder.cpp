/*
 * Lists the shared libraries of one plug-in folder, checking the folder and then each file with
 * stat against a single ownership and permission rule before any path is returned. Names are
 * collected and sorted first and only then checked one by one, so both the result and the messages
 * come in name order.
 */
#include "charts/studies/plugin_folder.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace velq {
namespace {

// Owned by us or by root, not writable by group or others.
bool IsTrusted(const struct stat& st) {
    // Passes when the owner is the effective user or uid 0 and neither the group-write nor the
    // other-write bit is set: mode 0755 passes, 0775 fails.
    const bool owner_ok = st.st_uid == ::geteuid() || st.st_uid == 0;
    return owner_ok && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EndsWithSo(const std::string& name) {
    // The size must exceed 3, so a file named just ".so" is left out.
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
}

} // namespace

std::vector<std::filesystem::path> ListPluginFiles(const std::filesystem::path& folder,
                                                   std::vector<std::string>& messages) {
    std::vector<std::filesystem::path> files;
    struct stat st {};
    // A missing path or one that is not a directory gives an empty list and no message.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return files;
    if (!IsTrusted(st)) {
        messages.push_back("Cartella dei plug-in " + folder.string() +
                           " modificabile da altri utenti: ignorata");
        return files;
    }
    std::error_code ec;
    std::vector<std::string> names;
    // With an error_code, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (EndsWithSo(name))
            names.push_back(name);
    }
    // Plain byte order, not locale order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::filesystem::path path = folder / name;
        // Directories, devices, and entries that stat cannot read are skipped without a message.
        struct stat fst {};
        // stat follows a symbolic link: what is checked is what dlopen would map.
        if (::stat(path.c_str(), &fst) != 0 || !S_ISREG(fst.st_mode))
            continue;
        if (!IsTrusted(fst)) {
            messages.push_back("La DLL " + path.string() +
                               " e' modificabile da altri utenti: ignorata");
            continue;
        }
        files.push_back(path);
    }
    return files;
}

} // namespace velq
