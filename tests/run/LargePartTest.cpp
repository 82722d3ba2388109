// SPDX-License-Identifier: GPL-3.0-or-later
// Parts of several mebibytes are written to their files as they fill and read back a piece at
// a time: their bytes must be those a part written whole would have, a disk that fills in the
// middle of one must leave no partial part, and a part spoiled on the disk must still keep the
// source.

#include "FailingWriteCalls.h"
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "RunRecorder.h"
#include "run/GpxSplitter.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// 700 caches of 5,000 characters (about 3.6 MB): at 3,000 kB the first part is three
// mebibytes, far more than a part holds before it writes ahead.
constexpr int kCaches = 700;
constexpr std::int64_t kLargeKB = 3000;

QByteArray largeDocument() {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= kCaches; ++k)
        caches.push_back(HandMadeGpx::cache(QStringLiteral("C%1").arg(k), 5000));
    return HandMadeGpx::document(QStringLiteral("Q"), caches);
}

// Scans the folder and runs it through `calls`, the lines reported in `out`.
RunResult runIn(const ProjectFolder& folder, const ProcessOptions& options, FileCalls& calls,
                RunRecorder& out) {
    return ProcessingRun::run(*folder.scan(), options, out, calls);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The caches of every part, in order, without the parts' headers and footers; fails the test
// when a part does not have them or is no well-formed document.
QByteArray cachesInParts(const ProjectFolder& folder) {
    QByteArray caches;
    for (const QString& path : folder.parts(QStringLiteral("Q"))) {
        const QByteArray part = contentOf(path);
        EXPECT_TRUE(part.startsWith(kHeader) && part.endsWith(kFooter)) << path.toStdString();
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_buffer(part.constData(), std::size_t(part.size())))
            << path.toStdString();
        caches += part.mid(kHeader.size(), part.size() - kHeader.size() - kFooter.size());
    }
    return caches;
}

QStringList hiddenFiles(const ProjectFolder& folder) {
    QStringList hidden;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(u'.'))
            hidden << name;
    return hidden;
}

// Real calls without syncs whose reads of one part hand back bytes changed by `spoil`.
class SpoiledPieces : public NoSyncCalls {
public:
    QString part;
    std::function<void(char*, qint64)> spoil;

    qint64 readAt(int fd, char* into, qint64 size, qint64 offset, const QString& name) override {
        const qint64 n = NoSyncCalls::readAt(fd, into, size, offset, name);
        if (n > 0 && name == part && spoil)
            std::exchange(spoil, nullptr)(into, n);
        return n;
    }
};

} // namespace

TEST(LargeParts, AreTheBytesOfPartsWrittenWholeAndReadBackInPieces) {
    const QByteArray document = largeDocument();
    const ProjectFolder small("Q", document);
    const ProjectFolder large("Q", document);
    // At 250 kB every part is written whole; at 3,000 kB it goes out as it fills, and with
    // the source deleted every part is read back before it goes.
    NoSyncCalls calls;
    RunRecorder out;
    const RunResult smallRun = runIn(small, split(250, false), calls, out);
    const RunResult largeRun = runIn(large, split(kLargeKB, true), calls, out);
    ASSERT_TRUE(smallRun.complete()) << smallRun.notDone.join('\n').toStdString();
    ASSERT_TRUE(largeRun.complete()) << largeRun.notDone.join('\n').toStdString();
    EXPECT_TRUE(largeRun.sourceDeleted);
    EXPECT_FALSE(large.has("Q.gpx"));

    const QStringList parts = large.parts(QStringLiteral("Q"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_GT(QFileInfo(parts[0]).size(), 2 << 20);
    for (const QString& part : parts)
        EXPECT_LT(QFileInfo(part).size(), GpxSplitter::limitFor(kLargeKB) + kFooter.size());
    const QByteArray caches = cachesInParts(small);
    EXPECT_EQ(caches.count("<wpt"), kCaches);
    EXPECT_EQ(cachesInParts(large), caches);
    EXPECT_TRUE(hiddenFiles(large).isEmpty()) << hiddenFiles(large).join(' ').toStdString();
}

TEST(LargeParts, ADiskThatFillsInTheMiddleOfAPartLeavesNoPieceOfIt) {
    // The first part takes three writes (two pieces ahead and its end); the fourth is the
    // second part's first piece.
    const struct {
        int failingWrite;
        QStringList partsLeft;
    } cases[] = {
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {QStringLiteral("Q part 1.gpx")}},
    };
    const QByteArray document = largeDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingWrite);
        const ProjectFolder folder("Q", document);
        FailingWriteCalls calls;
        FailingWriteCalls::failNthWrite(c.failingWrite);
        RunRecorder out;
        const RunResult result = runIn(folder, split(kLargeKB, true), calls, out);
        FailingWriteCalls::failNthWrite(0);
        EXPECT_FALSE(result.complete());
        EXPECT_FALSE(result.sourceDeleted);
        EXPECT_EQ(contentOf(folder.file("Q.gpx")), document);
        QStringList left;
        for (const QString& path : folder.parts(QStringLiteral("Q")))
            left << QFileInfo(path).fileName();
        EXPECT_EQ(left, c.partsLeft);
        EXPECT_TRUE(hiddenFiles(folder).isEmpty()) << hiddenFiles(folder).join(' ').toStdString();
        EXPECT_TRUE(out.lines().join('\n').contains("No space left on device"))
            << out.lines().join('\n').toStdString();
    }
}

TEST(LargeParts, APieceReadBackSpoiltKeepsTheSource) {
    // Each spoils one piece as the disk would hand it back, leaving the markup whole, so the
    // part is judged as it is read in pieces.
    const struct {
        const char* what;
        QString part;
        std::function<void(char*, qint64)> spoil;
    } cases[] = {
        {"a label in the first piece of the first part", "Q part 1.gpx",
         [](char* bytes, qint64 n) {
             const QByteArray piece = QByteArray::fromRawData(bytes, n);
             bytes[piece.indexOf("<name>C") + 7] = '9';
         }},
        {"a byte of a cache's text in the last part", "Q part 2.gpx",
         [](char* bytes, qint64 n) {
             const QByteArray piece = QByteArray::fromRawData(bytes, n);
             const qsizetype at = piece.lastIndexOf("<time>t</time>");
             ASSERT_GE(at, 0);
             bytes[at + 6] = 'u';
         }},
    };
    const QByteArray document = largeDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder("Q", document);
        SpoiledPieces calls;
        calls.part = c.part;
        calls.spoil = c.spoil;
        RunRecorder out;
        const RunResult result = runIn(folder, split(kLargeKB, true), calls, out);
        EXPECT_FALSE(calls.spoil) << "the part was not read in pieces";
        EXPECT_FALSE(result.sourceDeleted);
        EXPECT_TRUE(folder.has("Q.gpx"));
        EXPECT_TRUE(out.lines().contains(c.part + " does not hold what was written: its bytes "
                                                  "on the disk differ from those written."))
            << out.lines().join('\n').toStdString();
    }
}
