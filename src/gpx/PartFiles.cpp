// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/PartFiles.h"

#include <QRegularExpression>

bool PartFiles::isPartName(const QString& fileName) {
    // Case does not count, as it does not on a memory card's file system.
    static const QRegularExpression pattern(QStringLiteral("^.+ part [0-9]+\\.gpx$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // At least one character must stand before " part ". "Query part 3.GPX" matches, while "part
    // 3.gpx" and "Query part .gpx" do not.
    return pattern.match(fileName).hasMatch();
}

PartFiles::Seen PartFiles::in(const QString& folderPath, FileCalls& calls) {
    Seen seen;
    const QStringList names = calls.listFiles(folderPath);
    // Listing and opening are separate calls. When opening fails, the names listed are still kept.
    const int folder = calls.openFolder(folderPath);
    for (const QString& name : names) {
        if (!isPartName(name))
            continue;
        struct stat status {};
        // operator[] puts a default identity in first. A part whose folder could not be opened or
        // whose stat fails stays in the map with that identity.
        FileIdentity& identity = seen[name];
        if (folder >= 0 && calls.statAt(folder, name, status) == 0)
            identity = FileIdentity::of(status);
    }
    // Closed only when it was opened, since a negative value is no descriptor.
    if (folder >= 0)
        calls.close(folder);
    return seen;
}
