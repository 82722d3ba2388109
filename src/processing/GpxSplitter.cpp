// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/GpxSplitter.h"

#include "platform/Failure.h"
#include "platform/FileWriter.h"
#include "processing/CacheSerializer.h"
#include "processing/PartName.h"
#include "processing/PartText.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Passed to scrollToEnd after each cache is logged.
constexpr int kScrollAfterCache = 9999;

} // namespace

GpxSplitter::GpxSplitter(const project& record, const ProcessOptions& options,
                         const QString& partBase, ProcessLog& log, RunOutput& out)
    : m_record(record), m_options(options), m_partBase(partBase), m_log(log), m_out(out) {}

// Clamping keeps 1024 * k from overflowing, and negative sizes become 0. Example: 100 kB gives
// 102400 - 1024 = 101376 characters. With 0 kB the limit is -1024, so nothing fits and each cache
// gets a part of its own.
std::int64_t GpxSplitter::limitFor(std::int64_t kilobytes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 1024;
    const std::int64_t k = std::clamp<std::int64_t>(kilobytes, 0, kLargest);
    return 1024 * k - 1024;
}

GpxSplitter::Outcome GpxSplitter::run() {
    const pugi::xml_node root = m_record.xcontent;
    // Throws when there is no document or no GPX file.
    if (!root || m_record.GPXFile.isEmpty())
        throw Failure(QStringLiteral("The GPX file %1.gpx has not been loaded, so it cannot be "
                                     "split.")
                          .arg(m_record.name));

    const GpxLayout layout(root);
    const std::int64_t cacheTotal = layout.cacheCount();
    m_log.start(QStringLiteral("Splitting file ") + m_record.GPXFile.absolutePath() +
                QStringLiteral(". ") + QString::number(cacheTotal) +
                QStringLiteral(" Caches found to process."));

    const std::int64_t limit = limitFor(m_options.maxFileSizeKB);
    // Every part takes the extension found in the source's display name.
    const PartName names(m_partBase, PartName::extensionOf(m_record.GPXFile.displayName()));
    const CacheSerializer serializer(root);

    pugi::xml_node cache = layout.firstCache();

    Outcome outcome;
    PartText part;
    std::string cacheText;
    std::int64_t cacheLength = 0;
    bool haveText = false;   // cacheText holds `cache`, refused by the previous part
    std::int64_t number = 1; // the cache's number, from 1

    // The outer loop builds one part per pass, and the inner loop fills it with caches until one
    // does not fit or the caches run out.
    while (cache) {
        // Parts are counted even when writing fails, so the part numbers stay consecutive.
        const std::int64_t partNumber = outcome.parts + 1;
        const QString partName = names.of(partNumber);
        part.restart();
        while (cache) {
            // The percentage is the number of the current cache out of the total. For example,
            // cache 3 of 12 gives 25.
            m_out.progress(int(double(number) / double(cacheTotal) * 100.0));
            if (!haveText) {
                serializer.serialize(cache, cacheText);
                cacheLength = PartText::codePoints(cacheText);
            }
            // Lengths are compared in characters, not bytes, and the footer is not counted.
            const bool fits = part.length() + cacheLength < limit;
            // A cache that does not fit even into an empty part still gets a part of its
            // own: refusing it there would start empty parts forever.
            if (!fits && part.caches() > 0) {
                // The refused cache keeps its serialized text, so the next part reuses it without
                // serializing it again.
                haveText = true;
                m_out.redraw();
                break;
            }
            part.append(cacheText, cacheLength);
            haveText = false;
            const QString label = GpxLayout::labelOf(cache);
            m_log.append(QStringLiteral("Cache #") + QString::number(number) +
                         QStringLiteral(" (") + label + QStringLiteral(") written to ") + partName);
            m_out.scrollToEnd(kScrollAfterCache);
            if (!fits)
                m_log.append(QStringLiteral("Warning: Cache #") + QString::number(number) +
                             QStringLiteral(" (") + label +
                             QStringLiteral(") does not fit into a part of ") +
                             QString::number(m_options.maxFileSizeKB) +
                             QStringLiteral("kB; it has been written on its own to ") + partName +
                             QStringLiteral("."));
            ++number;
            cache = cache.next_sibling();
            m_out.redraw();
            // An oversized cache closes its part at once, so no other cache joins it.
            if (!fits)
                break;
        }
        // A failed write is reported and counted, but splitting goes on with the next part.
        if (!FileWriter::writeWhole(m_record.path + partName, part.close())) {
            m_out.message(QStringLiteral("The text file could not be created."));
            ++outcome.failedParts;
        }
        ++outcome.parts;
    }

    m_log.append(QStringLiteral("Splitting complete. ") + QString::number(cacheTotal) +
                 QStringLiteral(" Caches processed. ") + QString::number(outcome.parts) +
                 QStringLiteral(" parts generated with maximum file size of ") +
                 QString::number(m_options.maxFileSizeKB) + QStringLiteral("kB."));
    return outcome;
}
