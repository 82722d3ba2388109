// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded by a test into the real program: holds the program's first lock on a folder (a
// run taking its project folder, before it writes anything) until the test lets it go on.
// With MORVANE_HOLD_AT_LOCK=PATH, the held program creates PATH.held and waits until PATH.go
// exists. Without it, nothing changes.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int flock(int fd, int operation) {
    static std::atomic<bool> held{false};
    struct stat status {};
    const char* path = std::getenv("MORVANE_HOLD_AT_LOCK");
    if (path && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && !held.exchange(true)) {
        const std::string base(path);
        const int marker = ::open((base + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0)
            ::close(marker);
        while (::access((base + ".go").c_str(), F_OK) != 0)
            ::usleep(1000);
    }
    return int(::syscall(SYS_flock, fd, operation));
}
