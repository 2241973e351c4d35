#pragma once
// Finding the study libraries of one plug-in folder, and refusing what others could have
// planted there.
#include <filesystem>
#include <string>
#include <vector>

namespace velq {

// The "*.so" files of folder, in byte order of their names. The folder and every file must
// be owned by the current user or by root and must not be writable by group or others;
// a folder that fails is skipped whole, a file that fails is skipped alone, each with one
// message. A missing folder yields nothing and no message.
std::vector<std::filesystem::path> ListPluginFiles(const std::filesystem::path& folder,
                                                   std::vector<std::string>& messages);

} // namespace velq
