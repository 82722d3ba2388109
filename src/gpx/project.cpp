// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/project.h"

#include "files/Failure.h"

QString project::getXMLChild(const QString& key) const {
    const bool known = key == u"name" || key == u"time" || key == u"numberOfCaches";
    // Unknown keys return empty before the loaded check, so they never throw, even with no
    // document loaded.
    if (!known)
        return {};
    if (!xcontent) {
        // The message names the .gpx file found at the scan, or NAME.gpx built from the folder's
        // name when none was found.
        const QString file =
            GPXFile.isEmpty() ? name + QStringLiteral(".gpx") : GPXFile.displayName();
        throw Failure(QStringLiteral("The GPX file %1 has not been loaded.").arg(file));
    }
    const GpxLayout layout(xcontent);
    if (key == u"name") {
        const QString queryName = layout.queryName();
        return queryName.isEmpty() ? name : queryName;
    }
    if (key == u"time")
        return layout.timeText();
    // The count comes from the field set at load, not from the layout.
    return QString::number(cacheCount);
}
