// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/GpxSplitter.h"

#include "files/Failure.h"
#include "files/FolderItem.h"
#include "gpx/AdditionalWaypoints.h"
#include "gpx/CacheSerializer.h"
#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxStream.h"
#include "gpx/PartName.h"
#include "gpx/PartText.h"
#include "run/CacheTexts.h"
#include "run/WriteFailureText.h"

#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr int kScrollAfterCache = 9999;

// The bytes a part holds before they go to its file ahead of the part's end: a part of the
// usual sizes is written whole, in one write, and no part of any size is held whole.
constexpr qsizetype kWriteAhead = qsizetype(1) << 20;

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

// Where the split stands in the document, and what the caches of the part being filled changed.
struct GpxSplitter::Walk {
    // The cache's number, from 1.
    std::int64_t number = 1;
    // `text` holds the next cache's text, not yet placed (its cache is null after the last),
    // and `waypoints` the additional waypoints that go with it, written in `waypointText`.
    // After the last cache a unit is one waypoint without its cache, its text empty.
    bool haveText = false;
    CacheTexts::Text text;
    std::vector<pugi::xml_node> waypoints;
    std::string waypointText;
    // Every cache has been placed; the waypoints without theirs follow.
    bool cachesEnded = false;
    std::deque<pugi::xml_node> alone;
    // Of the part being filled.
    std::int64_t htmlRemoved = 0;
    std::int64_t emptied = 0;
    // Writing some of it ahead failed.
    bool partFailed = false;
};

GpxSplitter::Outcome GpxSplitter::run() {
    const pugi::xml_node root = m_record.xcontent;
    if (!root || m_record.GPXFile.isEmpty())
        throw Failure(QStringLiteral("The GPX file %1.gpx has not been loaded, so it cannot be "
                                     "split.")
                          .arg(m_record.name));
    Tally tally;
    tally.outcome.caches = m_record.cacheCount;
    tally.folderName = FolderItem(m_record.path).displayName();
    tally.outOfMemory = WriteFailureText::outOfMemory(WriteFailureText::sourceOf(m_record));
    m_log.start(QStringLiteral("Splitting file ") + m_record.GPXFile.absolutePath() +
                QStringLiteral(". ") + QString::number(tally.outcome.caches) +
                QStringLiteral(" Caches found to process."));
    const PartName names(m_partBase);
    const std::map<std::int64_t, QString> earlierParts =
        partsInFolder(m_writer.calls(), m_record.path, names, m_record.GPXFile.name());

    writeParts(names, tally);
    // The parts' data and names reach the disk before anything relies on them.
    m_writer.syncWritten();
    tally.stopped = reportFailures(tally) || tally.stopped;
    logSummary(tally);
    clearEarlierParts(earlierParts, tally.placed);
    return std::move(tally.outcome);
}

