// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

// Long work off the window thread: a load, the opening of a zip, a run. Each piece of work
// runs on a thread of its own; what it reports on its way and its result reach the window
// thread in the order they were made, through a queue under a standard mutex (visible to
// ThreadSanitizer) and a queued signal that carries nothing. The helper owns every thread it
// starts and joins them all before it goes; work abandoned on the way (the program quits
// while a document loads) is told to stop, and its result is dropped.
class Async : public QObject {
    Q_OBJECT
public:
    explicit Async(QObject* parent = nullptr);
    // Abandons what is under way and joins every thread.
    ~Async() override;

    // What a piece of work sees of the helper while it runs, on its own thread.
    class Task {
    public:
        virtual ~Task() = default;
        // True once nobody wants the work's result any more: it may stop early.
        virtual bool stopRequested() const = 0;
        // Runs `call` on the window thread, after what was posted before, unless the work's
        // context is gone or the work was abandoned by then.
        virtual void post(std::function<void()> call) = 0;
        // Like post, and waits until the call has run there or been dropped.
        virtual void postAndWait(std::function<void()> call) = 0;
    };

    // Runs `work` on a new thread. Its result goes to `done` on the window thread, after
    // everything the work posted, unless `context` is gone or the work was abandoned.
    template <class Result>
    void start(QObject* context, std::function<Result(Task&)> work,
               std::function<void(Result)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        launch(
            context, [work = std::move(work), result](Task& task) { *result = work(task); },
            [result, done = std::move(done)] { done(std::move(**result)); });
    }

    // Whether any work is under way.
    bool busy() const { return !m_jobs.empty(); }
    // Tells every piece of work under way to stop and drops what it would still deliver.
    void abandonAll();
    // Waits until every thread started has ended; nothing more is delivered.
    void joinAll();

private:
    class Job;
    // The untyped start: `work` runs on the new thread, `finish` on the window thread.
    void launch(QObject* context, std::function<void(Task&)> work, std::function<void()> finish);
    // On the window thread: `job` has posted something, or ended.
    void pending(Job* job);

    std::list<std::unique_ptr<Job>> m_jobs;
};

// One piece of work: its thread, and the queue of calls on their way to the window thread.
class Async::Job : public QObject, public Async::Task {
    Q_OBJECT
public:
    Job(QObject* context, std::function<void()> finish);
    ~Job() override;

    bool stopRequested() const override { return m_stop.load(); }
    void post(std::function<void()> call) override;
    void postAndWait(std::function<void()> call) override;

    // On the window thread: runs `work` on the job's thread; where no thread can be had,
    // here and now.
    void run(std::function<void(Task&)> work);
    // On the window thread: stop, and drop what would still be delivered.
    void abandon();
    // On the window thread: runs what was posted; true once the work has ended.
    bool deliver();
    // On the window thread, once deliver() said the work ended: joins the thread and hands
    // the result over, unless the work was abandoned or its context is gone.
    void finish();

signals:
    // Something was queued for the window thread while the queue was empty.
    void pending();

private:
    struct Call {
        std::function<void()> run;
        // Set when the call has run or was dropped; null for calls nobody waits for.
        std::shared_ptr<bool> done;
    };
    // Queues `call`; false once abandoned.
    bool enqueue(Call call);

    // On the worker, last: the work has returned.
    void markEnded();

    QPointer<QObject> m_context;
    std::function<void()> m_finish;
    // Made before the work starts and gone before the job: every thread joined.
    std::unique_ptr<WorkQueue> m_thread = std::make_unique<WorkQueue>(1);
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::deque<Call> m_calls;
    bool m_ended = false;
    bool m_abandoned = false;
};
