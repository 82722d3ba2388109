// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeldRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Function-local statics are built on their first call, so a flock made while other code is being
// statically initialised still finds them ready.
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& changed() {
    static std::condition_variable c;
    return c;
}
// This is the handshake's state, used only under mutex(): arm() sets g_armed, the held flock turns
// it into g_held, and release() sets g_released.
bool g_armed = false;
bool g_held = false;
bool g_released = false;
// The thread that waited at the lock.
pid_t g_heldThread = 0;

// A failing fstat counts as not a folder, so such a lock goes straight to the kernel.
bool isFolder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

// Every flock of the test program comes here first (the program's own calls are bound to it
// when the test is linked); only a folder's lock, while armed, waits.
extern "C" int flock(int fd, int operation) {
    if (isFolder(fd)) {
        std::unique_lock lock(mutex());
        if (g_armed) {
            // Disarming before the wait lets only one lock per arm() be held; any other folder
            // lock passes.
            g_armed = false;
            g_held = true;
            g_heldThread = pid_t(::syscall(SYS_gettid));
            changed().notify_all();
            changed().wait(lock, [] { return g_released; });
            g_held = false;
        }
    }
    // The kernel is reached through syscall, because calling flock here would land in this
    // function again.
    return int(::syscall(SYS_flock, fd, operation));
}

namespace HeldRun {

void arm() {
    const std::lock_guard lock(mutex());
    g_armed = true;
    g_held = false;
    g_released = false;
    g_heldThread = 0;
}

bool waitUntilHeld(int ms) {
    std::unique_lock lock(mutex());
    return changed().wait_for(lock, std::chrono::milliseconds(ms), [] { return g_held; });
}

void release() {
    const std::lock_guard lock(mutex());
    g_armed = false;
    g_released = true;
    changed().notify_all();
}

bool waitUntilHeldThreadEnded(int ms) {
    pid_t thread = 0;
    {
        const std::lock_guard lock(mutex());
        thread = g_heldThread;
    }
    if (thread == 0)
        return false;
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The task entry under /proc disappears once the thread has exited.
    while (::access(task.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace HeldRun
