// SPDX-License-Identifier: GPL-3.0-or-later
// A run acts on the folder as it was read. When another run has split it, deleted its source
// or a query has been copied over it since, the run writes nothing and says so, even when it
// waited at its first step for the other run to end, and wherever it is cut short after.

#include "FolderSnapshot.h"
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "RunRecorder.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::vector<QByteArray> cachesOf(int count, const QString& lead = "C") {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= count; ++k)
        caches.push_back(HandMadeGpx::cache(lead + QString::number(k), 600));
    return caches;
}

QString refusalFor(const ProjectFolder& folder) {
    return QStringLiteral("The folder %1/ has changed since it was read; nothing has been changed "
                          "in it. Open it again.")
        .arg(folder.path());
}

void write(const ProjectFolder& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Real calls without syncs, held at the first one until the test releases them, and cut off
// after a given number of calls as a kill would cut the run off: from then on every call
// fails and nothing more reaches the disk.
class LatchCalls : public NoSyncCalls {
public:
    // Calls that reach the disk; negative for all of them.
    int killAfter = -1;

    void waitUntilHeld() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int count() {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

    int openFolder(const QString& path) override {
        return pass() ? NoSyncCalls::openFolder(path) : -EIO;
    }
    int createAnonymous(int folder) override {
        return pass() ? NoSyncCalls::createAnonymous(folder) : -EIO;
    }
    int createNamed(int folder, const QString& name) override {
        return pass() ? NoSyncCalls::createNamed(folder, name) : -EIO;
    }
    int openExisting(int folder, const QString& name) override {
        return pass() ? NoSyncCalls::openExisting(folder, name) : -EIO;
    }
    bool isRegularFile(int fd, const QString& name) override {
        return pass() && NoSyncCalls::isRegularFile(fd, name);
    }
    int tryLock(int fd, const QString& name) override {
        return pass() ? NoSyncCalls::tryLock(fd, name) : EIO;
    }
    int write(int fd, const QByteArray& data, const QString& name) override {
        return pass() ? NoSyncCalls::write(fd, data, name) : EIO;
    }
    int link(int fd, int folder, const QString& name) override {
        return pass() ? NoSyncCalls::link(fd, folder, name) : EIO;
    }
    int rename(int folder, const QString& from, const QString& to) override {
        return pass() ? NoSyncCalls::rename(folder, from, to) : EIO;
    }
    int renameNoReplace(int folder, const QString& from, const QString& to) override {
        return pass() ? NoSyncCalls::renameNoReplace(folder, from, to) : EIO;
    }
    int renameChangingCase(const QString& fromPath, const QString& toPath) override {
        return pass() ? NoSyncCalls::renameChangingCase(fromPath, toPath) : EIO;
    }
    int sync(int fd, const QString& name) override {
        return pass() ? NoSyncCalls::sync(fd, name) : EIO;
    }
    int syncFolder(int folder) override { return pass() ? NoSyncCalls::syncFolder(folder) : EIO; }
    int unlink(int folder, const QString& name) override {
        return pass() ? NoSyncCalls::unlink(folder, name) : EIO;
    }
    int readAll(int fd, QByteArray& data, const QString& name) override {
        return pass() ? NoSyncCalls::readAll(fd, data, name) : EIO;
    }
    int statAt(int folder, const QString& name, struct stat& status) override {
        return pass() ? NoSyncCalls::statAt(folder, name, status) : EIO;
    }
    void close(int fd) override {
        // Closing changes nothing on the disk; a killed process's descriptors close too.
        pass();
        NoSyncCalls::close(fd);
    }
    bool isLink(int folder, const QString& name) override {
        return pass() && NoSyncCalls::isLink(folder, name);
    }
    bool exists(const QString& path) override { return pass() && NoSyncCalls::exists(path); }
    bool sameFile(const QString& a, const QString& b) override {
        return pass() && NoSyncCalls::sameFile(a, b);
    }
    QStringList listFiles(const QString& folderPath) override {
        return pass() ? NoSyncCalls::listFiles(folderPath) : QStringList();
    }

private:
    // Counts the call, waits at the first one, and says whether it reaches the disk.
    bool pass() {
        std::unique_lock lock(m_mutex);
        if (++m_count == 1) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
        return killAfter < 0 || m_count <= killAfter;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    int m_count = 0;
};

} // namespace

TEST(StaleFolder, ARunRefusesAFolderThatChangedSinceItWasRead) {
    // Q.gpx holds five caches when the folder is read; then, before the run, the folder changes.
    const struct {
        const char* what;
        // Run before the folder is read.
        std::function<void(const ProjectFolder&)> before;
        std::function<void(const ProjectFolder&)> change;
        ProcessOptions options;
        bool refused;
    } cases[] = {
        {"another run split the folder and deleted the source", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) {
             ASSERT_EQ(f.run(split(4, true)).messages, QStringList());
             ASSERT_FALSE(f.has("Q.gpx"));
         },
         split(2, false), true},
        {"another run split the folder and kept the source", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) {
             ASSERT_EQ(f.run(split(4, false)).messages, QStringList());
             ASSERT_TRUE(f.has("Q part 1.gpx"));
         },
         split(2, true), true},
        {"the source was removed, and only the .prc file is to be renamed",
         [](const ProjectFolder&) {},
         [](const ProjectFolder& f) { ASSERT_TRUE(QFile::remove(f.file("Q.gpx"))); },
         [] {
             ProcessOptions o;
             o.renamePRC = true;
             return o;
         }(),
         true},
        {"another query was copied over the source", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) {
             write(f, "Q.gpx", HandMadeGpx::document("Q", cachesOf(8, "B")));
         },
         split(2, true), true},
        {"the source's own bytes were written again", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) {
             QFile file(f.file("Q.gpx"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray bytes = file.readAll();
             file.close();
             ::usleep(20000);
             write(f, "Q.gpx", bytes);
         },
         split(2, true), true},
        {"a part of an earlier run was written again",
         [](const ProjectFolder& f) { write(f, "Q part 1.gpx", "old part"); },
         [](const ProjectFolder& f) {
             ::usleep(20000);
             write(f, "Q part 1.gpx", "new part");
         },
         split(2, true), true},
        {"a part of an earlier run was removed",
         [](const ProjectFolder& f) { write(f, "Other name part 3.gpx", "old part"); },
         [](const ProjectFolder& f) {
             ASSERT_TRUE(QFile::remove(f.file("Other name part 3.gpx")));
         },
         split(2, true), true},
        {"the folder was removed", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) { ASSERT_TRUE(QDir(f.path()).removeRecursively()); },
         split(2, true), true},
        {"a file that is no part appeared", [](const ProjectFolder&) {},
         [](const ProjectFolder& f) { write(f, "notes.txt", "mine"); }, split(2, true), false},
        {"parts of an earlier run lay there already",
         [](const ProjectFolder& f) { write(f, "Q part 9.gpx", "old part"); },
         [](const ProjectFolder&) {}, split(2, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(5)));
        c.before(folder);
        const ProjectPtr record = folder.scan();
        c.change(folder);
        const FolderSnapshot before = snapshotOf(folder.path());

        RunRecorder out;
        NoSyncCalls calls;
        const RunResult result = ProcessingRun::run(*record, c.options, out, calls);

        EXPECT_EQ(result.refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(out.messages, QStringList{refusalFor(folder)});
            EXPECT_EQ(out.lines(), QStringList{refusalFor(folder)});
            EXPECT_EQ(result.notDone, QStringList{refusalFor(folder)});
            EXPECT_EQ(snapshotOf(folder.path()), before) << "nothing written";
        } else {
            EXPECT_TRUE(result.complete()) << out.log.toStdString();
        }
        EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
    }
}

