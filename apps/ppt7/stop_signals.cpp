// StopSignals: the handler notes the signal and writes a byte to a pipe.
#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace ppt7::cli {

namespace {

// Turns the first stop signal into a stored number and a byte in a pipe, so that a poll loop can
// wake and wind down. The handler and the static methods share the variables below, hence one
// object at a time. Once its cleanup is done, the caller uses EndAsReceived to end by that signal.
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> gPrevious{};
std::atomic<int> gReceived{0};
int gPipe[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes it");

extern "C" void NoteStop(int signal) {
    int none = 0;
    // Succeeds only from 0: after SIGINT, a SIGTERM leaves SIGINT stored and ends the process.
    if (!gReceived.compare_exchange_strong(none, signal)) {
        // Asked again while stopping: end now, as the signal would have.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    char byte = 1;
    if (gPipe[1] >= 0) (void)!write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
    gReceived = 0;
    if (pipe(gPipe) == 0) {
        for (int end : gPipe) {
            fcntl(end, F_SETFD, FD_CLOEXEC);
            // A full pipe must not block the handler.
            fcntl(end, F_SETFL, O_NONBLOCK);
        }
    } else {
        gPipe[0] = gPipe[1] = -1;
    }
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        struct sigaction handler {};
        handler.sa_handler = NoteStop;
        sigemptyset(&handler.sa_mask);
        sigaction(kStopSignals[i], nullptr, &gPrevious[i]);
        if (gPrevious[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &handler, nullptr);
    }
}

StopSignals::~StopSignals() {
    // Restored before the pipe closes, so NoteStop cannot write to a closed descriptor.
    for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    for (int& end : gPipe) {
        if (end >= 0) close(end);
        end = -1;
    }
}

int StopSignals::received() { return gReceived.load(); }

int StopSignals::fd() { return gPipe[0]; }

void StopSignals::EndAsReceived() {
    const int signal = gReceived.load();
    if (signal == 0) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // A blocked signal would stay pending instead of ending the process.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

}  // namespace ppt7::cli
