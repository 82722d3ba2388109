// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded by a test into the real program: writes a line to the file MORVANE_SYNC_LOG for
// every sync the program asks of the system and every name it removes, in order: "sync",
// "syncfs", "fsync INODE", "fdatasync INODE" (the inode number of the file synced: a file made
// without a name has no path to show), "unlink NAME". The
// calls themselves are made as asked. Without MORVANE_SYNC_LOG, nothing is written.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void note(const std::string& line) {
    const char* log = std::getenv("MORVANE_SYNC_LOG");
    if (!log)
        return;
    const int fd =
        int(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    // One write per line: lines of several threads do not mix.
    [[maybe_unused]] const ssize_t written = ::syscall(SYS_write, fd, text.data(), text.size());
    ::syscall(SYS_close, fd);
}

std::string inodeOf(int fd) {
    struct stat status {};
    return ::syscall(SYS_fstat, fd, &status) == 0 ? std::to_string(status.st_ino) : "?";
}

} // namespace

extern "C" void sync() {
    note("sync");
    ::syscall(SYS_sync);
}

extern "C" int syncfs(int fd) {
    note("syncfs");
    return int(::syscall(SYS_syncfs, fd));
}

extern "C" int fsync(int fd) {
    note("fsync " + inodeOf(fd));
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    note("fdatasync " + inodeOf(fd));
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int unlinkat(int folder, const char* name, int flags) {
    note(std::string("unlink ") + name);
    return int(::syscall(SYS_unlinkat, folder, name, flags));
}

extern "C" int unlink(const char* name) {
    note(std::string("unlink ") + name);
    return int(::syscall(SYS_unlinkat, AT_FDCWD, name, 0));
}
