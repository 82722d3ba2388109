// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileCalls.h"

#include "files/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

// 0 for a call that returned 0, otherwise the error it left in errno.
int outcome(int result) {
    return result == 0 ? 0 : errno;
}

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A file being written is locked until it is closed, or its process ends: a run that removes
// the temporary files a killed run left behind thus leaves those of a run under way alone.
// Only a courtesy between runs, so a file system without locks changes nothing.
int lockedWhileOpen(int fd) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

} // namespace

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

QString FileCalls::reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int FileCalls::openFolder(const QString& path) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int FileCalls::createAnonymous(int folder) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    return fd >= 0 ? lockedWhileOpen(fd) : -errno;
}

int FileCalls::createNamed(int folder, const QString& name) {
    const int fd = ::openat(folder, native(name).constData(),
                            O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 ? lockedWhileOpen(fd) : -errno;
}

int FileCalls::openExisting(int folder, const QString& name) {
    const int fd =
        ::openat(folder, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

bool FileCalls::isRegularFile(int fd, const QString&) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int FileCalls::tryLock(int fd, const QString&) {
    return outcome(::flock(fd, LOCK_EX | LOCK_NB));
}

int FileCalls::write(int fd, const QByteArray& data, const QString&) {
    const char* next = data.constData();
    std::size_t left = std::size_t(data.size());
    while (left > 0) {
        const ssize_t done = ::write(fd, next, left);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += done;
        left -= std::size_t(done);
    }
    return 0;
}

int FileCalls::writeAt(int fd, const char* data, qint64 size, qint64 offset, const QString&) {
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, std::size_t(size), off_t(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += done;
        size -= done;
        offset += done;
    }
    return 0;
}

int FileCalls::link(int fd, int folder, const QString& name) {
    // The descriptor's entry in /proc names the file without a name; linking to it with
    // AT_SYMLINK_FOLLOW gives the file a name and needs no privilege.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return outcome(
        ::linkat(AT_FDCWD, self.constData(), folder, native(name).constData(), AT_SYMLINK_FOLLOW));
}

int FileCalls::rename(int folder, const QString& from, const QString& to) {
    return outcome(::renameat(folder, native(from).constData(), folder, native(to).constData()));
}

int FileCalls::renameNoReplace(int folder, const QString& from, const QString& to) {
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(folder, source.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a second name that cannot replace anything, then the
    // old name removed.
    if (::linkat(folder, source.constData(), folder, target.constData(), 0) == 0)
        return outcome(::unlinkat(folder, source.constData(), 0));
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links (FAT): look first; only another program could take the name meanwhile.
    struct stat st;
    if (::fstatat(folder, target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return outcome(::renameat(folder, source.constData(), folder, target.constData()));
}

int FileCalls::renameChangingCase(const QString& fromPath, const QString& toPath) {
    return outcome(::rename(native(fromPath).constData(), native(toPath).constData()));
}

int FileCalls::readAll(int fd, QByteArray& data, const QString&) {
    // Keeps the buffer's memory: a caller reading file after file reuses it.
    data.resize(0);
    struct stat st;
    // The file's size and one byte more: one read takes it all, and the one byte shows
    // whether it has grown meanwhile.
    qsizetype chunk =
        ::fstat(fd, &st) == 0 && st.st_size > 0 ? qsizetype(st.st_size) + 1 : qsizetype(64) << 10;
    for (;;) {
        const qsizetype had = data.size();
        data.resize(had + chunk);
        const ssize_t got = ::read(fd, data.data() + had, std::size_t(chunk));
        if (got < 0) {
            data.resize(had);
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.resize(had + qsizetype(got));
        if (got == 0)
            return 0;
        chunk = std::max(chunk, qsizetype(1) << 20);
    }
}

int FileCalls::statAt(int folder, const QString& name, struct stat& status) {
    return outcome(::fstatat(folder, native(name).constData(), &status, AT_SYMLINK_NOFOLLOW));
}

void FileCalls::startWriteback(int fd, const QString&) {
    // The disk works on this file while the run builds its next ones, and the sync at the
    // end finds little left to write.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileCalls::sync(int fd, const QString&) {
    return outcome(::fdatasync(fd));
}

int FileCalls::syncFolder(int folder) {
    return outcome(::fsync(folder));
}

int FileCalls::unlink(int folder, const QString& name) {
    return outcome(::unlinkat(folder, native(name).constData(), 0));
}

int FileCalls::makeFolder(int folder, const QString& name) {
    return outcome(::mkdirat(folder, native(name).constData(), 0777));
}

int FileCalls::removeFolder(int folder, const QString& name) {
    return outcome(::unlinkat(folder, native(name).constData(), AT_REMOVEDIR));
}

void FileCalls::close(int fd) {
    ::close(fd);
}

int FileCalls::openToRead(const QString& path) {
    // Reads of a regular file do not heed O_NONBLOCK; a fifo put there does not hang them.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

qint64 FileCalls::readAt(int fd, char* into, qint64 size, qint64 offset, const QString&) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, std::size_t(size), off_t(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

int FileCalls::statOpen(int fd, const QString&, struct stat& status) {
    return outcome(::fstat(fd, &status));
}

int FileCalls::statPath(const QString& path, bool followLink, struct stat& status) {
    const QByteArray name = native(path);
    return outcome(followLink ? ::stat(name.constData(), &status)
                              : ::lstat(name.constData(), &status));
}

bool FileCalls::trashUsable() {
    // Qt 6.4 falls back on the home trash for every file, and when it cannot be made there,
    // moves the file into "files" below the working folder instead of failing: so no file
    // is handed to it without this trash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QFileInfo trash(data + QStringLiteral("/Trash"));
    if (trash.exists())
        return trash.isDir() && trash.isWritable();
    const QFileInfo folder(data);
    return folder.isDir() && folder.isWritable();
}

bool FileCalls::moveToTrash(const QString& path) {
    return QFile::moveToTrash(path);
}

bool FileCalls::isLink(int folder, const QString& name) {
    struct stat st;
    return ::fstatat(folder, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

bool FileCalls::exists(const QString& path) {
    return FolderItem(path).exists();
}

bool FileCalls::sameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(nativePath(a), nativePath(b), error) && !error;
}

QStringList FileCalls::listFiles(const QString& folderPath) {
    return QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
}
