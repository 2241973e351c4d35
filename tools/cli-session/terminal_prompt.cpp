/*
 * Prompts go to /dev/tty and answers are read from it one byte at a time; without a terminal the
 * answer is read from standard input. For a secret, echo is turned off while ECHONL is kept, and
 * SIGINT, SIGTERM and SIGHUP are pointed at a handler that restores the saved terminal state
 * before dying; the terminal and the old handlers are put back once the line is read.
 */
#include "terminal_prompt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace velq::cli {

namespace {

// One line from `fd` without its line end; nullopt at end of input with nothing read.
std::optional<std::string> ReadLineFrom(int fd) {
    std::string line;
    char c = 0;
    bool any = false;
    while (true) {
        // One byte per read so nothing past the line end is taken from the descriptor; EINTR
        // retries, and any other error ends the line like end of input.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    // A line ended by CR LF loses the CR too; a lone line end gives an empty string, not nullopt.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!any)
        return std::nullopt;
    return line;
}

// Ctrl+C while the echo is off must not leave the terminal silent.
int g_quiet_fd = -1;
termios g_saved{};

extern "C" void RestoreEchoAndDie(int signal_number) {
    if (g_quiet_fd >= 0)
        ::tcsetattr(g_quiet_fd, TCSAFLUSH, &g_saved);
    // Resetting to the default action and raising again ends the process with the same signal, so
    // the caller sees the usual exit status for it.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

class Terminal {
public:
    Terminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC)) {}
    ~Terminal() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Open() const { return fd_ >= 0 && ::isatty(fd_); }
    int fd() const { return fd_; }
    void Write(const std::string& text) const {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
};

std::optional<std::string> Ask(const std::string& prompt, bool secret) {
    Terminal tty;
    if (!tty.Open())
        return ReadLineFrom(STDIN_FILENO); // no terminal: a piped answer
    tty.Write(prompt);
    termios saved{};
    const bool can_hide = secret && ::tcgetattr(tty.fd(), &saved) == 0;
    using Handler = void (*)(int);
    Handler old_int = SIG_DFL, old_term = SIG_DFL, old_hup = SIG_DFL;
    if (can_hide) {
        // The state to restore is stored before the handlers are installed, so a signal arriving
        // in between finds it.
        g_saved = saved;
        g_quiet_fd = tty.fd();
        old_int = std::signal(SIGINT, RestoreEchoAndDie);
        old_term = std::signal(SIGTERM, RestoreEchoAndDie);
        old_hup = std::signal(SIGHUP, RestoreEchoAndDie);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the Enter key, so the next output starts on a new line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty.fd(), TCSAFLUSH, &quiet);
    } else if (secret) {
        // Without a way to turn echo off, the password is not asked at all.
        tty.Write("\ncannot turn off the terminal's echo\n");
        return std::nullopt;
    }
    auto answer = ReadLineFrom(tty.fd());
    if (can_hide) {
        ::tcsetattr(tty.fd(), TCSAFLUSH, &saved);
        g_quiet_fd = -1;
        std::signal(SIGINT, old_int);
        std::signal(SIGTERM, old_term);
        std::signal(SIGHUP, old_hup);
    }
    return answer;
}

} // namespace

std::optional<std::string> AskLine(const std::string& prompt) {
    return Ask(prompt, false);
}

std::optional<std::string> AskSecret(const std::string& prompt) {
    return Ask(prompt, true);
}

} // namespace velq::cli
