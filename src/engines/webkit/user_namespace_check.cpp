#include "engines/webkit/user_namespace_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallygrove::shell {
namespace {

// What the child reports through its pipe: the step that failed and its errno.
struct ChildReport {
    int step { 0 };
    int error { 0 };
};

enum Step { MakeNamespaces = 1, Mount = 2 };

// Runs in the forked child of a threaded process: system calls only.
[[noreturn]] void try_in_child(int report_fd)
{
    ChildReport report;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        report = { MakeNamespaces, errno };
    // Some policies let the namespace be made but withhold its privileges;
    // the sandbox's first mount is where that shows.
    else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        report = { Mount, errno };
    ssize_t written = write(report_fd, &report, sizeof report);
    _exit(written == sizeof report ? 0 : 1);
}

std::string describe(ChildReport const& report)
{
    std::string what = report.step == MakeNamespaces
        ? "this system does not let the program create user namespaces"
        : "this system lets the program create user namespaces but not use them";
    return what + " (" + std::strerror(report.error) + ")";
}

}

std::optional<std::string> user_namespace_refusal()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        try_in_child(fds[1]);
    }
    close(fds[1]);
    ChildReport report;
    bool reported = false;
    if (child > 0) {
        ssize_t got;
        do
            got = read(fds[0], &report, sizeof report);
        while (got < 0 && errno == EINTR);
        reported = got == sizeof report;
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }
    close(fds[0]);
    // A check that could not run says nothing about the sandbox.
    if (!reported || report.step == 0)
        return std::nullopt;
    return describe(report);
}

std::optional<EngineFault> sandbox_denied_fault()
{
    auto refusal = user_namespace_refusal();
    if (!refusal)
        return std::nullopt;
    return EngineFault { EngineFaultKind::SandboxDenied, "the browser engine's sandbox cannot start: " + *refusal };
}

}
