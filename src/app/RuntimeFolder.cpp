// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString RuntimeFolder::whyNotPrivate(const QString& path, bool exactly0700) {
    struct stat info {};
    // lstat: a link there could be turned to another folder by whoever may write next to it.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("cannot be examined: %1").arg(systemError(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a folder");
    if (info.st_uid != ::getuid())
        return QStringLiteral("belongs to user %1").arg(uint(info.st_uid));
    const uint mode = info.st_mode & 07777;
    if (exactly0700 ? mode != 0700 : (mode & 077) != 0)
        return QStringLiteral("has mode %1, not 0700").arg(mode, 4, 8, QLatin1Char('0'));
    return {};
}

RuntimeFolder RuntimeFolder::find() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path would depend on the working folder of each start.
    if (QDir::isAbsolutePath(runtime) && whyNotPrivate(runtime, false).isEmpty())
        return {runtime, {}};

    QString temp = QDir::tempPath();
    // Qt answers "." for a TMPDIR that does not exist: the working folder is no place for it.
    if (!QDir::isAbsolutePath(temp))
        temp = qEnvironmentVariable("TMPDIR");
    RuntimeFolder folder;
    folder.path = QDir(temp).filePath(QStringLiteral("morvane-assistant-%1").arg(uint(::getuid())));
    if (!QDir::isAbsolutePath(folder.path)) {
        folder.refusal = QStringLiteral("is not an absolute path");
        return folder;
    }
    const QByteArray name = QFile::encodeName(folder.path);
    if (::mkdir(name.constData(), 0700) == 0) {
        // The umask may have taken bits away; the folder is set through a descriptor of it, so
        // that nothing put in its place since is touched.
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid())
                ::fchmod(fd, 0700);
            ::close(fd);
        }
    } else if (errno != EEXIST) {
        folder.refusal = QStringLiteral("cannot be made: %1").arg(systemError(errno));
        return folder;
    }
    folder.refusal = whyNotPrivate(folder.path, true);
    return folder;
}
