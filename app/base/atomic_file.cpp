/*
 * Writes whole files by way of a hidden temporary in the target's folder. The content is written,
 * fsynced and closed, an optional backup of the old file is made, then rename swaps the temporary
 * in and the folder is synced. Any failure before the rename unlinks the temporary and leaves the
 * target as it was. ReadWholeFile reads a file into a string. Both report errors as a message with
 * the path and strerror text, and the Fd guard closes descriptors on each early return.
 */
#include "base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// A null error pointer means the caller wants no message.
void SetError(std::string* error, const std::string& what, const fs::path& path, int err) {
    if (error)
        *error = what + " '" + path.string() + "': " + std::strerror(err);
}

// Closes the descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports close's own failure (delayed write errors show up here).
    int Close() {
        const int rc = ::close(fd_);
        // The descriptor is marked closed so the destructor does not close the same number a
        // second time.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view content, int& err) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop continues from where it stopped and
        // retries calls interrupted by a signal.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The process umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "Umask:\t0022"; strtoul skips the tab and parses the digits as
        // octal.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 077; // unknown: keep the file private
}

void SyncFolder(const fs::path& folder) {
    // An fsync on the folder makes the rename itself durable, not only the file's data.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: some file systems cannot sync a folder
        ::close(fd);
    }
}

// Keeps the current `target` as `backup` without a moment in which either is missing:
// a hard link renamed over the old backup, or a copy where links are not supported.
bool KeepBackup(const fs::path& target, const fs::path& backup, std::string* error) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true; // nothing to keep yet
        SetError(error, "Cannot examine", target, errno);
        return false;
    }
    fs::path link_name = backup;
    // The link name carries the process id so two processes do not share one. A stale one from an
    // earlier run is unlinked first because link fails on an existing name.
    link_name += ".lnk" + std::to_string(::getpid());
    ::unlink(link_name.c_str());
    // Renaming the hard link over backup replaces the old backup in one step, so backup names
    // either the old copy or the new one.
    if (::link(target.c_str(), link_name.c_str()) == 0) {
        if (::rename(link_name.c_str(), backup.c_str()) == 0)
            return true;
        const int err = errno;
        ::unlink(link_name.c_str());
        SetError(error, "Cannot keep the previous version as", backup, err);
        return false;
    }
    std::string previous;
    if (!ReadWholeFile(target, previous, error))
        return false;
    // The fallback copies through the atomic writer itself, without keep_previous, so it does not
    // recurse into another backup.
    return WriteFileAtomically(backup, previous, error, false);
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error, bool keep_previous) {
    if (path.empty() || !path.has_filename()) {
        SetError(error, "Cannot write", path, EINVAL);
        return false;
    }
    // Writing through a symbolic link replaces the file it points to, not the link.
    fs::path target = path;
    std::error_code ec;
    // If resolution fails, the link path stays as target, so the final rename replaces the link
    // itself.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    // The temporary sits in the target's folder so the final rename stays within one file system.
    // For "data/list.txt" the pattern is "data/.list.txt.tmpXXXXXX", whose Xs mkostemp replaces.
    std::string pattern = (folder / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    const int raw_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (raw_fd < 0) {
        SetError(error, "Cannot create a temporary file for", target, errno);
        return false;
    }
    Fd fd(raw_fd);
    const fs::path temp(pattern);
    auto fail = [&](const std::string& what, int err) {
        SetError(error, what, target, err);
        ::unlink(temp.c_str());
        return false;
    };

    // A replaced file keeps its permissions; a new one gets the usual 0666 & ~umask.
    struct stat st {};
    // For example, with umask 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mode =
        (::stat(target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd.get(), mode) != 0)
        return fail("Cannot set the permissions of", errno);

    int err = 0;
    if (!WriteAll(fd.get(), content, err))
        return fail("Cannot write", err);
    // The data reaches disk before the rename publishes it, so a crash cannot leave the target
    // name on an empty or partial file.
    if (::fsync(fd.get()) != 0)
        return fail("Cannot flush", errno);
    if (fd.Close() != 0)
        return fail("Cannot write", errno);

    // The backup is taken only after the new content is on disk, and a failure here still leaves
    // the target as it was.
    if (keep_previous) {
        fs::path backup = target;
        backup += ".bak";
        if (!KeepBackup(target, backup, error)) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail("Cannot replace", errno);
    SyncFolder(folder);
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string* error) {
    const int raw_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw_fd < 0) {
        SetError(error, "Cannot open", path, errno);
        return false;
    }
    Fd fd(raw_fd);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        SetError(error, "Cannot examine", path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetError(error, "Cannot read", path, EISDIR);
        return false;
    }
    std::string data;
    // Only regular files report a usable size; pipes and many /proc files show 0 and simply grow
    // as they are read.
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, "Cannot read", path, errno);
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // out is assigned only on success, so a failed read leaves the caller's string unchanged.
    out = std::move(data);
    return true;
}

} // namespace velq
