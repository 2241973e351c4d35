/*
 * Signals become event-loop work through a Unix socket pair: the handler only writes one byte to
 * one end, and a notifier on the other end reads it and calls the stored callback in the loop.
 * Open must come before Catch, since the handler writes to a descriptor that stays -1 until Open
 * succeeds.
 */
#include "stop_signals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velq::cli {

namespace {

int g_signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

} // namespace

bool StopSignals::Open(std::function<void()> on_stop) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0)
        return false;
    on_stop_ = std::move(on_stop);
    notifier_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Each signal's byte is read off so the notifier does not fire again for the same signal.
        [[maybe_unused]] const ssize_t n = ::read(g_signal_pipe[0], &byte, 1);
        if (on_stop_)
            on_stop_();
    });
    return true;
}

void StopSignals::Catch() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

} // namespace velq::cli
