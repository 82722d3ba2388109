// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileWriter.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

namespace {

// Files put in place whose data is not synced yet keep their descriptor open until it is;
// beyond this many they are synced on the writer's thread, their writeback begun when each
// was written.
constexpr std::size_t kMostPending = 64;

const QString kTemporaryLead = QStringLiteral(".morvane-");
const QString kTemporaryTail = QStringLiteral(".tmp");
// Letters and digits between them, the last of which check the others.
constexpr qsizetype kTemporaryRandom = 10;
constexpr qsizetype kTemporaryCheck = 4;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The check letters of a temporary name's random part: FNV-1a over it and a key of the
// program's own, in base 36.
QString checkOf(const QString& random) {
    std::uint32_t hash = 2166136261u;
    for (const char c : QByteArray("morvane-temporary-") + random.toLatin1()) {
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    QString check;
    for (qsizetype i = 0; i < kTemporaryCheck; ++i) {
        check += QLatin1Char(kAlphabet[hash % 36]);
        hash /= 36;
    }
    return check;
}

// The errors with which a file system says it has no files without a name.
bool meansNoAnonymousFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

} // namespace

FileWriter::FileWriter(const QString& folderPath, FileCalls& calls)
    : m_folderPath(folderPath), m_calls(calls) {}

FileWriter::~FileWriter() {
    // The thread's batch closes its own descriptors.
    if (m_syncing)
        m_syncing->wait();
    for (const Pending& p : m_pending)
        m_calls.close(p.fd);
    if (m_folder >= 0)
        m_calls.close(m_folder);
}

QString FileWriter::newTemporaryName() {
    QString random;
    for (qsizetype i = 0; i < kTemporaryRandom - kTemporaryCheck; ++i)
        random += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return temporaryNameFrom(random);
}

QString FileWriter::temporaryNameFrom(const QString& random) {
    return kTemporaryLead + random + checkOf(random) + kTemporaryTail;
}

bool FileWriter::isTemporaryName(const QString& name) {
    if (name.size() != kTemporaryLead.size() + kTemporaryRandom + kTemporaryTail.size() ||
        !name.startsWith(kTemporaryLead) || !name.endsWith(kTemporaryTail))
        return false;
    for (qsizetype i = kTemporaryLead.size(); i < kTemporaryLead.size() + kTemporaryRandom; ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool FileWriter::isOwnTemporaryName(const QString& name) {
    if (!isTemporaryName(name))
        return false;
    const qsizetype randomLength = kTemporaryRandom - kTemporaryCheck;
    return name.mid(kTemporaryLead.size() + randomLength, kTemporaryCheck) ==
           checkOf(name.mid(kTemporaryLead.size(), randomLength));
}

bool FileWriter::openFolder() {
    if (m_folder >= 0)
        return true;
    if (m_folderError != 0)
        return false;
    const int fd = m_calls.openFolder(m_folderPath);
    if (fd < 0)
        m_folderError = -fd;
    else
        m_folder = fd;
    return m_folder >= 0;
}

void FileWriter::fail(const QString& name, int error) {
    fail(name, FileCalls::reasonOf(error));
}

void FileWriter::fail(const QString& name, const QString& reason) {
    m_failures.push_back({name, reason});
}

std::vector<FileWriter::NotWritten> FileWriter::takeFailures() {
    return std::exchange(m_failures, {});
}

QStringList FileWriter::removeLeftovers() {
    QStringList removed;
    if (!openFolder())
        return removed;
    const QStringList names = m_calls.listFiles(m_folderPath);
    for (const QString& name : names) {
        if (!isOwnTemporaryName(name))
            continue;
        const int fd = m_calls.openExisting(m_folder, name);
        if (fd < 0)
            continue;
        // A file still locked is being written by another run in this folder.
        if (m_calls.isRegularFile(fd, name) && m_calls.tryLock(fd, name) != EWOULDBLOCK &&
            m_calls.unlink(m_folder, name) == 0) {
            removed << name;
            m_folderChanged = true;
        }
        m_calls.close(fd);
    }
    return removed;
}

int FileWriter::createTemporary(QString& tempName) {
    tempName.clear();
    if (m_anonymousFiles) {
        const int fd = m_calls.createAnonymous(m_folder);
        if (fd >= 0 || !meansNoAnonymousFiles(-fd))
            return fd;
        m_anonymousFiles = false;
    }
    int fd = -EEXIST;
    for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
        tempName = newTemporaryName();
        fd = m_calls.createNamed(m_folder, tempName);
    }
    if (fd < 0)
        tempName.clear();
    return fd;
}

int FileWriter::putInPlace(int fd, QString& tempName, const QString& name) {
    if (tempName.isEmpty()) {
        const int linked = m_calls.link(fd, m_folder, name);
        if (linked != EEXIST)
            return linked;
        // The name is taken (an earlier run's file): a temporary name first, then a rename
        // that replaces the old file in one step.
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            tempName = newTemporaryName();
            error = m_calls.link(fd, m_folder, tempName);
        }
        if (error != 0) {
            tempName.clear();
            return error;
        }
    }
    return m_calls.rename(m_folder, tempName, name);
}

bool FileWriter::write(const QString& name, const QByteArray& data) {
    std::unique_ptr<Appending> file = beginAppending(name);
    return file && append(*file, data) && finishAppending(std::move(file));
}

FileWriter::Appending::Appending(int fd, QString temporary, QString name)
    : m_fd(fd), m_temporary(std::move(temporary)), m_name(std::move(name)) {}

FileWriter::Appending::~Appending() {
    try {
        discard();
    } catch (const std::bad_alloc&) {
        // As in ~NewFile(): the hidden temporary file stays for removeLeftovers().
    }
}

void FileWriter::Appending::discard() {
    if (m_fd < 0 || !m_calls)
        return;
    m_calls->close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty())
        m_calls->unlink(m_folder, m_temporary);
}

