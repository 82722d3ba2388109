// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/QueuedOutput.h"

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

// How often at most the worker wakes the window thread: about a screen's frame.
constexpr int kFrameMs = 16;

// The calls are posted to the application object, which lives as long as the program: the
// receiver may be destroyed while a call is on its way, and only the receiver's own thread
// may look at whether it still exists.
QObject* carrier() {
    return QCoreApplication::instance();
}

} // namespace

QueuedOutput::QueuedOutput(QObject* receiver, RunOutput* target)
    : m_receiver(receiver), m_target(target) {}

std::shared_ptr<QueuedOutput> QueuedOutput::create(QObject* receiver, RunOutput* target) {
    return std::shared_ptr<QueuedOutput>(new QueuedOutput(receiver, target));
}

void QueuedOutput::startLog(const QString& line) {
    {
        const std::lock_guard locker(m_lock);
        m_batch.restart = true;
        m_batch.lines = line;
    }
    post();
}

void QueuedOutput::appendLine(const QString& line) {
    {
        const std::lock_guard locker(m_lock);
        m_batch.lines += line;
    }
    post();
}

void QueuedOutput::scrollToEnd(int line) {
    {
        const std::lock_guard locker(m_lock);
        m_batch.scrollLine = line;
    }
    post();
}

void QueuedOutput::progress(int percent) {
    {
        const std::lock_guard locker(m_lock);
        if (m_batch.percent == percent)
            return;
        m_batch.percent = percent;
    }
    post();
}

void QueuedOutput::post() {
    {
        const std::lock_guard locker(m_lock);
        if (m_posted || (m_sincePost.isValid() && m_sincePost.elapsed() < kFrameMs))
            return;
        m_posted = true;
        m_sincePost.start();
    }
    HandOver::give(this);
    QMetaObject::invokeMethod(
        carrier(), [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

bool QueuedOutput::deliver() {
    HandOver::take(this);
    Batch batch;
    {
        const std::lock_guard locker(m_lock);
        batch = std::move(m_batch);
        m_batch = Batch();
        m_posted = false;
    }
    const bool any =
        batch.restart || !batch.lines.isEmpty() || batch.percent >= 0 || batch.scrollLine >= 0;
    if (!m_receiver)
        return false;
    // Until the run has ended, the window thread looks once a frame, so that what the worker
    // gathered without asking (it asks at most once a frame) never waits for its next line.
    lookAgainLater();
    if (!any)
        return false;
    if (batch.restart) {
        // The first line of the log; the lines after it in the same batch follow it.
        const qsizetype end = batch.lines.indexOf(u'\r');
        m_target->startLog(end < 0 ? batch.lines : batch.lines.left(end + 1));
        if (end >= 0 && end + 1 < batch.lines.size())
            m_target->appendLine(batch.lines.mid(end + 1));
    } else if (!batch.lines.isEmpty()) {
        m_target->appendLine(batch.lines);
    }
    if (batch.percent >= 0)
        m_target->progress(batch.percent);
    if (batch.scrollLine >= 0)
        m_target->scrollToEnd(batch.scrollLine);
    m_target->redraw();
    return true;
}

void QueuedOutput::lookAgainLater() {
    if (m_lookingAgain || m_ended)
        return;
    m_lookingAgain = true;
    QTimer::singleShot(kFrameMs, carrier(), [self = shared_from_this()] {
        self->m_lookingAgain = false;
        self->deliver();
    });
}

void QueuedOutput::message(const QString& text) {
    // Everything logged before the message is on screen when it appears.
    if (QThread::currentThread() == carrier()->thread()) {
        deliver();
        if (m_receiver)
            m_target->message(text);
        return;
    }
    HandOver::give(this);
    QMetaObject::invokeMethod(
        carrier(),
        [this, &text] {
            deliver();
            if (m_receiver)
                m_target->message(text);
            HandOver::give(this);
        },
        Qt::BlockingQueuedConnection);
    HandOver::take(this);
}

void QueuedOutput::finished() {
    HandOver::give(this);
    QMetaObject::invokeMethod(
        carrier(),
        [self = shared_from_this()] {
            self->m_ended = true;
            self->deliver();
            if (self->m_receiver)
                self->m_target->finished();
        },
        Qt::QueuedConnection);
}
