// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/QueuedOutput.h"

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

// How often the window thread takes the output: about a screen's frame.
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
    std::shared_ptr<QueuedOutput> out(new QueuedOutput(receiver, target));
    out->takeNextFrame();
    return out;
}

void QueuedOutput::startLog(const QString& line) {
    const std::lock_guard locker(m_lock);
    m_batch.restart = true;
    m_batch.lines = line;
}

void QueuedOutput::appendLine(const QString& line) {
    const std::lock_guard locker(m_lock);
    m_batch.lines += line;
}

void QueuedOutput::scrollToEnd(int line) {
    const std::lock_guard locker(m_lock);
    m_batch.scrollLine = line;
}

void QueuedOutput::progress(int percent) {
    const std::lock_guard locker(m_lock);
    m_batch.percent = percent;
}

void QueuedOutput::deliver() {
    Batch batch;
    {
        const std::lock_guard locker(m_lock);
        batch = std::move(m_batch);
        m_batch = Batch();
    }
    if (!m_receiver)
        return;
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
}

void QueuedOutput::takeNextFrame() {
    QTimer::singleShot(kFrameMs, carrier(), [self = shared_from_this()] {
        if (self->m_ended || !self->m_receiver)
            return;
        self->deliver();
        self->takeNextFrame();
    });
}

void QueuedOutput::message(const QString& text) {
    // Everything logged before the message is on screen when it appears.
    HandOver::give(this);
    QMetaObject::invokeMethod(
        carrier(),
        [this, &text] {
            HandOver::take(this);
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
            HandOver::take(self.get());
            self->m_ended = true;
            self->deliver();
            if (self->m_receiver)
                self->m_target->finished();
        },
        Qt::QueuedConnection);
}
