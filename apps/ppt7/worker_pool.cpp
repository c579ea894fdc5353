// WorkerPool: worker processes started with posix_spawn, a socket each, and
// one poll loop that hands out requests, reads answers and enforces the time
// limit; the worker's side of the socket.
#include "worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "stop_signals.h"

extern char** environ;

namespace ppt7::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Takes the first line out of `buffer`, reading from `fd` until it holds
// one; false at the end of the input.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
    for (;;) {
        size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return true;
        }
        char chunk[65536];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace

struct WorkerPool::Worker {
    pid_t pid = 0;  // 0: not running
    int fd = -1;
    std::string buffer;  // what came of the answer so far
    std::optional<size_t> job;
    Clock::time_point started;
};

WorkerPool::WorkerPool(std::vector<std::string> arguments, size_t workers, Clock::duration limit)
    : arguments_(std::move(arguments)), workers_(workers), limit_(limit) {}

WorkerPool::~WorkerPool() {
    // Idle workers end at the end of their requests, busy ones (after an
    // error) are killed; all of them at once, then each is reaped.
    for (Worker& worker : workers_) {
        if (worker.pid == 0) continue;
        if (worker.job) kill(worker.pid, SIGKILL);
        close(worker.fd);
        worker.fd = -1;
    }
    for (Worker& worker : workers_)
        if (worker.pid > 0) Stop(worker, false);
}

bool WorkerPool::Start(Worker& worker) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // A process group of its own: a ^C on the terminal reaches the pool,
    // which ends its workers, not the workers in the middle of a job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, standard;
    sigemptyset(&none);
    sigemptyset(&standard);
    for (int signal : kEndingSignals) sigaddset(&standard, signal);
    sigaddset(&standard, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (std::string& argument : arguments_) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    worker = Worker{};
    worker.pid = pid;
    worker.fd = ends[0];
    return true;
}

int WorkerPool::Stop(Worker& worker, bool kill) {
    if (kill) ::kill(worker.pid, SIGKILL);
    if (worker.fd >= 0) close(worker.fd);  // an idle worker ends at the end of its requests
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {}
    worker = Worker{};
    return status;
}

void WorkerPool::Run(const std::vector<std::string>& requests,
                     const std::function<void(size_t, const WorkerEnd&)>& done) {
    size_t next = 0;
    for (;;) {
        if (StopSignals::received() != 0) {
            for (Worker& worker : workers_) {
                if (!worker.job) continue;
                const size_t job = *worker.job;
                WorkerEnd end;
                end.kind = WorkerEnd::Interrupted;
                end.took = Clock::now() - worker.started;
                Stop(worker, true);
                done(job, end);
            }
            return;
        }
        bool anyRunning = false;
        for (Worker& worker : workers_) {
            if (next < requests.size() && worker.pid == 0) Start(worker);
            anyRunning |= worker.pid != 0;
            if (next >= requests.size() || worker.pid == 0 || worker.job) continue;
            // A worker that died after its last job is replaced before it
            // is given one; a fresh one that cannot take it fails the job
            // (the poll below sees how it ended).
            if (!SendAll(worker.fd, requests[next] + "\n")) {
                Stop(worker, true);
                if (!Start(worker)) continue;
                SendAll(worker.fd, requests[next] + "\n");
            }
            worker.job = next++;
            worker.started = Clock::now();
        }
        if (!anyRunning && next < requests.size())
            throw std::system_error(errno, std::generic_category(), "cannot start a worker process");

        std::vector<pollfd> polled;
        std::vector<Worker*> busy;
        std::optional<Clock::time_point> firstDeadline;
        for (Worker& worker : workers_) {
            if (!worker.job) continue;
            polled.push_back(pollfd{worker.fd, POLLIN, 0});
            busy.push_back(&worker);
            if (limit_.count() > 0 && (!firstDeadline || worker.started + limit_ < *firstDeadline))
                firstDeadline = worker.started + limit_;
        }
        if (busy.empty()) {
            if (next >= requests.size()) return;
            continue;  // no worker took one: start them again
        }
        if (StopSignals::fd() >= 0) polled.push_back(pollfd{StopSignals::fd(), POLLIN, 0});
        int wait = -1;
        if (firstDeadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*firstDeadline - Clock::now()).count();
            wait = static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
        }
        if (poll(polled.data(), polled.size(), wait) < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot wait for the worker processes");

        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < busy.size(); ++i) {
            Worker& worker = *busy[i];
            const size_t job = *worker.job;
            WorkerEnd end;
            end.took = now - worker.started;
            if (polled[i].revents != 0) {
                char chunk[65536];
                ssize_t n = read(worker.fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    worker.buffer.append(chunk, static_cast<size_t>(n));
                    size_t newline = worker.buffer.find('\n');
                    if (newline == std::string::npos) continue;
                    end.answer = worker.buffer.substr(0, newline);
                    worker.buffer.clear();
                    worker.job.reset();
                    done(job, end);
                    continue;
                }
                // The socket closed in the middle of a job: the worker died.
                end.kind = WorkerEnd::Crashed;
                end.how = HowItEnded(Stop(worker, false));
                done(job, end);
            } else if (limit_.count() > 0 && now >= worker.started + limit_) {
                Stop(worker, true);
                end.kind = WorkerEnd::TimedOut;
                done(job, end);
            }
        }
    }
}

namespace {
int gAnswers = -1;
std::string gRequests;  // what came of the next request so far
}  // namespace

bool JoinPool(pid_t pool) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != pool) return false;  // it ended before the line above
    gAnswers = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    return gAnswers >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
}

bool ReadRequest(std::string& line) { return ReadLine(STDIN_FILENO, gRequests, line); }

bool WriteAnswer(const std::string& line) { return SendAll(gAnswers, line + "\n"); }

}  // namespace ppt7::cli
