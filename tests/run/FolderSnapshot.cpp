// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderSnapshot.h"

#include "PocketQueryFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

// Walks the whole tree, hidden and system entries included, keying each entry by its path relative
// to `folder`. A link is tested before a folder, so a link to a folder is stored as its target.
// Without QDirIterator::FollowSymlinks the walk does not descend through it.
FolderSnapshot snapshotOf(const QString& folder) {
    FolderSnapshot snapshot;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // For folder "/p" and file "/p/sub/a.gpx" the key is "sub/a.gpx", the form
        // withoutSubfolder and lostOrChanged match against.
        const QString name = root.relativeFilePath(info.filePath());
        if (info.isSymLink())
            snapshot[name] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            snapshot[name] = "folder";
        else
            snapshot[name] = readFile(info.filePath());
    }
    return snapshot;
}

QStringList namesOf(const FolderSnapshot& snapshot) {
    QStringList names;
    // Each entry is a (relative path, content) pair of the map; only the path is kept.
    for (const auto& entry : snapshot)
        names << entry.first;
    names.sort();
    return names;
}

FolderSnapshot withoutSubfolder(const FolderSnapshot& snapshot, const QString& inside) {
    FolderSnapshot out;
    for (const auto& [name, content] : snapshot)
        if (name != inside && !name.startsWith(inside + u'/'))
            out[name] = content;
    return out;
}

QStringList lostOrChanged(const FolderSnapshot& before, const FolderSnapshot& after,
                          const QStringList& mayChange) {
    QStringList problems;
    // Only entries of `before` are checked, so anything that appears only in `after` is never
    // reported. A folder's content is the word "folder", so a folder counts as changed only if it
    // became a file or a link.
    for (const auto& [name, content] : before) {
        // Names are matched exactly, so naming a folder here does not exempt the entries beneath
        // it.
        if (mayChange.contains(name))
            continue;
        const auto found = after.find(name);
        if (found == after.end())
            problems << name + QStringLiteral(" has gone");
        else if (found->second != content)
            problems << name + QStringLiteral(" has changed");
    }
    return problems;
}
