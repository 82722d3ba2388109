// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunFileNames.h"

#include "gpx/PartName.h"
#include "gpx/SafeFileName.h"

#include <algorithm>

RunFileNames RunFileNames::of(const project& record, const ProcessOptions& options) {
    const qsizetype caches = record.cacheCount;
    const qsizetype lastPart = std::max<qsizetype>(caches, 1);
    const QString source = record.GPXFile.displayName();

    // Room for the longest suffix: " part N.ext" of the last part the split can make, or
    // "Log " and ".txt" (".prc" is shorter still).
    const QString lastPartSuffix = PartName(QString()).of(lastPart);
    constexpr qsizetype kLogFileExtra = sizeof("Log .txt") - 1;
    const qsizetype room = SafeFileName::roomBefore(
        std::max<qsizetype>(lastPartSuffix.toUtf8().size(), kLogFileExtra));

    // No part may take the source's name (a folder "x part 2" holds "x part 2.gpx"): writing a
    // part there would replace the source, and the deletion that follows would remove that
    // part. The .prc file and the log file end otherwise than parts do.
    // Case is ignored, as on the FAT file system of a memory card.
    const auto takesTheSource = [&](const QString& base) {
        const std::int64_t n = PartName(base).numberOf(source, Qt::CaseInsensitive);
        return n >= 1 && n <= lastPart;
    };
    // The longest start of `wanted` that fits, with a "_" after it where the plain one would
    // take the source's name.
    const auto partBaseOf = [&](const QString& wanted) {
        const QString plain = SafeFileName::shortened(wanted, room);
        return takesTheSource(plain) ? SafeFileName::shortened(wanted, room - 1) + u'_' : plain;
    };

    const QString query = SafeFileName::of(record.GCQueryName, record.name);
    RunFileNames names;
    names.prcBase = SafeFileName::shortened(query, room);
    // The folder's own name exists in the file system, but with a suffix it may not fit.
    names.partBase = partBaseOf(options.renameGPX ? query : record.name);
    // The log file ends in ".txt", the parts in ".gpx": it never takes a part's name.
    names.logBase = names.prcBase;
    return names;
}
