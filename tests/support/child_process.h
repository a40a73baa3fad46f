#pragma once
#include <QString>
#include <functional>
#include <initializer_list>

namespace testsupport {

struct ChildOutcome {
    bool completed = false;   // fn returned
    QString error;   // what it threw
};

// Runs fn in a forked child whose files cannot grow past limitBytes (RLIMIT_FSIZE), with
// SIGXFSZ ignored so that a write past the limit fails with "File too large", as a full
// disk fails it. The limit binds root as well.
ChildOutcome runWithFileSizeLimit(long long limitBytes, const std::function<void()>& fn);

// Runs fn in a forked child where the kernel answers every call of `calls` (system call
// numbers, SYS_fsync) with `error`, as a failing disk answers: a seccomp filter.
ChildOutcome runWithFailingCalls(std::initializer_list<long> calls, int error, const std::function<void()>& fn);

// Runs fn in a forked child that is killed when it takes more than `seconds` (a read that
// waits for ever); the outcome's error then says so.
ChildOutcome runWithin(int seconds, const std::function<void()>& fn);

// Lowers this process's own file-size limit while it lives (SIGXFSZ ignored), for a test that
// drives a window; the old limit and signal handling come back at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long limitBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long oldSoft_;
    void (*oldHandler_)(int);
};

// Permissions do not bind root. As root this runs the current test once more in this test
// program as user "nobody" (setpriv) and reports a failure there as a failure here; it
// returns true and the caller returns. As any other user it returns false: run the test.
bool rerunAsUnprivilegedUser();

}   // namespace testsupport
