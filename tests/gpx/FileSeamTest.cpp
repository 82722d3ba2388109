// SPDX-License-Identifier: GPL-3.0-or-later
// The calls with which a folder is read go through the file seam: each of them can fail, and
// the scan then says which file and the system's reason, whatever the call.
#include "HandMadeZip.h"
#include "PocketQueryFixture.h"
#include "files/Failure.h"
#include "gpx/FolderScan.h"
#include "zip/PocketQueryZip.h"
#include "zip/ZipArchive.h"

#include <QDir>

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// The real calls, but the one named fails with an input/output error on the file named.
class OneFailingCall : public FileCalls {
public:
    OneFailingCall(QString call, QString file) : m_call(std::move(call)), m_file(std::move(file)) {}

    int openToRead(const QString& path) override {
        return hit("openToRead", path) ? -EIO : FileCalls::openToRead(path);
    }
    qint64 readAt(int fd, char* into, qint64 size, qint64 offset, const QString& name) override {
        return hit("readAt", name) ? -EIO : FileCalls::readAt(fd, into, size, offset, name);
    }
    int statOpen(int fd, const QString& name, struct stat& status) override {
        return hit("statOpen", name) ? EIO : FileCalls::statOpen(fd, name, status);
    }
    int statPath(const QString& path, bool followLink, struct stat& status) override {
        return hit("statPath", path) ? EIO : FileCalls::statPath(path, followLink, status);
    }
    int readAll(int fd, QByteArray& data, const QString& name) override {
        return hit("readAll", name) ? EIO : FileCalls::readAll(fd, data, name);
    }
    // Nothing of these tests needs to reach the disk.
    int sync(int, const QString&) override { return 0; }
    int syncFolder(int) override { return 0; }
    // Whether the failing call was made at all.
    bool failed = false;

private:
    bool hit(const char* call, const QString& file) {
        if (m_call != QLatin1String(call) || !file.endsWith(m_file))
            return false;
        failed = true;
        return true;
    }
    QString m_call;
    QString m_file;
};

struct Row {
    const char* call;
    const char* file;
    // What the scan says: the failure's message, or the fact shown for the file.
    const char* said;
};

} // namespace

TEST(FileSeam, EachCallOfAScanCanFailAndIsTold) {
    const Row rows[] = {
        {"statPath", "12345.gpx", "12345.gpx could not be examined: Input/output error."},
        {"statPath", "12345.prc", "12345.prc could not be examined: Input/output error."},
        {"openToRead", "12345.gpx",
         "The GPX file 12345.gpx could not be read: Input/output error."},
        {"statOpen", "12345.gpx", "The GPX file 12345.gpx could not be read: Input/output error."},
        {"readAt", "12345.gpx", "The GPX file 12345.gpx could not be read: Input/output error."},
    };
    QTemporaryDir tmp;
    const QString folder = writePocketQuery(tmp.path(), {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call + std::string(" on ") + row.file);
        OneFailingCall calls(QString::fromLatin1(row.call), QString::fromLatin1(row.file));
        project record;
        record.name = QStringLiteral("12345");
        record.path = folder + u'/';
        QStringList reasons;
        QString failure;
        try {
            scanProject(
                record, [&](const ScanFact& fact) { reasons << fact.reason; },
                QDateTime::currentDateTime(), calls);
        } catch (const Failure& e) {
            failure = e.message();
        }
        EXPECT_TRUE(calls.failed);
        const QString said = QString::fromLatin1(row.said);
        EXPECT_TRUE(failure == said || reasons.contains(said))
            << "failure: " << failure.toStdString()
            << "; reasons: " << reasons.join(u'|').toStdString();
        // Nothing of a document that could not be read is kept.
        if (!failure.isEmpty()) {
            EXPECT_FALSE(record.hasUsableDocument());
        }
    }
}

// A zip that cannot be looked at is no zip: a drop of it is refused, not half opened.
TEST(FileSeam, AZipThatCannotBeReadIsNoZip) {
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    file.close();
    EXPECT_TRUE(PocketQueryZip::isZip(zip));
    for (const char* call : {"statPath", "openToRead", "readAt"}) {
        OneFailingCall calls(QString::fromLatin1(call), QStringLiteral("1234567.zip"));
        EXPECT_FALSE(PocketQueryZip::isZip(zip, calls)) << call;
        EXPECT_TRUE(calls.failed) << call;
    }
}

// The zip is read through the seam too: a read that fails refuses it with the system's reason,
// and nothing is left beside it, neither the folder nor a hidden one of ours.
TEST(FileSeam, EachReadOfAZipCanFailAndLeavesNothing) {
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
    ASSERT_TRUE(writeZip(zip, queryZipEntries({}, true)));
    for (const char* call : {"statPath", "openToRead", "readAt"}) {
        SCOPED_TRACE(call);
        OneFailingCall calls(QString::fromLatin1(call), QStringLiteral("1234567.zip"));
        const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
        EXPECT_TRUE(calls.failed);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.message.startsWith(
            QStringLiteral("The zip file \"1234567.zip\" cannot be extracted: ")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("Input/output error")))
            << result.message.toStdString();
        EXPECT_EQ(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("1234567.zip")});
    }
}

// The parts that go into the run's archive are read through the seam: a part that cannot be
// read is named with the reason, and no archive is written.
TEST(FileSeam, EachReadOfAnArchivesMemberCanFail) {
    QTemporaryDir tmp;
    const QString part = tmp.filePath(QStringLiteral("Q part 1.gpx"));
    writeFile(part, "<gpx/>");
    const QString zip = tmp.filePath(QStringLiteral("Q.zip"));
    for (const char* call : {"statPath", "openToRead", "readAt"}) {
        SCOPED_TRACE(call);
        OneFailingCall calls(QString::fromLatin1(call), QStringLiteral("Q part 1.gpx"));
        const ZipArchive::Result result =
            ZipArchive::create(zip, {{QStringLiteral("Q part 1.gpx"), part}}, calls);
        EXPECT_TRUE(calls.failed);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, QStringLiteral("The zip file \"Q.zip\" cannot be written: \"") +
                                      part +
                                      QStringLiteral("\" cannot be read (Input/output error)."));
        EXPECT_FALSE(QFileInfo::exists(zip));
    }
}
