// SPDX-License-Identifier: GPL-3.0-or-later
// A zip's extraction killed after each call it makes on the file system in turn, as a power
// cut or a kill -9 would end it: never a folder under the final name with some of the files
// or none, and the next opening takes the first name as if nothing had happened, clearing what
// the killed one left.

#include "../run/FolderSnapshot.h"
#include "HandMadeZip.h"
#include "NoSyncCalls.h"
#include "PocketQueryFixture.h"
#include "zip/PocketQueryZip.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every call counted; the one numbered `killAt` (from 1) ends the process at once.
class KillingCalls : public NoSyncCalls {
public:
    // A count the extraction never reaches lets every call through: m_calls starts at 0 and is
    // raised before each comparison, so a value of 0 or below is never matched.
    explicit KillingCalls(int killAt) : m_killAt(killAt) {}

    // Each override ticks before forwarding, so when call N is the one killed, calls 1 to N-1 have
    // reached the file system and call N has not.
    int openFolder(const QString& path) override {
        tick();
        return NoSyncCalls::openFolder(path);
    }
    int createAnonymous(int folder) override {
        tick();
        return NoSyncCalls::createAnonymous(folder);
    }
    int createNamed(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::createNamed(folder, name);
    }
    int openExisting(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::openExisting(folder, name);
    }
    bool isRegularFile(int fd, const QString& name) override {
        tick();
        return NoSyncCalls::isRegularFile(fd, name);
    }
    int tryLock(int fd, const QString& name) override {
        tick();
        return NoSyncCalls::tryLock(fd, name);
    }
    int write(int fd, const QByteArray& data, const QString& name) override {
        tick();
        return NoSyncCalls::write(fd, data, name);
    }
    int writeAt(int fd, const char* data, qint64 size, qint64 offset,
                const QString& name) override {
        tick();
        return NoSyncCalls::writeAt(fd, data, size, offset, name);
    }
    int link(int fd, int folder, const QString& name) override {
        tick();
        return NoSyncCalls::link(fd, folder, name);
    }
    int rename(int folder, const QString& from, const QString& to) override {
        tick();
        return NoSyncCalls::rename(folder, from, to);
    }
    int renameNoReplace(int folder, const QString& from, const QString& to) override {
        tick();
        return NoSyncCalls::renameNoReplace(folder, from, to);
    }
    int renameChangingCase(const QString& fromPath, const QString& toPath) override {
        tick();
        return NoSyncCalls::renameChangingCase(fromPath, toPath);
    }
    void startWriteback(int fd, const QString& name) override {
        tick();
        NoSyncCalls::startWriteback(fd, name);
    }
    int sync(int fd, const QString& name) override {
        tick();
        return NoSyncCalls::sync(fd, name);
    }
    int syncFolder(int folder) override {
        tick();
        return NoSyncCalls::syncFolder(folder);
    }
    int unlink(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::unlink(folder, name);
    }
    int makeFolder(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::makeFolder(folder, name);
    }
    int removeFolder(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::removeFolder(folder, name);
    }
    int readAll(int fd, QByteArray& data, const QString& name) override {
        tick();
        return NoSyncCalls::readAll(fd, data, name);
    }
    int statAt(int folder, const QString& name, struct stat& status) override {
        tick();
        return NoSyncCalls::statAt(folder, name, status);
    }
    // Closing is counted too, so a kill can fall between the last write of a file and its close.
    void close(int fd) override {
        tick();
        NoSyncCalls::close(fd);
    }
    int openToRead(const QString& path) override {
        tick();
        return NoSyncCalls::openToRead(path);
    }
    qint64 readAt(int fd, char* into, qint64 size, qint64 offset, const QString& name) override {
        tick();
        return NoSyncCalls::readAt(fd, into, size, offset, name);
    }
    int statOpen(int fd, const QString& name, struct stat& status) override {
        tick();
        return NoSyncCalls::statOpen(fd, name, status);
    }
    int statPath(const QString& path, bool followLink, struct stat& status) override {
        tick();
        return NoSyncCalls::statPath(path, followLink, status);
    }
    bool trashUsable() override {
        tick();
        return NoSyncCalls::trashUsable();
    }
    bool moveToTrash(const QString& path) override {
        tick();
        return NoSyncCalls::moveToTrash(path);
    }
    bool isLink(int folder, const QString& name) override {
        tick();
        return NoSyncCalls::isLink(folder, name);
    }
    bool exists(const QString& path) override {
        tick();
        return NoSyncCalls::exists(path);
    }
    bool sameFile(const QString& a, const QString& b) override {
        tick();
        return NoSyncCalls::sameFile(a, b);
    }
    QStringList listFiles(const QString& folderPath) override {
        tick();
        return NoSyncCalls::listFiles(folderPath);
    }

private:
    // SIGKILL cannot be caught, so no destructor, handler or cleanup runs in the child, as after a
    // power cut. With m_killAt 3, the first two calls go through and the third ends the process
    // before it is forwarded.
    void tick() {
        if (++m_calls == m_killAt)
            ::kill(::getpid(), SIGKILL);
    }
    const int m_killAt;
    // One count shared by every overridden method, so the numbering follows the order the
    // extraction makes its calls in, whatever their kind.
    int m_calls = 0;
};

} // namespace

