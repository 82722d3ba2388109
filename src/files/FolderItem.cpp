// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FolderItem.h"

#include <QDir>
#include <QFileInfo>

FolderItem::FolderItem(const QString& path) {
    if (path.isEmpty())
        return;
    // Cleaning the absolute path drops "." and ".." parts, doubled slashes and a trailing slash,
    // so "docs/./a/" resolves against the working directory to ".../docs/a".
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_path = clean;
}

QString FolderItem::name() const {
    return QFileInfo(m_path).fileName();
}

QString FolderItem::displayName() const {
    return name();
}

QString FolderItem::absolutePath() const {
    if (m_path.isEmpty())
        return {};
    // Only a folder gets the trailing slash; after cleaning, only the root "/" already ends with
    // one.
    if (isFolder() && !m_path.endsWith(u'/'))
        return m_path + u'/';
    return m_path;
}

bool FolderItem::exists() const {
    // QFileInfo::exists follows links; a dangling link still occupies the name.
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    return info.exists() || info.isSymLink();
}

bool FolderItem::isFolder() const {
    // isDir() follows links, so a link to a folder counts as a folder here.
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}
