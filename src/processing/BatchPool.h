// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A few threads that run the work given to them in the order given, for as long as the pool
// lives (one split), so that what a thread sets up once (a parser, its memory) serves every
// batch. Each piece of work hands its result, or its exception, through a future. Where no
// thread can be started, the work runs when its result is asked for. The pool is used from
// one thread.
template <class Result> class BatchPool {
public:
    // Up to `threads` threads, started with the first work.
    explicit BatchPool(std::size_t threads) : m_wanted(threads) { m_threads.reserve(threads); }
    // Work not started yet is dropped (its futures report a broken promise); work under way
    // is waited for.
    ~BatchPool() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;

    // Runs `work` on a thread of the pool after the work given before.
    template <class Work> std::future<Result> submit(Work work) {
        while (m_threads.size() < m_wanted && !m_noThread) {
            try {
                m_threads.emplace_back(&BatchPool::loop, this);
            } catch (const std::system_error&) {
                m_noThread = true;
            }
        }
        if (m_threads.empty())
            return std::async(std::launch::deferred, std::move(work));
        std::packaged_task<Result()> task(std::move(work));
        std::future<Result> result = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_wake.notify_one();
        return result;
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            std::packaged_task<Result()> task = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            // Whatever the work throws goes to its future.
            task();
            lock.lock();
        }
    }

    const std::size_t m_wanted;
    bool m_noThread = false;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<Result()>> m_queue;
    bool m_stopping = false;
};
