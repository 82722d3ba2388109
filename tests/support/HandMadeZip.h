// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PocketQueryFixture.h"
#include <QByteArray>
#include <QString>
#include <string>
#include <sys/types.h>
#include <vector>

// An entry of a zip made by hand with libzip, as a download or an attack would hold it.
struct ZipEntry {
    // As stored: "../x", "/abs" and "dir/" are kept as they are.
    std::string name;
    QByteArray data;
    // The unix mode in the external attributes (S_IFLNK | 0777 for a link); 0 leaves libzip's.
    mode_t mode = 0;
};

// Writes a deflated archive of `entries` to the new file `path`; false when libzip failed.
bool writeZip(const QString& path, const std::vector<ZipEntry>& entries);

// The name an entry of "1234567.zip" has once extracted into `folder` (a folder name beside
// it): "1234567.gpx", "1234567.prc" and "1234567-wpts.gpx" are named like the folder, others
// keep their names.
QString nameInFolder(const QString& folder, const std::string& entry);

// The files of a generated query folder named `pq.folderName`, as zip entries in name order;
// with `today`, the additional waypoints file NAME-wpts.gpx in place of the .prc.
std::vector<ZipEntry> queryZipEntries(PocketQuerySpec pq, bool today);