std::unique_ptr<FileWriter::Appending> FileWriter::beginAppending(const QString& name) {
    if (!openFolder()) {
        fail(name, m_folderError);
        return nullptr;
    }
    // A link under the target's name is neither followed nor replaced: it may lead out of
    // the folder, and replacing it would lose what the user put there.
    if (m_calls.isLink(m_folder, name)) {
        fail(name, QStringLiteral("Is a symbolic link"));
        return nullptr;
    }
    // Made before the temporary file, which it then removes whatever happens.
    std::unique_ptr<Appending> file(new Appending(-1, QString(), name));
    file->m_calls = &m_calls;
    file->m_folder = m_folder;
    const int fd = createTemporary(file->m_temporary);
    if (fd < 0) {
        fail(name, -fd);
        return nullptr;
    }
    file->m_fd = fd;
    return file;
}

bool FileWriter::append(Appending& file, const QByteArray& data) {
    if (file.m_fd < 0)
        return false;
    const int error = m_calls.write(file.m_fd, data, file.m_name);
    if (error == 0)
        return true;
    file.discard();
    fail(file.m_name, error);
    return false;
}

bool FileWriter::finishAppending(std::unique_ptr<Appending> file) {
    if (file->m_fd < 0)
        return false;
    int error = putInPlace(file->m_fd, file->m_temporary, file->m_name);
    // A file without a name is linked through /proc, which a sandbox may not have: its bytes
    // go to a named temporary file then, as the rest of the run's files will.
    if (error == ENOENT && file->m_temporary.isEmpty() && m_anonymousFiles) {
        m_anonymousFiles = false;
        QString tempName;
        const int copy = copyToNamed(file->m_fd, tempName, file->m_name);
        if (copy < 0) {
            error = -copy;
        } else {
            m_calls.close(std::exchange(file->m_fd, copy));
            file->m_temporary = tempName;
            error = putInPlace(copy, file->m_temporary, file->m_name);
        }
    }
    if (error != 0) {
        file->discard();
        fail(file->m_name, error);
        return false;
    }
    addPending(std::exchange(file->m_fd, -1), file->m_name);
    return true;
}

int FileWriter::copyToNamed(int fd, QString& tempName, const QString& name) {
    // Before the file, which would be left behind if memory ran out after it.
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    const int copy = createTemporary(tempName);
    if (copy < 0)
        return copy;
    for (qint64 offset = 0;;) {
        const qint64 n = m_calls.readAt(fd, piece.data(), piece.size(), offset, name);
        if (n == 0)
            return copy;
        const int error =
            n < 0 ? int(-n)
                  : m_calls.write(copy, QByteArray::fromRawData(piece.constData(), n), name);
        if (error != 0) {
            m_calls.close(copy);
            m_calls.unlink(m_folder, tempName);
            tempName.clear();
            return -error;
        }
        offset += n;
    }
}

void FileWriter::addPending(int fd, const QString& name) {
    m_calls.startWriteback(fd, name);
    m_pending.push_back({fd, name});
    m_folderChanged = true;
    // All of them at once: on a journalling file system the first sync's commit carries the
    // others' sizes too, and their syncs find little left to wait for.
    if (m_pending.size() > kMostPending)
        syncInBackground();
}

FileWriter::NewFile::NewFile(FileWriter& writer, int fd, QString temporary, QString name)
    : m_writer(writer), m_fd(fd), m_temporary(std::move(temporary)), m_name(std::move(name)) {}

FileWriter::NewFile::~NewFile() {
    if (m_fd < 0)
        return;
    m_writer.m_calls.close(m_fd);
    try {
        m_writer.m_calls.unlink(m_writer.m_folder, m_temporary);
    } catch (const std::bad_alloc&) {
        // Not even the name could be spelt for the system: the hidden temporary file stays,
        // for the next run in the folder to clear (removeLeftovers()), or with the hidden
        // folder of a zip's extraction, which the next opening clears.
    }
}

