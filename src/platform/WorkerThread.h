// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HandOver.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

// Long work off the window thread: a thread of its own for each piece of work (a load, a
// run), so that its start and its end order everything it shares with the window thread
// (the thread is created after the work's data is made, and joined before its result is
// read). A pool would save nothing worth having here, and hands work over through locks
// that tools such as ThreadSanitizer cannot see inside Qt's library.
class WorkerThread {
public:
    // Runs `work` on a new thread; once it has returned, hands its result to `done` on the
    // thread of `context`, unless `context` is gone by then. Made on the window thread.
    template <class Result>
    static void run(QObject* context, std::function<Result()> work,
                    std::function<void(Result)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        QThread* thread = QThread::create([work = std::move(work), result] {
            *result = work();
            HandOver::give(result.get());
        });
        QObject::connect(
            thread, &QThread::finished, thread,
            [thread, result, done = std::move(done), receiver = QPointer<QObject>(context)] {
                thread->wait();
                // The join orders the result before this read, but inside Qt's library.
                HandOver::take(result.get());
                if (receiver && *result)
                    done(std::move(**result));
                thread->deleteLater();
            });
        thread->start();
    }
};
