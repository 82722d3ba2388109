// SPDX-License-Identifier: GPL-3.0-or-later
#include "async/WorkQueue.h"

#include <system_error>

WorkQueue::WorkQueue(std::size_t threads) : m_wanted(threads == 0 ? 1 : threads) {
    m_threads.reserve(m_wanted);
}

WorkQueue::~WorkQueue() {
    // The jobs given are run rather than dropped: a dropped job would break its promise,
    // which allocates, and the queue may go because memory ran out. Each is bounded.
    close();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool WorkQueue::post(std::function<void()> job) {
    while (m_threads.size() < m_wanted && !m_noThread) {
        try {
            m_threads.emplace_back(&WorkQueue::loop, this);
        } catch (const std::system_error&) {
            // No thread left to the process: the jobs run when asked for, one after another.
            m_noThread = true;
        }
    }
    if (m_threads.empty())
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkQueue::close() {
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
}

void WorkQueue::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // A packaged task: whatever the job throws goes to its future.
        job();
        job = nullptr;
        lock.lock();
    }
}
