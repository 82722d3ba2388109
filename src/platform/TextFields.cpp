// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFields.h"

// Separators plus one: "a,,b" with ',' gives 3, and an empty text gives 1.
qsizetype countFields(const QString& text, QChar separator) { return text.count(separator) + 1; }

QString nthField(const QString& text, QChar separator, qsizetype n) {
    if (n < 1)
        return {};
    qsizetype start = 0;
    // Each pass moves start past one separator: for n = 3 in "a,b,c", start goes 0, 2, 4, and mid
    // from 4 with length -1 gives "c".
    for (qsizetype field = 1; field < n; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}
