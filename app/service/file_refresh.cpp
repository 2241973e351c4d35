/*
 * Builds the request lines sent at login to refresh service files. A file is skipped when its copy
 * in the work folder was written today. RequestFile checks the name and URL before forming a
 * GETFILE line, and IsFreshToday compares local calendar dates using stat and localtime_r.
 */
#include "service/file_refresh.h"

#include "service/web_data.h"

#include <sys/stat.h>

namespace velq {

std::optional<std::string> RequestFile(std::string_view name, std::string_view url) {
    // An unfit name, or a URL with a byte below 0x20 or equal to 0x7F, gives nullopt, so
    // FileRefreshLines simply leaves that file out. Bytes of 0x80 and above pass.
    if (!IsWireSafeName(name))
        return std::nullopt;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    return "GETFILE " + std::string(name) + "|" + std::string(url);
}

bool IsFreshToday(const std::filesystem::path& path, std::time_t now) {
    struct stat st {};
    // A missing, non-regular or empty file counts as stale.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    std::tm file_day{}, today{};
    const std::time_t written = st.st_mtime;
    if (::localtime_r(&written, &file_day) == nullptr || ::localtime_r(&now, &today) == nullptr)
        return false;
    // Only the local calendar day is compared, so a file written at 23:59 is already stale at
    // 00:01 the next day.
    return file_day.tm_year == today.tm_year && file_day.tm_yday == today.tm_yday;
}

std::vector<std::string> FileRefreshLines(const FileRefreshInputs& in) {
    std::vector<std::string> lines;
    if (!IsFreshToday(in.work_dir / "profondita.html", in.now))
        if (auto line = RequestFile("profondita.html", in.depth_page_url))
            lines.push_back(std::move(*line));
    if (!IsFreshToday(in.work_dir / "abi.txt", in.now))
        if (auto line = RequestFile("abi.txt", in.abi_url))
            lines.push_back(std::move(*line));
    if (!in.issuers_loaded)
        lines.push_back("DYNALIST EMITTENTI_SD");
    // The NDG file's freshness decides the request, but it goes out as a bare line with no name or
    // URL.
    if (!IsFreshToday(in.work_dir / "ndg.txt", in.now))
        lines.push_back("NDG");
    return lines;
}

} // namespace velq
