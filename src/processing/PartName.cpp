// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/PartName.h"

#include "platform/TextFields.h"

// Takes field 2 of the name split at '.'.
QString PartName::extensionOf(const QString& sourceDisplayName) {
    return nthField(sourceDisplayName, u'.', 2);
}

QString PartName::of(std::int64_t n) const {
    // Example: base "Q", n = 3 and extension "gpx" give "Q part 3.gpx".
    return m_base + QStringLiteral(" part ") + QString::number(n) + u'.' + m_extension;
}
