// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/PartText.h"

void PartText::restart() {
    m_bytes.resize(0);
    m_bytes.append(kHeader.data(), qsizetype(kHeader.size()));
    m_caches = 0;
    // The bytes taken are reset with the count, so length() starts again at the header's 43 bytes.
    m_taken = 0;
}

void PartText::take() {
    // Counting the dropped bytes keeps length() unchanged. With 43 + 100 held, a take gives taken
    // 143, held 0, length 143.
    m_taken += std::int64_t(m_bytes.size());
    // Keeps its memory for the next piece.
    m_bytes.resize(0);
}

void PartText::append(std::string_view cacheText) {
    m_bytes.append(cacheText.data(), qsizetype(cacheText.size()));
    ++m_caches;
}

const QByteArray& PartText::close() {
    // After a take, the bytes returned are only those appended since, plus the footer.
    m_bytes.append(kFooter.data(), qsizetype(kFooter.size()));
    return m_bytes;
}
