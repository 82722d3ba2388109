// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A tmpfs mounted on a fresh folder for the life of the object. Tests run as root, where
// permission bits stop nothing, so a read-only mount is the one way to make a folder that
// refuses writes, and a small mount the one way to fill a disk for real.
class Tmpfs {
public:
    // Mounts a tmpfs of `bytes` bytes; mounted() tells whether that worked.
    explicit Tmpfs(qint64 bytes);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_point; }

    // Remounts it read-only; false (error() says why) when that was refused.
    bool makeReadOnly();

private:
    QTemporaryDir m_holder;
    QString m_point;
    bool m_mounted = false;
    QString m_error;
};
