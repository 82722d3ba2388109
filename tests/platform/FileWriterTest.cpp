// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Returns "<missing>" when the file cannot be opened, so a missing file fails the comparison
// instead of matching empty content.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(FileWriter, WritesAndReplacesWholeFiles) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("part 1.gpx"));
    ASSERT_TRUE(FileWriter::writeWhole(path, "first"));
    EXPECT_EQ(contentOf(path), QByteArray("first"));
    ASSERT_TRUE(FileWriter::writeWhole(path, "second, longer"));
    EXPECT_EQ(contentOf(path), QByteArray("second, longer"));
    // QDir::Hidden lists hidden entries too, so any temporary left beside the target, even a
    // hidden one, would lengthen this single-entry list.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("part 1.gpx")});
}

TEST(FileWriter, AFailedWriteLeavesNoFileAndNoTemporary) {
    QTemporaryDir tmp;
    const QString kept = tmp.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(FileWriter::writeWhole(kept, "old content"));

    // Only the second write after this call fails: a.txt is write 1 and succeeds, kept.txt is
    // write 2 and fails, c.txt is write 3 and succeeds.
    FileWriter::failNthWrite(2);
    EXPECT_TRUE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("a.txt")), "a"));
    EXPECT_FALSE(FileWriter::writeWhole(kept, "new content"));
    EXPECT_TRUE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("c.txt")), "c"));
    // Zero switches the injected failure off so later writes in this process are not affected.
    FileWriter::failNthWrite(0);

    // The failed replacement must leave the earlier content in place.
    EXPECT_EQ(contentOf(kept), QByteArray("old content"));
    QStringList files = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt"),
                                  QStringLiteral("kept.txt")}));
}

TEST(FileWriter, ADirectoryInTheWayOrAMissingFolderFails) {
    QTemporaryDir tmp;
    // A directory already holding the target name must make the write fail and stay a directory.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("taken.gpx")));
    EXPECT_FALSE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("taken.gpx")), "x"));
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("taken.gpx"))).isDir());
    EXPECT_FALSE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("no/such/folder.txt")), "x"));
    // Neither failure may leave any file, hidden or not, in the folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
