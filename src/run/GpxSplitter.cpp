// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/GpxSplitter.h"

#include "async/WorkQueue.h"
#include "files/Failure.h"
#include "files/FolderItem.h"
#include "gpx/CacheSerializer.h"
#include "gpx/PartName.h"
#include "gpx/PartText.h"
#include "run/WriteFailureText.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>

namespace {

constexpr int kScrollAfterCache = 9999;

// The part files of this name series that are in the folder before the split, by number:
// files only, not folders or links, which no run writes, and not the source itself (the
// folder "x part 9" holds "x part 9.gpx").
std::map<std::int64_t, QString> partsInFolder(FileCalls& calls, const QString& folder,
                                              const PartName& names, const QString& source) {
    std::map<std::int64_t, QString> parts;
    const QStringList files = calls.listFiles(folder);
    for (const QString& file : files)
        if (const std::int64_t n = names.numberOf(file); n > 0 && file != source)
            parts[n] = file;
    return parts;
}

// Whether the user's home trash can take a file. Qt 6.4 falls back on it for every file, and
// when it cannot be made there, moves the file into "files" below the working folder instead
// of failing: so no file is handed to it without this trash.
bool homeTrashUsable() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QFileInfo trash(data + QStringLiteral("/Trash"));
    if (trash.exists())
        return trash.isDir() && trash.isWritable();
    const QFileInfo folder(data);
    return folder.isDir() && folder.isWritable();
}

// Writes the share of `cache` after what `text` holds: the nodes from `share` (a comment or
// instruction before the cache travels with it) to the cache's end, or to the root's end after
// the last cache (`next` empty). `node` is scratch. Returns what the serializer changed.
CacheSerializer::Changes writeShare(const CacheSerializer& serializer, pugi::xml_node share,
                                    pugi::xml_node cache, pugi::xml_node next, std::string& text,
                                    std::string& node) {
    const pugi::xml_node end = next ? cache.next_sibling() : pugi::xml_node();
    // Most shares are the cache alone: written in place, not copied.
    if (text.empty() && share == cache && cache.next_sibling() == end)
        return serializer.serialize(cache, text);
    CacheSerializer::Changes changes;
    for (pugi::xml_node n = share; n != end; n = n.next_sibling()) {
        changes += serializer.serialize(n, node);
        text += node;
    }
    return changes;
}

} // namespace

GpxSplitter::GpxSplitter(const project& record, const ProcessOptions& options,
                         const QString& partBase, ProcessLog& log, RunOutput& out,
                         FileWriter& writer, PartChecker* checker)
    : m_record(record), m_options(options), m_partBase(partBase), m_log(log), m_out(out),
      m_writer(writer), m_checker(checker) {}

std::int64_t GpxSplitter::limitFor(std::int64_t kilobytes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 1024;
    const std::int64_t k = std::clamp<std::int64_t>(kilobytes, 0, kLargest);
    return 1024 * k - 1024;
}

