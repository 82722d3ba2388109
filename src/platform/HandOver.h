// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Marks where data passes from one thread to another through Qt: a task given to the thread
// pool, a call posted to the window thread, a result taken back. Qt as Debian ships it is not
// built with ThreadSanitizer, so the locks inside its library that order such a hand-over are
// invisible to the sanitizer; these marks tell it. Without the sanitizer they are nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace HandOver {

// On the giving thread, before the hand-over: what it wrote so far belongs to the taker.
inline void give([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

// On the taking thread, once the hand-over has arrived.
inline void take([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace HandOver
