// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/PartName.h"

namespace {
const QString kLead = QStringLiteral(" part ");
}

QString PartName::of(std::int64_t n) const {
    return m_base + kLead + QString::number(n) + u'.' + kExtension;
}

std::int64_t PartName::numberOf(const QString& fileName, Qt::CaseSensitivity cs) const {
    const QString lead = m_base + kLead;
    const QString tail = u'.' + kExtension;
    if (fileName.size() <= lead.size() + tail.size() || !fileName.startsWith(lead, cs) ||
        !fileName.endsWith(tail, cs))
        return 0;
    const QString digits = fileName.mid(lead.size(), fileName.size() - lead.size() - tail.size());
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    // Only the plain form a run writes: no sign, no leading zeros, no spaces.
    return ok && n >= 1 && QString::number(n) == digits ? std::int64_t(n) : 0;
}
