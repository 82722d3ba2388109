// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
FolderChooser::Hook& hook() {
    static FolderChooser::Hook h;
    return h;
}

// The chooser opens where the user last found a project, else in the home folder.
QString& startFolder() {
    static QString folder = QDir::homePath();
    return folder;
}
} // namespace

void FolderChooser::setHook(Hook h) {
    hook() = std::move(h);
}

QString FolderChooser::choose(QWidget* parent) {
    if (hook())
        return hook()();
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Open Folder"), startFolder(), QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        startFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}
