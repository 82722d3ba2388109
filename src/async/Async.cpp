// SPDX-License-Identifier: GPL-3.0-or-later
#include "async/Async.h"

#include <QThread>
#include <algorithm>

Async::Async(QObject* parent) : QObject(parent) {}

Async::~Async() {
    abandonAll();
    joinAll();
}

void Async::launch(QObject* context, std::function<void(Task&)> work,
                   std::function<void()> finish) {
    m_jobs.push_back(std::make_unique<Job>(context, std::move(finish)));
    Job* job = m_jobs.back().get();
    // The helper is the context, never the job: a call queued for a job that has gone since
    // finds it missing from the list below and does nothing.
    connect(
        job, &Job::pending, this, [this, job] { pending(job); }, Qt::QueuedConnection);
    job->run(std::move(work));
}

void Async::pending(Job* job) {
    const auto at = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    if (at == m_jobs.end() || !job->deliver())
        return;
    // Out of the list before the result is handed over: what `done` starts is new work.
    std::unique_ptr<Job> owned = std::move(*at);
    m_jobs.erase(at);
    owned->finish();
}

void Async::abandonAll() {
    for (const std::unique_ptr<Job>& job : m_jobs)
        job->abandon();
}

void Async::joinAll() {
    // A job joins its thread as it goes; what was still on its way goes with it.
    m_jobs.clear();
}

Async::Job::Job(QObject* context, std::function<void()> finish)
    : m_context(context), m_finish(std::move(finish)) {}

Async::Job::~Job() {
    // A worker waiting for an answer is released, so that its thread can be joined.
    abandon();
    m_thread.reset();
}

void Async::Job::run(std::function<void(Task&)> work) {
    // The work's data was made before it entered the queue, whose mutex orders it before the
    // worker reads it. An exception escaping the work ends the program, as one escaping any
    // thread would: the work catches what it can answer.
    std::future<void> inline_ = m_thread->submit([this, work = std::move(work)]() noexcept {
        work(*this);
        markEnded();
    });
    // The thread ends with the work, before the window thread learns of the end or later.
    m_thread->close();
    if (!m_thread->hasThreads())
        inline_.get();
}

bool Async::Job::enqueue(Call call) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_abandoned)
            return false;
        wake = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    // A signal without arguments: what it hands over goes through the queue above, never
    // through Qt's own locks, which ThreadSanitizer does not see.
    if (wake)
        emit pending();
    return true;
}

void Async::Job::post(std::function<void()> call) {
    enqueue({std::move(call), nullptr});
}

void Async::Job::postAndWait(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        // The work runs on the window thread itself (no thread could be had): what it posted
        // before goes first, then the call, here.
        deliver();
        if (m_context && !m_abandoned)
            call();
        return;
    }
    auto done = std::make_shared<bool>(false);
    if (!enqueue({std::move(call), done}))
        return;
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [&] { return *done; });
}

void Async::Job::markEnded() {
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        // The window thread has been woken for what is queued and will see the end with it.
        if (!m_calls.empty())
            return;
    }
    emit pending();
}

void Async::Job::abandon() {
    m_stop = true;
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        for (Call& call : m_calls)
            if (call.done)
                *call.done = true;
        m_calls.clear();
    }
    m_answered.notify_all();
}

bool Async::Job::deliver() {
    std::deque<Call> calls;
    bool ended = false;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
        ended = m_ended;
    }
    for (Call& call : calls) {
        if (m_context && !m_abandoned)
            call.run();
        if (call.done) {
            {
                const std::lock_guard lock(m_mutex);
                *call.done = true;
            }
            m_answered.notify_all();
        }
    }
    return ended;
}

void Async::Job::finish() {
    m_thread.reset();
    if (m_context && !m_abandoned)
        m_finish();
}