void GpxSplitter::writeParts(const PartName& names, Tally& tally) {
    const CacheSerializer serializer(m_record.xcontent,
                                     {m_options.removeHTML, m_options.removeDescriptions});
    // The document is read once more, a cache at a time, unless the scan had to load it whole.
    std::optional<GpxStream> stream;
    std::optional<CacheTexts> texts;
    PartText part;
    // Only a part that will be read back is summed.
    PartReadBack::Expectation expected(m_checker != nullptr);
    std::int64_t partNumber = 0;
    Walk walk;
    std::optional<AdditionalWaypoints> waypoints;
    try {
        if (m_record.wholeDocument) {
            texts.emplace(serializer, GpxLayout(m_record.xcontent).firstCache(),
                          m_options.removeHTML || m_options.removeDescriptions);
        } else {
            const QString shown = m_record.GPXFile.displayName();
            stream.emplace(m_record.GPXFile, m_writer.calls());
            if (stream->identity() != m_record.gpxIdentity)
                throw gpxChangedFailure(shown);
            try {
                stream->header();
            } catch (const GpxStream::NotStreamable&) {
                throw gpxChangedFailure(shown);
            }
            texts.emplace(serializer, *stream, shown);
        }
        if (m_options.includeWaypoints && !m_record.WaypointsFile.isEmpty()) {
            try {
                waypoints.emplace(m_record.WaypointsFile, m_writer.calls());
            } catch (const Failure& e) {
                throw Failure(QStringLiteral("Nothing has been split because the additional "
                                             "waypoints could not be read: ") +
                              e.message());
            }
            m_waypoints = &*waypoints;
            tally.outcome.waypointsFile = m_record.WaypointsFile.name();
            tally.outcome.waypointsIdentity = waypoints->identity();
            tally.outcome.waypoints = waypoints->count();
            tally.outcome.waypointsWholeInParts = waypoints->wholeInParts();
        }
        while (!tally.stopped) {
            if (!nextUnit(walk, *texts))
                break;
            const QString partName = names.of(++partNumber);
            part.restart();
            walk.htmlRemoved = 0;
            walk.emptied = 0;
            walk.partFailed = false;
            fillPart(part, expected, walk, *texts, partName, tally.outcome.caches);
            const QByteArray& bytes = part.close();
            PartReadBack::Written done =
                expected.close(partName, std::string_view(bytes.constData(), bytes.size()));
            bool written = false;
            if (m_partFile)
                written = m_writer.append(*m_partFile, bytes) &&
                          m_writer.finishAppending(std::move(m_partFile));
            else if (!walk.partFailed)
                written = m_writer.write(partName, bytes);
            m_partFile.reset();
            if (written) {
                if (m_checker)
                    m_checker->add(done);
                tally.outcome.written.push_back(std::move(done));
                tally.placed.insert(partName);
                tally.htmlRemoved += walk.htmlRemoved;
                tally.cachesEmptied += walk.emptied;
            }
            // A part that could not be written stops the split: the parts after it could not
            // make up for it, since the source is kept anyway.
            tally.stopped = reportFailures(tally);
        }
    } catch (const std::bad_alloc&) {
        // The part being filled holds most of the memory the split took: given back first,
        // so that the lines below can be written.
        part = PartText();
        m_partFile.reset();
        if (texts)
            texts->release();
        stop(tally, tally.outOfMemory);
    } catch (const Failure& e) {
        // The source is not what the scan read (or cannot be read now): the parts written
        // stay, and the source is kept.
        stop(tally, e.message());
    }
    m_waypoints = nullptr;
    // A part left unfinished by a failure above is not put in place.
    m_partFile.reset();
}

bool GpxSplitter::writeAhead(PartText& part, PartReadBack::Expectation& expected,
                             const QString& partName) {
    if (!m_partFile) {
        m_partFile = m_writer.beginAppending(partName);
        if (!m_partFile)
            return false;
    }
    const QByteArray& held = part.held();
    expected.addBytes(std::string_view(held.constData(), std::size_t(held.size())));
    const bool written = m_writer.append(*m_partFile, held);
    part.take();
    return written;
}

bool GpxSplitter::nextUnit(Walk& walk, CacheTexts& texts) {
    if (walk.haveText)
        return true;
    walk.waypoints.clear();
    walk.waypointText.clear();
    if (!walk.cachesEnded) {
        walk.text = texts.next();
        if (walk.text.cache) {
            if (m_waypoints && walk.text.cache.type() == pugi::node_element) {
                walk.waypoints = m_waypoints->takeFor(GpxLayout::labelOf(walk.text.cache));
                for (const pugi::xml_node w : walk.waypoints)
                    m_waypoints->appendText(w, walk.waypointText);
            }
            walk.haveText = true;
            return true;
        }
        walk.cachesEnded = true;
        walk.text = {};
        if (m_waypoints) {
            const std::vector<pugi::xml_node> rest = m_waypoints->takeRest();
            walk.alone.assign(rest.begin(), rest.end());
        }
    }
    if (walk.alone.empty())
        return false;
    walk.waypoints.push_back(walk.alone.front());
    walk.alone.pop_front();
    m_waypoints->appendText(walk.waypoints.front(), walk.waypointText);
    walk.haveText = true;
    return true;
}

