#pragma once
// Running a built program from a test: its exit status, standard output and
// standard error, and a run interrupted by a signal while it writes a file.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace subprocess_test {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;  // the exit status; 128 + n when ended by signal n
    std::string out, err;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// A started program whose standard output and error go to files outside
// its working directory.
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& cwd) {
        static int serial = 0;
        const fs::path base = fs::temp_directory_path() /
                              ("subprocess_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        out_ = base.string() + ".out";
        err_ = base.string() + ".err";
        std::vector<std::string> args = argv;
        std::vector<char*> p;
        for (auto& a : args) p.push_back(a.data());
        p.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&pid_, p[0], &actions, nullptr, p.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(out_, ec);
        fs::remove(err_, ec);
    }

    pid_t pid() const { return pid_; }
    // True while the program runs (it is reaped once it has ended).
    bool running() {
        if (pid_ <= 0 || done_) return false;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            done_ = true;
            status_ = status_of(st);
        }
        return !done_;
    }
    // Stops the program; false when it had ended instead.
    bool stop() {
        if (!running()) return false;
        ::kill(pid_, SIGSTOP);
        int st = 0;
        if (::waitpid(pid_, &st, WUNTRACED) != pid_) return false;
        if (WIFSTOPPED(st)) return true;
        done_ = true;
        status_ = status_of(st);
        return false;
    }
    Ran wait() {
        Ran r;
        if (pid_ > 0 && !done_) {
            int st = 0;
            if (::waitpid(pid_, &st, 0) == pid_) status_ = status_of(st);
            done_ = true;
        }
        pid_ = -1;
        r.status = status_;
        r.out = slurp(out_);
        r.err = slurp(err_);
        return r;
    }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
    fs::path out_, err_;
};

// A fresh working directory per test, named after it and removed with all
// it holds afterwards (made writable again first).
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string(info->test_suite_name()) + "_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// Makes a device node at path where the test may (as root), else a FIFO:
// either is a file that a rename would replace. Gives the words with which
// an output there is refused, or nothing when neither could be made.
inline std::string special_file(const fs::path& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return "is a character device, not a regular file";
    if (::mkfifo(path.c_str(), 0600) == 0) return "is a FIFO, not a regular file";
    return "";
}

// Runs a program to its end.
inline Ran run(const std::vector<std::string>& argv, const fs::path& cwd) { return Child(argv, cwd).wait(); }

// Whether the programs of this build run under AddressSanitizer, which
// reserves terabytes of address space at start, so that an address-space
// limit stops it before the program runs; and under ThreadSanitizer, which
// does the same and lets no allocation fail.
#if defined(__SANITIZE_ADDRESS__)
#define SUBPROCESS_TEST_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define SUBPROCESS_TEST_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUBPROCESS_TEST_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define SUBPROCESS_TEST_TSAN 1
#endif
#endif
#ifdef SUBPROCESS_TEST_ASAN
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#ifdef SUBPROCESS_TEST_TSAN
inline constexpr bool kThreadSanitized = true;
#else
inline constexpr bool kThreadSanitized = false;
#endif

// The sanitizer's own lines in its log files `<base>.<pid>`, which are
// removed: all but its warnings of allocations it let fail.
inline std::string sanitizer_report(const std::string& base) {
    std::string report;
    std::error_code ec;
    const fs::path dir = fs::path(base).parent_path();
    const std::string prefix = fs::path(base).filename().string() + ".";
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().starts_with(prefix)) logs.push_back(e.path());
    for (const auto& log : logs) {
        std::istringstream lines(slurp(log));
        for (std::string line; std::getline(lines, line);)
            if (line.find("WARNING: AddressSanitizer failed to allocate") == std::string::npos) report += line + "\n";
        fs::remove(log, ec);
    }
    return report;
}

// Runs a program to its end as on a machine short of memory: with its
// address space limited to `bytes` (RLIMIT_AS). Under AddressSanitizer no
// such limit can hold, so the sanitizer is told instead to let every
// allocation of more than `sanitized_bytes` fail (the program's operator
// new then throws std::bad_alloc, as it does in a Release build); what the
// sanitizer reports besides goes to a log, whose lines are added to the
// standard error of the result. Not for ThreadSanitizer.
inline Ran run_with_memory_limit(const std::vector<std::string>& argv, const fs::path& cwd, std::uint64_t bytes,
                                 std::uint64_t sanitized_bytes) {
    static int serial = 0;
    const fs::path base =
        fs::temp_directory_path() / ("subprocess_limited_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    const std::string out = base.string() + ".out", err = base.string() + ".err", log = base.string() + ".asan";
    std::vector<std::string> args = argv;
    std::vector<char*> p;
    for (auto& a : args) p.push_back(a.data());
    p.push_back(nullptr);
    // The environment is made before the fork: the child only calls what
    // is safe after it.
    std::vector<std::string> env;
    const char* inherited = std::getenv("ASAN_OPTIONS");
    for (char** e = environ; *e; ++e)
        if (!kAddressSanitized || !std::string_view(*e).starts_with("ASAN_OPTIONS=")) env.emplace_back(*e);
    if (kAddressSanitized)
        env.push_back("ASAN_OPTIONS=" + std::string(inherited ? inherited : "") +
                      ":allocator_may_return_null=1:max_allocation_size_mb=" +
                      std::to_string(std::max<std::uint64_t>(1, sanitized_bytes >> 20)) + ":log_path=" + log);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Ran r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(cwd.c_str()) != 0 ||
            (!kAddressSanitized && ::setrlimit(RLIMIT_AS, &limit) != 0))
            ::_exit(127);
        ::execve(p[0], p.data(), envp.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int st = 0;
        if (::waitpid(pid, &st, 0) == pid) r.status = status_of(st);
    }
    r.out = slurp(out);
    r.err = slurp(err);
    if (kAddressSanitized) r.err += sanitizer_report(log);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return r;
}

