// StopSignals: SIGINT, SIGTERM and SIGHUP turned into a request to stop, so
// that a long command (batch) can end its work, clean up and write what it
// finished before it ends as the signal would have ended it.
//
// While one is alive, the first of those signals is noted (received()) and
// wakes whoever polls fd(); the process goes on (a second one ends it at
// once). EndAsReceived() then ends the process by that signal, its usual
// action restored. Signals ignored
// when it is made (nohup) stay ignored. One at a time in a process (POSIX).
#pragma once

namespace ppt7::cli {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();  // the previous actions back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received so far, 0 when none.
    static int received();
    // Readable once a signal is received (for poll); -1 when there is no
    // StopSignals alive.
    static int fd();
    // Ends the process by the signal received (returns when none was).
    void EndAsReceived();
};

}  // namespace ppt7::cli
