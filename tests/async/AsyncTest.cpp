// SPDX-License-Identifier: GPL-3.0-or-later
#include "async/Async.h"
#include "async/WorkQueue.h"

#include <QPointer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

class AsyncTest : public QObject {
    Q_OBJECT
private slots:
    // What the work posts reaches the window thread in the order posted, then the result; a
    // call that waits returns once it has run there.
    void postsAndTheResultArriveInOrderOnTheWindowThread() {
        Async async;
        QObject context;
        QStringList seen;
        QThread* window = QThread::currentThread();
        bool onWindowThread = true;
        async.start<int>(
            &context,
            [&onWindowThread, window, &seen](Async::Task& task) {
                for (int i = 0; i < 100; ++i)
                    task.post([&onWindowThread, window, &seen, i] {
                        onWindowThread = onWindowThread && QThread::currentThread() == window;
                        seen << QString::number(i);
                    });
                task.postAndWait([&seen] { seen << QStringLiteral("waited"); });
                return 42;
            },
            [&seen](int result) { seen << QStringLiteral("done %1").arg(result); });
        QVERIFY(async.busy());
        QTRY_VERIFY(!async.busy());
        QCOMPARE(seen.size(), 102);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(seen[i], QString::number(i));
        QCOMPARE(seen[100], QStringLiteral("waited"));
        QCOMPARE(seen[101], QStringLiteral("done 42"));
        QVERIFY(onWindowThread);
    }

    // Work whose context is gone, or that was abandoned, delivers nothing; abandoned work is
    // told to stop, a call that waits is released, and joining waits for the thread.
    void goneOrAbandonedWorkDeliversNothing_data() {
        QTest::addColumn<bool>("abandoned");
        QTest::newRow("context gone") << false;
        QTest::newRow("abandoned") << true;
    }
    void goneOrAbandonedWorkDeliversNothing() {
        QFETCH(bool, abandoned);
        Async async;
        auto* context = new QObject;
        std::atomic<bool> started{false};
        std::atomic<bool> stopSeen{false};
        std::atomic<bool> release{false};
        bool delivered = false;
        async.start<int>(
            context,
            [&](Async::Task& task) {
                started = true;
                while (!release && !task.stopRequested())
                    QThread::msleep(1);
                stopSeen = task.stopRequested();
                task.postAndWait([&delivered] { delivered = true; });
                task.post([&delivered] { delivered = true; });
                return 1;
            },
            [&delivered](int) { delivered = true; });
        QTRY_VERIFY(started);
        if (abandoned) {
            async.abandonAll();
            async.joinAll();
            QVERIFY(stopSeen);
        } else {
            delete context;
            release = true;
            QTRY_VERIFY(!async.busy());
            QVERIFY(!stopSeen);
        }
        QVERIFY(!async.busy());
        QTest::qWait(20);
        QVERIFY(!delivered);
        if (abandoned)
            delete context;
    }

    // The helper goes with work under way: it is told to stop and joined, nothing delivered.
    void theHelperJoinsWhatItStartedWhenItGoes() {
        std::atomic<bool> ended{false};
        bool delivered = false;
        QObject context;
        {
            Async async;
            async.start<int>(
                &context,
                [&ended](Async::Task& task) {
                    while (!task.stopRequested())
                        QThread::msleep(1);
                    ended = true;
                    return 0;
                },
                [&delivered](int) { delivered = true; });
        }
        QVERIFY(ended);
        QTest::qWait(20);
        QVERIFY(!delivered);
    }

    // A queue's jobs run in the order given on one thread; what a job throws comes through
    // its future; the jobs given run before the queue goes.
    void aQueueRunsItsJobsInOrderAndToTheirEnd() {
        std::vector<int> order;
        std::future<int> thrown;
        std::future<int> last;
        {
            WorkQueue queue(1);
            for (int i = 0; i < 50; ++i)
                queue.submit([&order, i] {
                    order.push_back(i);
                    return i;
                });
            thrown = queue.submit([]() -> int { throw std::runtime_error("no"); });
            last = queue.submit([] {
                QThread::msleep(20);
                return 7;
            });
            QVERIFY(queue.hasThreads());
        }
        QCOMPARE(last.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        QCOMPARE(last.get(), 7);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, thrown.get());
        QCOMPARE(int(order.size()), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(order[size_t(i)], i);
    }
};

QTEST_GUILESS_MAIN(AsyncTest)
#include "AsyncTest.moc"
