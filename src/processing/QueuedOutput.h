// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/RunOutput.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>

// Carries a run's output from the worker thread that runs it to a RunOutput on the thread of
// `receiver` (the window thread). The worker only gathers what it reports under a lock; the
// window thread takes it once a frame, through a queued timer call, so a fast run neither
// floods the window's event queue nor wakes it for every cache. A message waits on the worker
// until the user has dismissed it on the window thread, with the lines before it on screen;
// the end is handed over the same way. Nothing reaches the target once `receiver` is gone.
// Shared by the run and the calls on their way, so it lives until the last of them is done.
class QueuedOutput : public RunOutput, public std::enable_shared_from_this<QueuedOutput> {
public:
    // Made on the thread of `receiver`, where it starts taking the output once a frame;
    // `target` is used only there, and only while `receiver` exists.
    static std::shared_ptr<QueuedOutput> create(QObject* receiver, RunOutput* target);

    void startLog(const QString& line) override;
    void appendLine(const QString& line) override;
    void scrollToEnd(int line) override;
    void progress(int percent) override;
    // The window paints itself on its own thread; nothing to ask for.
    void redraw() override {}
    // On the worker: waits until the user has dismissed the message.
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

    // On the receiver's thread: hands what was gathered to the target.
    void deliver();
    // On the receiver's thread: takes the output again in a frame, until the run has ended.
    void takeNextFrame();

    QPointer<QObject> m_receiver;
    RunOutput* m_target;
    // A standard mutex, which ThreadSanitizer sees, unlike the inside of Qt's.
    std::mutex m_lock;
    Batch m_batch;
    // The run has ended (used on the receiver's thread only).
    bool m_ended = false;
};
