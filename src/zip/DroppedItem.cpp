// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/DroppedItem.h"

#include "zip/PocketQueryZip.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

// Tests a local path in order: a directory, a real zip, a file named like a zip that is not one,
// then NAME.gpx inside folder NAME. Anything else, including any non-local URL, falls to the
// general refusal. Each return sets either path or refusal.
DroppedItem DroppedItem::of(const QUrl& url, FileCalls& calls) {
    DroppedItem item;
    QString shown = url.toDisplayString(QUrl::PreferLocalFile);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // A path whose file name is empty, such as a root or one ending in a separator, is shown
        // whole in native form.
        shown = info.fileName().isEmpty() ? QDir::toNativeSeparators(path) : info.fileName();
        struct stat status;
        // A directory is tested first, so a folder named "x.zip" opens as a folder.
        if (calls.statPath(path, true, status) == 0 && S_ISDIR(status.st_mode)) {
            item.path = path;
            return item;
        }
        if (PocketQueryZip::isZip(path, calls)) {
            item.path = path;
            return item;
        }
        // A page saved under a zip's name (a download that asked to sign in first).
        if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0 &&
            calls.statPath(path, true, status) == 0 && S_ISREG(status.st_mode)) {
            item.refusal =
                QStringLiteral("\"%1\" cannot be opened: it is not a zip archive.").arg(shown);
            return item;
        }
        // The query's document in its folder: the folder is what was meant.
        const QString folder = info.absolutePath();
        // For example, "/q/1234567/1234567.gpx" opens "/q/1234567". The "gpx" suffix must match
        // exactly, while "zip" above matches in any case.
        if (info.suffix() == QLatin1String("gpx") &&
            info.completeBaseName() == QFileInfo(folder).fileName() &&
            calls.statPath(path, true, status) == 0 && S_ISREG(status.st_mode)) {
            item.path = folder;
            return item;
        }
    }
    item.refusal = QStringLiteral("\"%1\" cannot be opened: drop a folder that holds a Pocket "
                                  "Query, or the Pocket Query's zip file.")
                       .arg(shown);
    return item;
}
