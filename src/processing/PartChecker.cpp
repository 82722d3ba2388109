// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/PartChecker.h"

#include <new>
#include <sys/stat.h>
#include <utility>

// The folder is not opened here; check() opens it on first use.
PartChecker::PartChecker(const QString& folderPath, FileCalls& calls)
    : m_folderPath(folderPath), m_calls(calls) {}

PartChecker::~PartChecker() {
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the lock so the worker's wait cannot miss it between testing its
        // condition and sleeping.
        m_stopping = true;
    }
    m_wake.notify_all();
    // The worker is joined before the folder descriptor is closed, because the worker's checks use
    // that descriptor.
    if (m_thread.joinable())
        m_thread.join();
    if (m_folder >= 0)
        m_calls.close(m_folder);
}

// Queues the part and starts the worker on the first call.
void PartChecker::add(const PartReadBack::Written& part) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(part);
        if (!m_thread.joinable() && !m_noThread) {
            // If no thread can be made, `m_noThread` stops later calls from trying again.
            try {
                m_thread = std::thread(&PartChecker::loop, this);
            } catch (...) {
                // No thread left to the process: the checks wait for finish().
                m_noThread = true;
            }
        }
    }
    m_wake.notify_all();
}

// Called with the lock held. The lock is released during the check so add() can queue parts
// meanwhile, and `m_busy` tells finish() that a check is still in flight.
void PartChecker::checkFront(std::unique_lock<std::mutex>& lock) {
    // Moved, not copied: on the checker's thread nothing may allocate outside the try below,
    // or running out of memory would end the process.
    const PartReadBack::Written part = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    lock.unlock();
    try {
        Verdict verdict = check(part);
        lock.lock();
        // Verdicts are keyed by part name, so a second check of the same name replaces the first.
        m_verdicts[part.name] = std::move(verdict);
    } catch (const std::bad_alloc&) {
        // The verdict's place in the map may be what ran out, with the lock taken.
        if (!lock.owns_lock())
            lock.lock();
        m_outOfMemory = true;
    }
    // Both paths reach this line with the lock held again.
    m_busy = false;
}

// Without a worker thread, the queued checks run here on the caller's thread. With one, this waits
// until the queue is drained and no check is running. An out-of-memory on either path is thrown
// again, and the verdicts are returned as a copy.
std::map<QString, PartChecker::Verdict> PartChecker::finish() {
    std::unique_lock lock(m_mutex);
    if (m_noThread || !m_thread.joinable()) {
        while (!m_queue.empty() && !m_outOfMemory)
            checkFront(lock);
    } else {
        m_wake.wait(lock, [this] { return (m_queue.empty() && !m_busy) || m_outOfMemory; });
    }
    if (m_outOfMemory)
        throw std::bad_alloc();
    return m_verdicts;
}

// Holds the lock except while checking. It ends on stop or on out-of-memory, and wakes finish()
// after each check.
void PartChecker::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        if (m_stopping || m_outOfMemory)
            break;
        checkFront(lock);
        m_wake.notify_all();
    }
}

// The folder is opened once and its descriptor reused for every part. Negative results carry a
// negated error code for reasonOf(). A failed verdict carries only a fault, with `seen` left at
// its default.
PartChecker::Verdict PartChecker::check(const PartReadBack::Written& part) {
    Verdict verdict;
    if (m_folder < 0) {
        const int fd = m_calls.openFolder(m_folderPath);
        if (fd < 0) {
            verdict.fault = QStringLiteral("it could not be read: ") + FileCalls::reasonOf(-fd);
            return verdict;
        }
        m_folder = fd;
    }
    // The read buffer is the member `m_bytes`, reused from part to part.
    QByteArray& bytes = m_bytes;
    const int fd = m_calls.openExisting(m_folder, part.name);
    if (fd < 0) {
        verdict.fault = QStringLiteral("it could not be read: ") + FileCalls::reasonOf(-fd);
        return verdict;
    }
    struct stat status {};
    QString failure;
    if (!m_calls.isRegularFile(fd, part.name) || ::fstat(fd, &status) != 0)
        failure = QStringLiteral("it is not a regular file");
    else if (const int error = m_calls.readAll(fd, bytes, part.name); error != 0)
        failure = FileCalls::reasonOf(error);
    // Once the part is open, it is closed on every path before the verdict is built.
    m_calls.close(fd);
    if (!failure.isEmpty()) {
        verdict.fault = QStringLiteral("it could not be read: ") + failure;
        return verdict;
    }
    // `seen` records the identity taken from fstat; the content check then decides the fault.
    verdict.seen = FileIdentity::of(status);
    verdict.fault = PartReadBack::checkBytes(part, bytes);
    return verdict;
}
