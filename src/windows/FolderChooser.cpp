// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {
FolderChooser::Hook& hook() {
    static FolderChooser::Hook h;
    return h;
}

// A path typed into the dialog's name field, as the user means it: relative to the folder the
// dialog shows, "~" for the home folder.
QString typedFolder(const QFileDialog& dialog) {
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString typed = field ? field->text().trimmed() : QString();
    if (typed.isEmpty())
        return {};
    if (typed == u"~" || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    const QFileInfo item(dialog.directory(), typed);
    return item.isDir() ? QDir::cleanPath(item.absoluteFilePath()) : QString();
}
} // namespace

void FolderChooser::setHook(Hook h) {
    hook() = std::move(h);
}

QString FolderChooser::choose(QWidget* parent, QString& startFolder) {
    if (hook())
        return hook()();
    // Qt 6.4's getExistingDirectory can answer with the folder the dialog shows instead of
    // the one typed into it: opened in ~/q, "~/q/pq3000" and Return gave ~/q. A dialog of our
    // own answers with what the user typed, else with what was selected.
    QFileDialog dialog(parent, QStringLiteral("Open Folder"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString typed;
    QObject::connect(&dialog, &QFileDialog::accepted, &dialog,
                     [&dialog, &typed] { typed = typedFolder(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList selected = dialog.selectedFiles();
    const QString chosen = !typed.isEmpty() ? typed : selected.value(0);
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return {};
    startFolder = QFileInfo(chosen).absolutePath();
    return QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}