struct Interrupted {
    Ran ran;
    bool caught_writing = false;  // the signal was sent while `watched` existed
};

// The partial files beside `target` (named "<target>.<random>.partial"),
// sorted.
inline std::vector<fs::path> partials_of(const fs::path& target) {
    std::vector<fs::path> out;
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = target.filename().string() + ".";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > prefix.size() + 8 && name.starts_with(prefix) && name.ends_with(".partial")) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs a program and, as soon as `present` holds (a file it writes exists),
// stops it, checks that `present` still holds (so the program had not
// finished with the file), and sends `signal`. When the program ends before
// that, caught_writing stays false. `dir` is the directory watched for new
// files. (A condition true from the start makes the signal come at once.)
inline Interrupted run_and_signal_when(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& dir,
                                       const std::function<bool()>& present, int signal) {
    Interrupted result;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0) ::inotify_add_watch(watch, dir.c_str(), IN_CREATE);
    Child child(argv, cwd);
    while (child.running()) {
        if (!present()) {
            if (watch >= 0) {
                // Wakes when something is created in the directory, or
                // after a moment to notice the program's end.
                struct pollfd fd = {watch, POLLIN, 0};
                if (::poll(&fd, 1, 5) > 0) {
                    char buf[4096];
                    (void)::read(watch, buf, sizeof buf);
                }
            }
            continue;
        }
        if (!child.stop()) break;  // it ended meanwhile
        result.caught_writing = present();
        if (result.caught_writing) ::kill(child.pid(), signal);
        ::kill(child.pid(), SIGCONT);
        break;
    }
    if (watch >= 0) ::close(watch);
    result.ran = child.wait();
    return result;
}

// The same while the file `watched` exists.
inline Interrupted run_and_signal_while(const std::vector<std::string>& argv, const fs::path& cwd,
                                        const fs::path& watched, int signal) {
    struct stat st;
    return run_and_signal_when(argv, cwd, watched.parent_path(), [&] { return ::lstat(watched.c_str(), &st) == 0; },
                               signal);
}

// The same while a partial file of `target` exists.
inline Interrupted run_and_signal_while_writing(const std::vector<std::string>& argv, const fs::path& cwd,
                                                const fs::path& target, int signal) {
    return run_and_signal_when(argv, cwd, target.parent_path(), [&] { return !partials_of(target).empty(); }, signal);
}

// Runs a program and cuts `input` down to `keep` bytes while the program
// reads it: as soon as the program has read from the file (so its read is
// under way) it is stopped, the file cut, and the program continued. A
// program that maps the file instead gives no such sign: the cut then comes
// about `after_open_ms` after it opened the file, while it reads the
// mapping.
inline Ran run_and_truncate_while_read(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& input,
                                       std::uint64_t keep, int after_open_ms = 2) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0) ::inotify_add_watch(watch, input.c_str(), IN_OPEN | IN_ACCESS);
    Child child(argv, cwd);
    int since_open = -1;  // about the milliseconds since the program opened the file
    while (watch >= 0 && child.running()) {
        struct pollfd fd = {watch, POLLIN, 0};
        bool read_from = false;
        if (::poll(&fd, 1, 1) > 0) {
            alignas(struct inotify_event) char buf[4096];
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
                read_from = read_from || (e->mask & IN_ACCESS) != 0;
                if ((e->mask & IN_OPEN) != 0 && since_open < 0) since_open = 0;
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
        } else if (since_open >= 0) {
            ++since_open;
        }
        if (!read_from && (since_open < 0 || since_open < after_open_ms)) continue;
        const bool stopped = child.stop();
        (void)::truncate(input.c_str(), static_cast<off_t>(keep));
        if (stopped) ::kill(child.pid(), SIGCONT);
        break;
    }
    if (watch >= 0) ::close(watch);
    return child.wait();
}

// What a run whose input was cut may end in: a conversion of what it read
// (status 0, the output there), or status 1 with one line on standard error
// and no output, not even a partial one. Never a signal.
inline ::testing::AssertionResult ended_cleanly(const Ran& r, const fs::path& output) {
    struct stat st;
    const bool written = ::lstat(output.c_str(), &st) == 0;
    if (r.status == 0 && written) return ::testing::AssertionSuccess();
    const bool one_line = !r.err.empty() && r.err.find('\n') == r.err.size() - 1;
    if (r.status == 1 && one_line && !written && partials_of(output).empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << r.status << (written ? ", output written" : ", no output")
                                         << ", standard error: " << r.err;
}

}  // namespace subprocess_test
