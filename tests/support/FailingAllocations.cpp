// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program by the fault tests (LD_PRELOAD), never linked into it: from the
// Nth allocation on (MORVANE_FAIL_ALLOCATIONS_FROM=N, counting from 0) every allocation fails,
// as when the address space has run out; MORVANE_COUNT_ALLOCATIONS=1 prints how many there
// were at exit. A call of std::terminate prints its stack, so that the place an exception
// escaped from is named.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <unistd.h>

extern "C" {
// glibc's own allocator, under the names it exports for exactly this.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// -1 until the environment is read: nothing fails before.
long g_failFrom = -1;
std::atomic<long> g_count{0};

bool fails() {
    const long n = g_count.fetch_add(1, std::memory_order_relaxed);
    return g_failFrom >= 0 && n >= g_failFrom;
}

void onTerminate() {
    static const char kLead[] = "terminate called; its stack:\n";
    ssize_t ignored = ::write(STDERR_FILENO, kLead, sizeof kLead - 1);
    (void)ignored;
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::abort();
}

__attribute__((constructor)) void start() {
    // backtrace() allocates on its first call: once now, while it still can.
    void* frames[4];
    backtrace(frames, 4);
    std::set_terminate(onTerminate);
    if (const char* from = std::getenv("MORVANE_FAIL_ALLOCATIONS_FROM"))
        g_failFrom = std::atol(from);
}

__attribute__((destructor)) void stop() {
    const char* count = std::getenv("MORVANE_COUNT_ALLOCATIONS");
    if (count && *count == '1')
        std::fprintf(stderr, "allocations: %ld\n", g_count.load());
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    if (fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (fails())
        return ENOMEM;
    void* made = __libc_memalign(alignment, size);
    if (!made)
        return ENOMEM;
    *block = made;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    if (fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

} // extern "C"
