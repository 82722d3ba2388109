// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The program's threads: a few of them that run the jobs given to them in the order given,
// for as long as the queue lives, and are joined when it goes. Every thread of the program is
// one of these, so that each is owned by something that waits for it, and the hand-over of a
// job and of its result goes through a standard mutex, which ThreadSanitizer sees (the locks
// inside Qt's library it does not). Where no thread can be started, a job runs when its
// result is asked for. Used from one thread at a time.
class WorkQueue {
public:
    // Up to `threads` threads, started with the first job.
    explicit WorkQueue(std::size_t threads = 1);
    // Waits until every job given has run, and joins every thread.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Runs `job` on a thread of the queue after the jobs given before; its result, or what it
    // threw, comes through the future.
    template <class Job> auto submit(Job job) -> std::future<decltype(job())> {
        using Result = decltype(job());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        if (!post([task] { (*task)(); }))
            return std::async(std::launch::deferred, [task, future = std::move(result)]() mutable {
                (*task)();
                return future.get();
            });
        return result;
    }

    // Whether the queue could start a thread; false once it was refused one.
    bool hasThreads() const { return !m_threads.empty(); }

    // No more jobs will come: each thread ends as soon as no job is left for it, rather
    // than when the queue goes.
    void close();

private:
    // Queues `job`; false when there is no thread to run it.
    bool post(std::function<void()> job);
    void loop();

    const std::size_t m_wanted;
    bool m_noThread = false;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_closed = false;
};
