// WorkerPool: jobs run in worker processes of their own (POSIX), so that a
// job that crashes or hangs costs that job only, and jobs that share no
// memory really run at once.
//
// Each worker is this program started again with the arguments it is given
// (its standard input and output a socket to the pool); it reads one request
// a line and answers each with one line. The pool hands every request to an
// idle worker, waits for the answers, and tells each job's end: its answer,
// or that its worker died (a crash) or ran past the time limit (then it is
// killed). A dead or killed worker is replaced while requests remain.
// When the process is asked to stop (StopSignals: SIGINT, SIGTERM, SIGHUP)
// the pool kills its busy workers, tells their jobs' end as Interrupted and
// returns, the jobs not handed out left untold; a worker ends itself when
// the pool's process ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ppt7::cli {

struct WorkerEnd {
    enum Kind { Answered, Crashed, TimedOut, Interrupted } kind = Answered;
    std::string answer;  // Answered: the worker's line, without its newline
    std::string how;     // Crashed: how the worker ended ("killed by signal 6 (Aborted)")
    std::chrono::steady_clock::duration took{};
};

class WorkerPool {
public:
    // `arguments` start the worker (argv[0] is the program, run from
    // /proc/self/exe); `limit` > 0 kills a worker whose job takes longer.
    WorkerPool(std::vector<std::string> arguments, size_t workers, std::chrono::steady_clock::duration limit);
    ~WorkerPool();  // kills and reaps the workers that are left
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs requests[i] (each one line, without a newline) on the workers
    // and calls `done(i, end)` as each ends, in the order they end; returns
    // when all have ended, or early when a stop signal came (see above).
    // Throws std::system_error when no worker can be started.
    void Run(const std::vector<std::string>& requests, const std::function<void(size_t, const WorkerEnd&)>& done);

private:
    struct Worker;
    bool Start(Worker& worker);
    int Stop(Worker& worker, bool kill);  // the worker's wait status

    std::vector<std::string> arguments_;
    std::vector<Worker> workers_;
    std::chrono::steady_clock::duration limit_;
};

// The worker's side. JoinPool takes the socket to the pool (standard input
// and output; standard output is then standard error, so that nothing else
// writes into the answers) and has this process killed when the process
// `pool` ends; false when it has ended already. ReadRequest gives the next
// request (false at the end of them); WriteAnswer sends one answer (false
// when the pool is gone).
bool JoinPool(pid_t pool);
bool ReadRequest(std::string& line);
bool WriteAnswer(const std::string& line);

}  // namespace ppt7::cli
