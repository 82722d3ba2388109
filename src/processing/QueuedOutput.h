// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/RunOutput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>

// Carries a run's output from the worker thread that runs it to a RunOutput on the thread of
// `receiver` (the window thread), through queued calls: what the run reports while the
// window is busy is gathered and handed over in one go, so a fast run never floods the
// window's event queue. A message waits on the worker until the user has dismissed it on
// the window thread. The worker asks the window thread at most once a frame; what comes
// sooner waits until the window thread, which looks once a frame while the run lasts, takes it.
// Nothing reaches the target once `receiver` is gone. Shared by the run
// and the calls on their way, so it lives until the last of them is done.
class QueuedOutput : public RunOutput, public std::enable_shared_from_this<QueuedOutput> {
public:
    // Made on the thread of `receiver`; `target` is used only there, and only while
    // `receiver` exists.
    static std::shared_ptr<QueuedOutput> create(QObject* receiver, RunOutput* target);

    void startLog(const QString& line) override;
    void appendLine(const QString& line) override;
    void scrollToEnd(int line) override;
    void progress(int percent) override;
    // The window paints itself on its own thread; nothing to ask for.
    void redraw() override {}
    void message(const QString& text) override;
    void finished() override;

private:
    QueuedOutput(QObject* receiver, RunOutput* target);

    // What the run reported since the target last took it.
    struct Batch {
        bool restart = false;
        QString lines;
        int percent = -1;
        int scrollLine = -1;
    };

    // Asks the receiver's thread to take the batch, unless a request is on its way already or
    // the last one went less than a frame ago.
    void post();
    // On the receiver's thread: hands what was gathered to the target; true when there was
    // anything.
    bool deliver();
    // On the receiver's thread: looks again a frame after a delivery, for what the worker
    // gathered meanwhile without asking.
    void lookAgainLater();

    QPointer<QObject> m_receiver;
    RunOutput* m_target;
    // A standard mutex, which ThreadSanitizer sees, unlike the inside of Qt's.
    std::mutex m_lock;
    Batch m_batch;
    bool m_posted = false;
    QElapsedTimer m_sincePost;
    // The receiver's thread will look again; the run has ended (both used on that thread only).
    bool m_lookingAgain = false;
    bool m_ended = false;
};
