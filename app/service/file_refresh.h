#pragma once
// The files refreshed at every login: the depth page template and the bank codes (unless
// today's copy is in the work folder), the issuers' list and the NDG list. Also RequestFile,
// the untagged GETFILE line.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// "GETFILE name|url", or nullopt for a name unfit for the line or a URL with control bytes.
std::optional<std::string> RequestFile(std::string_view name, std::string_view url);

// The file exists, is not empty and was last written on the local date of `now`.
bool IsFreshToday(const std::filesystem::path& path, std::time_t now);

struct FileRefreshInputs {
    std::filesystem::path work_dir;
    std::string depth_page_url; // _UrlProfonditaGenerica
    std::string abi_url;        // the web-data server's /static/abi.txt
    bool issuers_loaded = false;
    std::time_t now = 0;
};

// The request lines, in the order they go out.
std::vector<std::string> FileRefreshLines(const FileRefreshInputs& in);

} // namespace velq
