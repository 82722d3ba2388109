// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded by a test into the real program: holds the first opening of one file by a thread
// other than the window thread (a document being read, a zip being extracted) until the test
// lets it go on. With MORVANE_HOLD_AT_OPEN=FILE and MORVANE_HOLD_SIGNALS=BASE, the held
// thread creates BASE.held and waits until BASE.go exists. Without them, nothing changes.
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool sameFile(const char* a, const char* b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void holdIfAsked(const char* path) {
    static std::atomic<bool> held{false};
    const char* target = std::getenv("MORVANE_HOLD_AT_OPEN");
    const char* signals = std::getenv("MORVANE_HOLD_SIGNALS");
    if (!target || !signals || !path || ::syscall(SYS_gettid) == ::getpid() ||
        !sameFile(path, target) || held.exchange(true))
        return;
    const std::string base(signals);
    const int marker = int(::syscall(SYS_openat, AT_FDCWD, (base + ".held").c_str(),
                                     O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (marker >= 0)
        ::close(marker);
    while (::access((base + ".go").c_str(), F_OK) != 0)
        ::usleep(1000);
}

int openAt(const char* path, int flags, va_list modes) {
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(modes, int)) : 0;
    holdIfAsked(path);
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list modes;
    va_start(modes, flags);
    const int fd = openAt(path, flags, modes);
    va_end(modes);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list modes;
    va_start(modes, flags);
    const int fd = openAt(path, flags, modes);
    va_end(modes);
    return fd;
}
