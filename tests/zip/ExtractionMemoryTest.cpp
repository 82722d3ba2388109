// SPDX-License-Identifier: GPL-3.0-or-later
// A Pocket Query zip whose document is far larger than the memory its opening may take, opened
// in a child process under an address-space limit: extracted a piece at a time it opens
// whole, and where even a piece finds no memory it is refused whole, naming the zip, with
// nothing left beside it.

#include "zip/PocketQueryZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr zip_uint64_t kDocumentBytes = 128ull << 20;

// A query document of exactly kDocumentBytes, made as libzip reads it and never held whole.
struct Generated {
    std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><gpx><name>Q</name>";
    std::string cache = "<wpt lat=\"47.1\" lon=\"8.2\"><name>GC1</name><desc>" +
                        std::string(900, 'x') + "</desc></wpt>";
    zip_uint64_t at = 0;

    char byteAt(zip_uint64_t i) const {
        if (i < head.size())
            return head[std::size_t(i)];
        const zip_uint64_t tailAt = kDocumentBytes - 6;
        if (i >= tailAt)
            return "</gpx>"[i - tailAt];
        // Padding of blanks before the tail keeps the caches whole.
        const zip_uint64_t body = i - head.size();
        const zip_uint64_t whole = (tailAt - head.size()) / cache.size() * cache.size();
        return body < whole ? cache[std::size_t(body % cache.size())] : ' ';
    }
};

zip_int64_t generate(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* g = static_cast<Generated*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        g->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, kDocumentBytes - g->at);
        auto* out = static_cast<char*>(data);
        for (zip_uint64_t i = 0; i < n; ++i)
            out[i] = g->byteAt(g->at + i);
        g->at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = kDocumentBytes;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(nullptr, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// Writes Q.zip holding the generated Q.gpx; false when libzip failed.
bool writeLargeZip(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    Generated generated;
    zip_source_t* source = zip_source_function(archive, generate, &generated);
    if (!source || zip_file_add(archive, "Q.gpx", source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // The fastest deflate: the test is about memory, and every build runs it.
    zip_set_file_compression(archive, 0, ZIP_CM_DEFLATE, 1);
    return zip_close(archive) == 0;
}

// The address space the process has taken, in bytes.
rlim_t addressSpaceInUse() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// How the child's opening ended.
enum Outcome { Opened = 10, RefusedForMemory = 11, RefusedOtherwise = 12, NoLimit = 13 };

} // namespace

TEST(ExtractionMemory, ALargeDocumentOpensWholeOrNotAtAllUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit the test could set";
#else
    QTemporaryDir tmp;
    const QString zipPath = tmp.filePath(QStringLiteral("Q.zip"));
    ASSERT_TRUE(writeLargeZip(zipPath));
    ASSERT_LT(QFileInfo(zipPath).size(), qint64(kDocumentBytes / 8));

    const struct {
        const char* what;
        rlim_t extraMiB;
        // Whether the opening must succeed; otherwise either outcome is right, as long as it
        // is whole or nothing.
        bool mustOpen;
    } cases[] = {
        {"no memory to spare", 0, false},
        {"1 MiB to spare", 1, false},
        {"4 MiB to spare", 4, false},
        {"48 MiB to spare, well below the document", 48, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{addressSpaceInUse() + (c.extraMiB << 20), RLIM_INFINITY};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(NoLimit);
            int status = RefusedOtherwise;
            try {
                const PocketQueryZip::Result opened = PocketQueryZip::open(zipPath);
                if (opened.ok())
                    status = Opened;
                else if (opened.message.contains(QStringLiteral("Q.zip")) &&
                         opened.message.contains(QStringLiteral("the memory ran out")))
                    status = RefusedForMemory;
            } catch (...) {
                status = RefusedOtherwise;
            }
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        ASSERT_NE(outcome, NoLimit);
        const QStringList beside =
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (outcome == Opened) {
            EXPECT_EQ(QFileInfo(tmp.filePath(QStringLiteral("Q/Q.gpx"))).size(),
                      qint64(kDocumentBytes));
            EXPECT_EQ(beside, (QStringList{QStringLiteral("Q"), QStringLiteral("Q.zip")}));
        } else {
            EXPECT_FALSE(c.mustOpen);
            EXPECT_EQ(outcome, RefusedForMemory);
            EXPECT_EQ(beside, QStringList{QStringLiteral("Q.zip")});
        }
        QDir(tmp.filePath(QStringLiteral("Q"))).removeRecursively();
    }
#endif
}
