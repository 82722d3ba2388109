// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QStringList>
#include <mutex>

// The system calls of a run, made for real and recorded by what they do to which file:
// "write NAME", "place NAME" (a written file put under its name), "sync NAME", "dirsync",
// "unlink NAME", "rename FROM to TO". Temporary names read as "<temporary>". A sync can be
// made to fail, and files without a name can be refused as FAT refuses them. `calls` is read
// once the run is over.
class RecordingCalls : public FileCalls {
public:
    QStringList calls;
    // The file whose sync fails with an input/output error; empty for none.
    QString failSyncOf;
    // Whether createAnonymous answers as on a file system without files without a name.
    bool noAnonymousFiles = false;

    int createAnonymous(int folder) override;
    int write(int fd, const QByteArray& data, const QString& name) override;
    int link(int fd, int folder, const QString& name) override;
    int rename(int folder, const QString& from, const QString& to) override;
    int renameNoReplace(int folder, const QString& from, const QString& to) override;
    int sync(int fd, const QString& name) override;
    int syncFolder(int folder) override;
    int unlink(int folder, const QString& name) override;

private:
    // Adds a call to `calls`: the writer syncs on a thread of its own too.
    void record(const QString& call);

    std::mutex m_mutex;
};
