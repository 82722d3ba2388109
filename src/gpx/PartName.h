// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The names of the part files of one split: base + " part " + n + ".gpx".
class PartName {
public:
    // Every part is a GPX file, whatever dots the source's name holds.
    static inline const QString kExtension = QStringLiteral("gpx");

    explicit PartName(const QString& base) : m_base(base) {}

    // The name of part n (from 1), in plain decimal digits.
    QString of(std::int64_t n) const;

    // n when `fileName` is exactly the name of part n, otherwise 0; `cs` says whether case
    // counts, as it does not on the FAT file system of a memory card.
    std::int64_t numberOf(const QString& fileName,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

private:
    QString m_base;
};