void GpxSplitter::stop(Tally& tally, const QString& line) {
    tally.stopped = true;
    m_log.append(line);
    tally.outcome.notDone = line;
    m_out.message(line);
    tally.told = true;
}

void GpxSplitter::fillPart(PartText& part, PartReadBack::Expectation& expected, Walk& walk,
                           CacheTexts& texts, const QString& partName, std::int64_t cacheTotal) {
    const std::int64_t limit = limitFor(m_options.maxFileSizeKB);
    for (;;) {
        if (!nextUnit(walk, texts))
            return;
        const bool isCache = !walk.cachesEnded;
        m_out.progress(cacheTotal > 0 ? int(double(std::min(walk.number, cacheTotal)) /
                                            double(cacheTotal) * 100.0)
                                      : 100);
        // A cache and its waypoints are one unit: they are never parted.
        const std::int64_t unitLength =
            std::int64_t(walk.text.bytes.size()) + std::int64_t(walk.waypointText.size());
        const bool fits = part.length() + unitLength < limit;
        // A cache that does not fit even into an empty part still gets a part of its own:
        // refusing it there would start empty parts forever.
        if (!fits && part.caches() > 0) {
            m_out.redraw();
            return;
        }
        if (isCache) {
            part.append(walk.text.bytes);
            walk.htmlRemoved += walk.text.changes.htmlRemoved;
            if (walk.text.changes.emptied > 0)
                ++walk.emptied;
            expected.add(walk.text.cache);
        }
        if (!walk.waypoints.empty()) {
            part.append(walk.waypointText);
            for (const pugi::xml_node w : walk.waypoints)
                expected.addWaypoint(w, !isCache);
        }
        walk.haveText = false;
        if (part.held().size() >= kWriteAhead && !writeAhead(part, expected, partName)) {
            walk.partFailed = true;
            return;
        }
        if (!isCache) {
            m_out.redraw();
            if (!fits)
                return;
            continue;
        }
        const QString label = GpxLayout::labelOf(walk.text.cache);
        m_log.append(QStringLiteral("Cache #") + QString::number(walk.number) +
                     QStringLiteral(" (") + label + QStringLiteral(") written to ") + partName);
        m_out.scrollToEnd(kScrollAfterCache);
        if (!fits)
            m_log.append(QStringLiteral("Warning: Cache #") + QString::number(walk.number) +
                         QStringLiteral(" (") + label +
                         (walk.waypoints.empty()
                              ? QStringLiteral(") does not fit")
                              : QStringLiteral(") with its additional waypoints does not fit")) +
                         QStringLiteral(" into a part of ") +
                         QString::number(m_options.maxFileSizeKB) +
                         QStringLiteral("kB; it has been written on its own to ") + partName +
                         QStringLiteral("."));
        ++walk.number;
        m_out.redraw();
        if (!fits)
            return;
    }
}

bool GpxSplitter::reportFailures(Tally& tally) {
    const QString& folderName = tally.folderName;
    const std::vector<FileWriter::NotWritten> failures = m_writer.takeFailures();
    bool partFailed = false;
    for (const FileWriter::NotWritten& failure : failures) {
        const QString line = WriteFailureText::logLine(failure, folderName);
        m_log.append(line);
        if (failure.name.isEmpty()) {
            tally.outcome.folderSynced = false;
        } else {
            // A part whose sync fails leaves the parts written (but stays placed).
            std::erase_if(tally.outcome.written,
                          [&](const PartReadBack::Written& w) { return w.name == failure.name; });
            ++tally.outcome.failedParts;
            partFailed = true;
        }
        if (tally.outcome.notDone.isEmpty())
            tally.outcome.notDone = line;
    }
    // The user is shown the first failure of the split, once.
    if (!failures.empty() && !tally.told) {
        tally.told = true;
        m_out.message(WriteFailureText::message(failures.front(), folderName));
    }
    return partFailed;
}