TEST(ExtractionKill, AKilledExtractionLeavesNoFolderAndTheNextOneTakesTheFirstName) {
    const QByteArray gpx = "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"/></gpx>";
    // Three entries, one of them the document repeated 3000 times, so a whole folder must hold
    // several files of different sizes, each checked byte for byte.
    const std::vector<ZipEntry> entries = {
        {"1234567.gpx", gpx.repeated(3000)}, {"1234567-wpts.gpx", gpx}, {"1234567.prc", "prc"}};
    QTemporaryDir source;
    const QString zipSource = source.filePath(QStringLiteral("1234567.zip"));
    ASSERT_TRUE(writeZip(zipSource, entries));
    // Read once, then written afresh into each round's own temporary folder, so every round starts
    // from the same zip with nothing left from the round before.
    const QByteArray zipBytes = readFile(zipSource);

    bool finished = false;
    int killAt = 1;
    // Round K kills at call K. The loop stops after the first round whose child is not killed; the
    // cap of 2000 only bounds it should that never happen.
    for (; !finished && killAt < 2000; ++killAt) {
        SCOPED_TRACE(killAt);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
        writeFile(zip, zipBytes);
        // Buffered stdio output is flushed before the fork so the child cannot write it a second
        // time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves by _exit, skipping atexit handlers and the test framework's teardown;
        // its exit code is 0 when the opening succeeded and 1 otherwise.
        if (child == 0) {
            KillingCalls calls(killAt);
            const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
            ::_exit(result.ok() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A normal exit means the extraction made fewer calls than killAt, so no kill point was
        // left to try.
        finished = WIFEXITED(status);
        if (finished)
            EXPECT_EQ(WEXITSTATUS(status), 0);
        else
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Under the final name, the whole folder or nothing.
        const FolderSnapshot left = snapshotOf(tmp.path());
        // A folder under the final name, from a child killed after renaming it or one that
        // finished, must hold every entry with its exact bytes.
        const bool folder = left.count(QStringLiteral("1234567")) > 0;
        if (folder) {
            for (const ZipEntry& e : entries)
                EXPECT_EQ(left.at(QStringLiteral("1234567/") + QString::fromStdString(e.name)),
                          e.data);
        }
        // The next opening takes the first name, with nothing of the killed one left.
        NoSyncCalls calls;
        // The parent reopens with calls that are never killed, as the next start after a crash
        // would.
        const PocketQueryZip::Result again = PocketQueryZip::open(zip, calls);
        ASSERT_TRUE(again.ok()) << again.message.toStdString();
        EXPECT_EQ(again.folder, QDir(tmp.path()).absoluteFilePath(QStringLiteral("1234567")));
        // Extraction is expected only when no folder was left; a whole folder left by the killed
        // child is taken as it stands.
        EXPECT_EQ(again.extracted, !folder);
        QStringList names = namesOf(snapshotOf(tmp.path()));
        // An exact list, so any temporary file or folder the killed child left behind and the
        // reopening did not clear fails the round.
        EXPECT_EQ(names, QStringList({QStringLiteral("1234567"), QStringLiteral("1234567.zip"),
                                      QStringLiteral("1234567/1234567-wpts.gpx"),
                                      QStringLiteral("1234567/1234567.gpx"),
                                      QStringLiteral("1234567/1234567.prc")}));
    }
    // The last child ran to its end: every call of the extraction was a place to be killed.
    EXPECT_TRUE(finished);
    // If the extraction makes 40 calls, rounds 1 to 40 are killed, round 41 finishes, and the
    // loop's increment leaves killAt at 42. Greater than 10 therefore means the finishing round
    // was at least 10, so at least nine kill points were tried.
    EXPECT_GT(killAt, 10);
}