GpxSplitter::Outcome GpxSplitter::run() {
    const pugi::xml_node root = m_record.xcontent;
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
    const PartName names(m_partBase);
    const std::map<std::int64_t, QString> earlierParts =
        partsInFolder(m_writer.calls(), m_record.path, names, m_record.GPXFile.name());
    const QString folderName = FolderItem(m_record.path).displayName();
    const CacheSerializer serializer(root, {m_options.removeHTML, m_options.removeDescriptions});
    // What the serializer changed: of the part being filled, and of the parts put in place.
    CacheSerializer::Changes partChanges;
    std::int64_t htmlRemoved = 0;
    std::int64_t cachesEmptied = 0;
    std::int64_t partCachesEmptied = 0;
    CacheSerializer::Changes shareChanges;

    pugi::xml_node cache = layout.firstCache();
    Outcome outcome;
    outcome.caches = cacheTotal;
    // The parts put in place, in order; a part whose sync fails later leaves it again (but
    // stays in `placed`).
    std::vector<PartReadBack::Written> written;
    std::set<QString> placed;
    bool told = false; // the user has been shown the message of a failed part
    // Logs the files found not written and tells the user of the first; true when a part
    // was among them.
    const auto reportFailures = [&]() {
        const std::vector<FileWriter::NotWritten> failures = m_writer.takeFailures();
        bool partFailed = false;
        for (const FileWriter::NotWritten& failure : failures) {
            const QString line = WriteFailureText::logLine(failure, folderName);
            m_log.append(line);
            if (failure.name.isEmpty()) {
                outcome.folderSynced = false;
            } else {
                std::erase_if(written, [&](const PartReadBack::Written& w) {
                    return w.name == failure.name;
                });
                ++outcome.failedParts;
                partFailed = true;
            }
            if (outcome.notDone.isEmpty())
                outcome.notDone = line;
        }
        if (!failures.empty() && !told) {
            told = true;
            m_out.message(WriteFailureText::message(failures.front(), folderName));
        }
        return partFailed;
    };
    PartText part;
    PartReadBack::Expectation expected;
    std::string cacheText;
    // The text of the cache being placed: in cacheText, or in a batch written ahead.
    std::string_view shown;
    std::int64_t cacheLength = 0;
    bool haveText = false;   // shown holds `cache`, refused by the previous part
    std::int64_t number = 1; // the cache's number, from 1
    // The first node of the current cache's share: a comment or processing instruction before
    // a cache travels with it, and what ends the root with the last cache.
    pugi::xml_node share = cache;
    std::string nodeText;

    // Changed descriptions cost far more to write than caches as they stand: they are written
    // ahead in batches on threads of their own, in document order, while the split fills its
    // parts. The walk mirrors the split's own, so the next cache of `current` is the split's.
    struct Ahead {
        pugi::xml_node share, cache, next;
        // Where its text lies in its batch's text.
        std::size_t begin, end;
        CacheSerializer::Changes changes;
    };
    // A batch's caches, their texts one after the other in one buffer.
    struct Batch {
        std::vector<Ahead> caches;
        std::string text;
    };
    const bool writeAhead = m_options.removeHTML || m_options.removeDescriptions;
    Batch current;
    std::size_t taken = 0; // caches of `current` the split has taken
    pugi::xml_node walkCache = cache;
    pugi::xml_node walkShare = cache;
    const auto writeBatch = [&serializer](Batch& batch) {
        std::string node;
        for (Ahead& a : batch.caches) {
            a.begin = batch.text.size();
            a.changes = writeShare(serializer, a.share, a.cache, a.next, batch.text, node);
            a.end = batch.text.size();
        }
    };
    // The batches being written on threads of their own while the split uses the one before,
    // oldest first. Two at a time keep two cores busy while the split waits for the next. The
    // threads last the whole split: a thread per batch would set up its parser and its memory
    // anew for every batch.
    constexpr std::size_t kInFlight = 2;
    std::deque<std::future<Batch>> coming;
    WorkQueue pool(kInFlight);
    // The text buffers of batches used up, for the batches to come: fresh memory for every
    // batch would cost the system more than writing into it.
    std::vector<std::string> spare;
    const auto launch = [&]() {
        constexpr std::size_t kBatch = 256;
        Batch batch;
        while (walkCache && batch.caches.size() < kBatch) {
            const pugi::xml_node next = GpxLayout::nextCache(walkCache);
            batch.caches.push_back({walkShare, walkCache, next, 0, 0, {}});
            walkShare = walkCache.next_sibling();
            walkCache = next;
        }
        if (batch.caches.empty())
            return;
        if (!spare.empty()) {
            batch.text = std::move(spare.back());
            spare.pop_back();
            batch.text.clear();
        }
        coming.push_back(pool.submit([&writeBatch, b = std::move(batch)]() mutable {
            writeBatch(b);
            return std::move(b);
        }));
    };
    const auto nextBatch = [&]() {
        spare.push_back(std::move(current.text));
        while (coming.size() < kInFlight && walkCache)
            launch();
        current = coming.front().get();
        taken = 0;
        coming.pop_front();
        while (coming.size() < kInFlight && walkCache)
            launch();
    };

    std::int64_t partNumber = 0;
    bool stopped = false;
    try {
        while (cache && !stopped) {
            ++partNumber;
            const QString partName = names.of(partNumber);
            part.restart();
            partChanges = {};
            partCachesEmptied = 0;
            while (cache) {
                m_out.progress(int(double(number) / double(cacheTotal) * 100.0));
                const pugi::xml_node next = GpxLayout::nextCache(cache);
                if (!haveText) {
                    if (writeAhead) {
                        if (taken == current.caches.size())
                            nextBatch();
                        const Ahead& a = current.caches[taken++];
                        shown = std::string_view(current.text).substr(a.begin, a.end - a.begin);
                        shareChanges = a.changes;
                    } else {
                        cacheText.clear();
                        shareChanges =
                            writeShare(serializer, share, cache, next, cacheText, nodeText);
                        shown = cacheText;
                    }
                    cacheLength = std::int64_t(shown.size());
                }
                const bool fits = part.length() + cacheLength < limit;
                // A cache that does not fit even into an empty part still gets a part of its
                // own: refusing it there would start empty parts forever.
                if (!fits && part.caches() > 0) {
                    haveText = true;
                    m_out.redraw();
                    break;
                }
                part.append(shown);
                partChanges.htmlRemoved += shareChanges.htmlRemoved;
                if (shareChanges.emptied > 0)
                    ++partCachesEmptied;
                expected.add(cache);
                haveText = false;
                const QString label = GpxLayout::labelOf(cache);
                m_log.append(QStringLiteral("Cache #") + QString::number(number) +
                             QStringLiteral(" (") + label + QStringLiteral(") written to ") +
                             partName);
                m_out.scrollToEnd(kScrollAfterCache);
                if (!fits)
                    m_log.append(QStringLiteral("Warning: Cache #") + QString::number(number) +
                                 QStringLiteral(" (") + label +
                                 QStringLiteral(") does not fit into a part of ") +
                                 QString::number(m_options.maxFileSizeKB) +
                                 QStringLiteral("kB; it has been written on its own to ") +
                                 partName + QStringLiteral("."));
                ++number;
                share = cache.next_sibling();
                cache = next;
                m_out.redraw();
                if (!fits)
                    break;
            }
            const QByteArray& bytes = part.close();
            PartReadBack::Written done = expected.close(partName, bytes);
            if (m_writer.write(partName, bytes)) {
                if (m_checker)
                    m_checker->add(done);
                written.push_back(std::move(done));
                placed.insert(partName);
                htmlRemoved += partChanges.htmlRemoved;
                cachesEmptied += partCachesEmptied;
            }
            // A part that could not be written stops the split: the parts after it could not
            // make up for it, since the source is kept anyway.
            stopped = reportFailures();
        }
    } catch (const std::bad_alloc&) {
        // The part being filled holds most of the memory the split took: given back first,
        // so that the lines below can be written.
        part = PartText();
        cacheText = std::string();
        current = Batch();
        spare = std::vector<std::string>();
        stopped = true;
        const QString line = WriteFailureText::outOfMemory();
        m_log.append(line);
        outcome.notDone = line;
        m_out.message(line);
        told = true;
    }
    // The parts' data and names reach the disk before anything relies on them.
    m_writer.syncWritten();
    stopped = reportFailures() || stopped;

    outcome.parts = std::int64_t(written.size());
    const QString tail = QStringLiteral(" parts generated with maximum file size of ") +
                         QString::number(m_options.maxFileSizeKB) + QStringLiteral("kB.");
    if (!stopped) {
        m_log.append(QStringLiteral("Splitting complete. ") + QString::number(cacheTotal) +
                     QStringLiteral(" Caches processed. ") + QString::number(outcome.parts) + tail);
    } else {
        std::int64_t cachesWritten = 0;
        for (const PartReadBack::Written& w : written)
            cachesWritten += w.caches;
        const QString summary =
            QStringLiteral("Splitting stopped. ") + QString::number(cachesWritten) +
            QStringLiteral(" of ") + QString::number(cacheTotal) +
            QStringLiteral(" Caches processed. ") + QString::number(outcome.parts) + tail;
        m_log.append(summary);
        outcome.notDone = summary;
    }
    // Emptied descriptions leave no HTML to remove: with both options one line says both.
    if (m_options.removeDescriptions)
        m_log.append(QStringLiteral("Descriptions removed from ") + QString::number(cachesEmptied) +
                     (m_options.removeHTML
                          ? QStringLiteral(" caches, so no HTML tags were left to remove.")
                          : QStringLiteral(" caches.")));
    else if (m_options.removeHTML)
        m_log.append(QStringLiteral("HTML tags removed from ") + QString::number(htmlRemoved) +
                     QStringLiteral(" cache descriptions."));
    outcome.written = std::move(written);

    // Parts of an earlier run beside these: copied together, they would repeat caches. They
    // go to the trash, where the user can still get them back.
    const bool trash = !earlierParts.empty() && homeTrashUsable();
    for (const auto& [n, name] : earlierParts) {
        if (placed.count(name)) {
            m_log.append(name + QStringLiteral(" of an earlier run has been replaced."));
        } else if (trash && QFile::moveToTrash(m_record.path + name)) {
            m_writer.noteChange();
            m_log.append(name + QStringLiteral(" of an earlier run has been moved to the trash."));
        } else {
            m_log.append(name + QStringLiteral(" of an earlier run is still in the folder; it "
                                               "is not one of the parts of this run."));
        }
    }
    return outcome;
}
