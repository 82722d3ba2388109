// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// The trash of a test: HOME and XDG_DATA_HOME in a temporary folder for the life of the
// object, so that files a run moves to the trash land there and never in the user's own. On
// Linux Qt's home trash is $XDG_DATA_HOME/Trash, used for files on the file system of HOME.
class TrashHome {
public:
    // `usable` false leaves no trash at all: the data folder is a file, so nothing can go there.
    explicit TrashHome(bool usable = true)
        : m_oldHome(qgetenv("HOME")), m_oldData(qgetenv("XDG_DATA_HOME")),
          m_hadHome(qEnvironmentVariableIsSet("HOME")),
          m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        const QString data = m_dir.filePath(QStringLiteral("data"));
        if (usable) {
            QDir().mkpath(data);
        } else {
            QFile file(data);
            if (file.open(QIODevice::WriteOnly))
                file.write("not a folder");
        }
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    }
    ~TrashHome() {
        restore("HOME", m_hadHome, m_oldHome);
        restore("XDG_DATA_HOME", m_hadData, m_oldData);
    }
    TrashHome(const TrashHome&) = delete;
    TrashHome& operator=(const TrashHome&) = delete;

    // Where a file named `name` is once it has been moved to this trash.
    QString trashed(const QString& name) const {
        return m_dir.filePath(QStringLiteral("data/Trash/files/") + name);
    }

private:
    static void restore(const char* variable, bool had, const QByteArray& value) {
        if (had)
            qputenv(variable, value);
        else
            qunsetenv(variable);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldData;
    bool m_hadHome;
    bool m_hadData;
};
