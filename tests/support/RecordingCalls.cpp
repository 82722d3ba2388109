// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingCalls.h"

#include "files/FileWriter.h"

#include <cerrno>

namespace {
// Any name FileWriter counts as temporary reads as "<temporary>". Here only unlink lines pass
// through it.
QString shown(const QString& name) {
    return FileWriter::isTemporaryName(name) ? QStringLiteral("<temporary>") : name;
}
} // namespace

void RecordingCalls::record(const QString& call) {
    // The lock covers only the append. `calls` itself is read without it, so it is read only once
    // the run is over.
    const std::lock_guard lock(m_mutex);
    calls << call;
}

int RecordingCalls::createAnonymous(int folder) {
    // The refusal comes before any real call and is not recorded, so `calls` holds only what
    // reached the system.
    return noAnonymousFiles ? -EOPNOTSUPP : FileCalls::createAnonymous(folder);
}

int RecordingCalls::write(int fd, const QByteArray& data, const QString& name) {
    record("write " + name);
    return FileCalls::write(fd, data, name);
}

int RecordingCalls::link(int fd, int folder, const QString& name) {
    // Linked under a temporary name, the file is not in place yet: the rename puts it there.
    if (!FileWriter::isTemporaryName(name))
        record("place " + name);
    return FileCalls::link(fd, folder, name);
}

int RecordingCalls::rename(int folder, const QString& from, const QString& to) {
    // A rename from a temporary name records "place TO", the same line that a link under the final
    // name gives. For example, renaming a temporary file to "a.gpx" records "place a.gpx".
    record(FileWriter::isTemporaryName(from) ? "place " + to : "rename " + from + " to " + to);
    return FileCalls::rename(folder, from, to);
}

int RecordingCalls::renameNoReplace(int folder, const QString& from, const QString& to) {
    // This is recorded as a rename even when `from` is temporary, unlike rename above.
    record("rename " + from + " to " + to);
    return FileCalls::renameNoReplace(folder, from, to);
}

int RecordingCalls::sync(int fd, const QString& name) {
    record("sync " + name);
    // The sync is recorded first. When the name matches failSyncOf, EIO comes back and the real
    // sync is never made.
    return name == failSyncOf ? EIO : FileCalls::sync(fd, name);
}

int RecordingCalls::syncFolder(int folder) {
    // The line names no folder, so every folder sync reads the same.
    record(QStringLiteral("dirsync"));
    return FileCalls::syncFolder(folder);
}

int RecordingCalls::unlink(int folder, const QString& name) {
    record("unlink " + shown(name));
    return FileCalls::unlink(folder, name);
}