int FileWriter::NewFile::writeAt(const char* data, qint64 size, qint64 offset) {
    return m_writer.m_calls.writeAt(m_fd, data, size, offset, m_name);
}

std::unique_ptr<FileWriter::NewFile> FileWriter::beginNew(const QString& name) {
    if (!openFolder()) {
        fail(name, m_folderError);
        return nullptr;
    }
    int fd = -EEXIST;
    QString temporary;
    for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
        temporary = newTemporaryName();
        fd = m_calls.createNamed(m_folder, temporary);
    }
    if (fd < 0) {
        fail(name, -fd);
        return nullptr;
    }
    m_folderChanged = true;
    return std::unique_ptr<NewFile>(new NewFile(*this, fd, temporary, name));
}

QString FileWriter::finishNew(std::unique_ptr<NewFile> file) {
    const int error = m_calls.renameNoReplace(m_folder, file->m_temporary, file->m_name);
    if (error != 0)
        return FileCalls::reasonOf(error);
    addPending(std::exchange(file->m_fd, -1), file->m_name);
    return {};
}

void FileWriter::syncInBackground() {
    collectSynced();
    if (!m_syncer)
        m_syncer = std::make_unique<WorkQueue>(1);
    // Everything the batch needs is made here, so that the thread's job cannot run out of
    // memory, and the pending files are its only once it was handed over.
    std::vector<Pending> batch(m_pending.begin(), m_pending.end());
    std::vector<NotSynced> failed;
    failed.reserve(batch.size());
    m_syncing = m_syncer->submit(
        [&calls = m_calls, batch = std::move(batch), failed = std::move(failed)]() mutable {
            for (const Pending& p : batch) {
                const int error = calls.sync(p.fd, p.name);
                calls.close(p.fd);
                if (error != 0)
                    failed.push_back({p.name, error});
            }
            return std::move(failed);
        });
    m_pending.clear();
}

void FileWriter::collectSynced() {
    if (!m_syncing)
        return;
    std::future<std::vector<NotSynced>> syncing = std::move(*m_syncing);
    m_syncing.reset();
    const std::vector<NotSynced> failed = syncing.get();
    if (failed.empty())
        return;
    m_failures.reserve(m_failures.size() + failed.size());
    for (const NotSynced& f : failed) {
        // As in syncOldest(): what is under this name cannot be trusted.
        m_calls.unlink(m_folder, f.name);
        fail(f.name, f.error);
    }
    m_unsynced = true;
}

bool FileWriter::syncOldest() {
    const Pending p = m_pending.front();
    m_pending.pop_front();
    const int error = m_calls.sync(p.fd, p.name);
    m_calls.close(p.fd);
    if (error == 0)
        return true;
    // What is on the disk under this name cannot be trusted: a later read may find the old
    // data or none. A part that is not there cannot be taken for a whole one.
    m_calls.unlink(m_folder, p.name);
    fail(p.name, error);
    return false;
}

bool FileWriter::syncPending() {
    bool synced = true;
    while (!m_pending.empty())
        synced = syncOldest() && synced;
    return synced;
}

bool FileWriter::syncWritten() {
    // Failures found when a batch was handed over count too.
    collectSynced();
    bool synced = !std::exchange(m_unsynced, false);
    synced = syncPending() && synced;
    if (m_folderChanged && openFolder()) {
        const int error = m_calls.syncFolder(m_folder);
        // The files are in place under their names, whatever the sync says: they are not
        // reported as unwritten, but the run must not rely on them being durable.
        if (error != 0) {
            synced = false;
            fail(QString(), error);
        }
        m_folderChanged = false;
    }
    return synced;
}

QString FileWriter::remove(const QString& name) {
    if (!openFolder())
        return FileCalls::reasonOf(m_folderError);
    const int error = m_calls.unlink(m_folder, name);
    if (error != 0)
        return FileCalls::reasonOf(error);
    m_folderChanged = true;
    return {};
}

int FileWriter::statOf(const QString& name, struct stat& status) {
    if (!openFolder())
        return m_folderError;
    return m_calls.statAt(m_folder, name, status);
}

QString FileWriter::rename(const QString& from, const QString& to) {
    if (!openFolder())
        return FileCalls::reasonOf(m_folderError);
    const int error = m_calls.renameNoReplace(m_folder, from, to);
    if (error != 0)
        return FileCalls::reasonOf(error);
    m_folderChanged = true;
    return {};
}

bool FileWriter::writeWhole(const QString& path, const QByteArray& data, FileCalls& calls) {
    const QFileInfo info(path);
    FileWriter writer(info.absolutePath(), calls);
    return writer.write(info.fileName(), data) && writer.syncWritten();
}
