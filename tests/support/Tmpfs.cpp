// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tmpfs.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

Tmpfs::Tmpfs(qint64 bytes) {
    // The mount point sits inside m_holder. The destructor body unmounts before the members are
    // destroyed and the folder is removed.
    m_point = QDir(m_holder.path()).filePath(QStringLiteral("mnt"));
    QDir().mkpath(m_point);
    // For example, bytes 4096 gives "size=4096,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

Tmpfs::~Tmpfs() {
    // A plain unmount comes first. When it is refused, for example with files still open, the
    // mount is detached lazily instead.
    if (m_mounted && ::umount(QFile::encodeName(m_point).constData()) != 0)
        ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
}

bool Tmpfs::makeReadOnly() {
    // A remount sets its flags anew, so nosuid and nodev are passed again next to read-only.
    const int done = ::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs",
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
    if (done != 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    return done == 0;
}