void GpxSplitter::logSummary(Tally& tally) {
    Outcome& outcome = tally.outcome;
    outcome.parts = std::int64_t(outcome.written.size());
    const QString tail = QStringLiteral(" parts generated with maximum file size of ") +
                         QString::number(m_options.maxFileSizeKB) + QStringLiteral("kB.");
    if (!tally.stopped) {
        m_log.append(QStringLiteral("Splitting complete. ") + QString::number(outcome.caches) +
                     QStringLiteral(" Caches processed. ") + QString::number(outcome.parts) + tail);
    } else {
        std::int64_t cachesWritten = 0;
        for (const PartReadBack::Written& w : outcome.written)
            cachesWritten += w.caches - w.waypoints;
        const QString summary =
            QStringLiteral("Splitting stopped. ") + QString::number(cachesWritten) +
            QStringLiteral(" of ") + QString::number(outcome.caches) +
            QStringLiteral(" Caches processed. ") + QString::number(outcome.parts) + tail;
        m_log.append(summary);
        outcome.notDone = summary;
    }
    if (!outcome.waypointsFile.isEmpty())
        m_log.append(waypointsLine(outcome));
    // Emptied descriptions leave no HTML to remove: with both options one line says both.
    if (m_options.removeDescriptions)
        m_log.append(
            QStringLiteral("Descriptions removed from ") + QString::number(tally.cachesEmptied) +
            (m_options.removeHTML ? QStringLiteral(" caches, so no HTML tags were left to remove.")
                                  : QStringLiteral(" caches.")));
    else if (m_options.removeHTML)
        m_log.append(QStringLiteral("HTML tags removed from ") +
                     QString::number(tally.htmlRemoved) + QStringLiteral(" cache descriptions."));
}

QString GpxSplitter::waypointsLine(const Outcome& outcome) {
    std::int64_t placed = 0;
    std::int64_t alone = 0;
    for (const PartReadBack::Written& w : outcome.written) {
        placed += w.waypoints - w.waypointsAlone;
        alone += w.waypointsAlone;
    }
    QString line =
        QString::number(placed) +
        (placed == 1 ? QStringLiteral(" additional waypoint placed beside its cache")
                     : QStringLiteral(" additional waypoints placed beside their caches"));
    if (alone > 0)
        line += QStringLiteral("; ") + QString::number(alone) +
                (alone == 1 ? QStringLiteral(" without its cache in the query placed after the "
                                             "last cache")
                            : QStringLiteral(" without their caches in the query placed after "
                                             "the last cache"));
    if (placed + alone < outcome.waypoints)
        line += QStringLiteral("; ") + QString::number(outcome.waypoints - placed - alone) +
                QStringLiteral(" of ") + QString::number(outcome.waypoints) +
                QStringLiteral(" not placed");
    return line + u'.';
}

void GpxSplitter::clearEarlierParts(const std::map<std::int64_t, QString>& earlierParts,
                                    const std::set<QString>& placed) {
    // Parts of an earlier run beside these: copied together, they would repeat caches. They
    // go to the trash, where the user can still get them back.
    FileCalls& calls = m_writer.calls();
    const bool trash = !earlierParts.empty() && calls.trashUsable();
    for (const auto& [n, name] : earlierParts) {
        if (placed.count(name)) {
            m_log.append(name + QStringLiteral(" of an earlier run has been replaced."));
        } else if (trash && calls.moveToTrash(m_record.path + name)) {
            m_writer.noteChange();
            m_log.append(name + QStringLiteral(" of an earlier run has been moved to the trash."));
        } else {
            m_log.append(name + QStringLiteral(" of an earlier run is still in the folder; it "
                                               "is not one of the parts of this run."));
        }
    }
}
