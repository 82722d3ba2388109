// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxDate.h"

#include <QDateTime>
#include <QLocale>

// Whether text must be an ISO date-time with an optional fractional part and offset; it is trimmed
// first.
QDate readGpxDate(const QString& text, QDate fallback) {
    // Empty or unreadable text parses to an invalid date-time, so the fallback is returned.
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.date() : fallback;
}

QString longDate(QDate date) {
    return QLocale::system().toString(date, QLocale::LongFormat);
}
