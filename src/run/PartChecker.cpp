// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/PartChecker.h"

#include <optional>
#include <sys/stat.h>

namespace {

// A part up to this size is read whole, in one read; a larger one a piece at a time, so that
// no part of any size is held whole.
constexpr off_t kReadWhole = off_t(1) << 20;

// Closes a descriptor when it goes, however its scope ends.
class Closing {
public:
    Closing(FileCalls& calls, int fd) : m_calls(calls), m_fd(fd) {}
    ~Closing() { m_calls.close(m_fd); }
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;

private:
    FileCalls& m_calls;
    int m_fd;
};

} // namespace

PartChecker::PartChecker(const QString& folderPath, FileCalls& calls)
    : m_folderPath(folderPath), m_calls(calls) {}

PartChecker::~PartChecker() {
    m_queue.reset();
    if (m_folder >= 0)
        m_calls.close(m_folder);
}

void PartChecker::add(const PartReadBack::Written& part) {
    m_checks.emplace_back(part.name, m_queue->submit([this, part] { return check(part); }));
}

std::map<QString, PartChecker::Verdict> PartChecker::finish() {
    // In the order added: a check that ran out of memory says so here, on the run's thread.
    std::map<QString, Verdict> verdicts;
    for (auto& [name, verdict] : m_checks)
        verdicts[name] = verdict.get();
    m_checks.clear();
    return verdicts;
}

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
    QByteArray& bytes = m_bytes;
    const int fd = m_calls.openExisting(m_folder, part.name);
    if (fd < 0) {
        verdict.fault = QStringLiteral("it could not be read: ") + FileCalls::reasonOf(-fd);
        return verdict;
    }
    struct stat status {};
    QString failure;
    std::optional<QString> streamed;
    {
        // Closed however the reading ends: memory may run out in it.
        const Closing closing(m_calls, fd);
        if (!m_calls.isRegularFile(fd, part.name) || m_calls.statOpen(fd, part.name, status) != 0)
            failure = QStringLiteral("it is not a regular file");
        else if (status.st_size > kReadWhole)
            streamed = PartReadBack::checkStreamed(part, fd, status, m_calls);
        if (failure.isEmpty() && !streamed)
            if (const int error = m_calls.readAll(fd, bytes, part.name); error != 0)
                failure = FileCalls::reasonOf(error);
    }
    if (streamed) {
        verdict.seen = FileIdentity::of(status);
        verdict.fault = *streamed;
        return verdict;
    }
    if (!failure.isEmpty()) {
        verdict.fault = QStringLiteral("it could not be read: ") + failure;
        return verdict;
    }
    verdict.seen = FileIdentity::of(status);
    verdict.fault = PartReadBack::checkBytes(part, bytes);
    return verdict;
}