TEST(StaleFolder, ARunThatWaitedWhileAnotherSplitTheFolderWritesNothing) {
    // Run A reads the folder and is held at its first file call; run B reads the folder, splits
    // it into parts of its own size and deletes the source; then A goes on. A must not replace
    // B's checked parts with parts of what it read, nor leave fewer caches than B did, whether
    // it runs to its end or is cut off after any of its calls.
    int callsOfA = 0;
    for (int killAfter = -1; killAfter < 0 || killAfter <= callsOfA; ++killAfter) {
        SCOPED_TRACE(killAfter < 0 ? std::string("A runs to its end")
                                   : "A is cut off after call " + std::to_string(killAfter));
        const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(12)));
        const ProjectPtr readByA = folder.scan();
        LatchCalls callsA;
        callsA.killAfter = killAfter;
        RunRecorder outA;
        RunResult resultA;
        std::thread a(
            [&] { resultA = ProcessingRun::run(*readByA, split(2, true), outA, callsA); });
        callsA.waitUntilHeld();

        const RunRecorder outB = folder.run(split(4, true));
        const FolderSnapshot leftByB = snapshotOf(folder.path());
        ASSERT_FALSE(folder.has("Q.gpx")) << outB.log.toStdString();
        ASSERT_TRUE(folder.has("Q part 1.gpx"));

        callsA.release();
        a.join();
        EXPECT_EQ(snapshotOf(folder.path()), leftByB) << outA.log.toStdString();
        if (killAfter < 0) {
            EXPECT_TRUE(resultA.refused);
            EXPECT_EQ(outA.lines(), QStringList{refusalFor(folder)});
            callsOfA = callsA.count();
            ASSERT_GT(callsOfA, 1);
        }
    }
}
