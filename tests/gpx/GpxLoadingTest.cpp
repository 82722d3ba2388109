// SPDX-License-Identifier: GPL-3.0-or-later
#include "PocketQueryFixture.h"
#include "ScanHelper.h"
#include "files/FileCalls.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxText.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = ScanFact::Kind;
using namespace std::chrono_literals;

namespace {

// A small query: the name on line 3 with a declaration, on line 2 without; two waypoints.
QByteArray documentNamed(const char* encoding, const QByteArray& name) {
    // The XML declaration is added only when an encoding name is given, so a null encoding yields
    // an undeclared document that the loader must treat as UTF-8.
    QByteArray xml;
    if (encoding)
        xml += QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n";
    xml += "<gpx>\n<name>" + name +
           "</name>\n<time>2005-09-21T08:44:26Z</time>\n"
           "<wpt><name>GC1</name></wpt><wpt><name>GC2</name></wpt>\n</gpx>\n";
    return xml;
}

// The same query in UTF-16 or UTF-32, with or without a byte-order mark.
QByteArray documentEncoded(QStringEncoder::Encoding encoding, bool bom, const QString& name) {
    // With WriteBom the encoder puts a byte-order mark before the text; without it the loader has
    // only the bytes themselves to find the encoding by.
    QStringEncoder encoder(encoding,
                           bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    // The document is built once as undeclared UTF-8 and then re-encoded whole, so tags, name and
    // waypoints all share the target encoding; the name passes through UTF-8 and so any QString
    // survives the trip.
    return encoder(QString::fromUtf8(documentNamed(nullptr, name.toUtf8())));
}

// Runs `work` on a thread of its own and waits for it a while. A reader stuck on a FIFO waits
// for a writer, so on time-out the FIFO gets one, which lets the thread end.
bool finishesInTime(const std::function<void()>& work, const QString& fifo) {
    // A separate thread lets a call that blocks, such as opening a FIFO for reading, be detected
    // by time-out instead of hanging the whole test run.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(10s) == std::future_status::ready) {
        // get() also rethrows any exception `work` threw, so a failure inside the thread still
        // reaches the test.
        done.get();
        return true;
    }
    // O_NONBLOCK makes this open return at once instead of waiting; a reader already blocked in
    // its open on the FIFO is released by the writer appearing.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // Waiting for the thread here, not only on success, keeps `work` and the variables it captures
    // by reference alive until it has really ended.
    done.wait();
    // A failed open returns a negative value, which has nothing to close.
    if (writer >= 0)
        ::close(writer);
    return false;
}

void expectNothingLoaded(const ScanOutcome& out) {
    // Three facts mark a scan that stopped at the GPX file; a document that was read yields six,
    // as the regular-file test checks.
    ASSERT_EQ(out.facts.size(), 3u);
    EXPECT_FALSE(out.record->hasUsableDocument());
    EXPECT_EQ(out.record->xdoc, nullptr);
    EXPECT_FALSE(out.record->gpxIdentity.known);
}

} // namespace

// Each case gives the raw bytes and the name as it must read once decoded; the loader must turn
// every one into UTF-8 text that both the scan facts and the stored document agree on.
TEST(GpxLoading, EveryReadableEncodingBecomesUtf8) {
    const struct {
        const char* what;
        QByteArray xml;
        QString name;
    } cases[] = {
        {"windows-1252", documentNamed("windows-1252", "Caf\xE9 \x80 10"),
         QStringLiteral("Café € 10")},
        {"windows-1252 in mixed case", documentNamed("wINDOWS-1252", "\x93x\x94"),
         QStringLiteral("“x”")},
        {"ISO-8859-15", documentNamed("ISO-8859-15", "\xA4 \xBD"), QStringLiteral("€ œ")},
        {"windows-1250", documentNamed("windows-1250", "\x8Akoda \xE8"), QStringLiteral("Škoda č")},
        {"KOI8-R", documentNamed("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"), QStringLiteral("Привет")},
        {"alias ISO_8859-1", documentNamed("ISO_8859-1", "M\xFCller"), QStringLiteral("Müller")},
        {"alias latin1",
         documentNamed("latin1", "\xC7"
                                 "a"),
         QStringLiteral("Ça")},
        {"US-ASCII", documentNamed("US-ASCII", "plain"), QStringLiteral("plain")},
        {"UTF-8 declared", documentNamed("UTF-8", "\xE2\x82\xAC"), QStringLiteral("€")},
        {"UTF-8 undeclared", documentNamed(nullptr, "Gr\xC3\xBC\xC3\x9F"), QStringLiteral("Grüß")},
        {"UTF-8 mark with another name declared",
         "\xEF\xBB\xBF" + documentNamed("latin1", "\xC3\xA9"), QStringLiteral("é")},
        {"UTF-16 declared in single bytes", documentNamed("UTF-16", "\xC3\xA9"),
         QStringLiteral("é")},
        {"UTF-16BE without mark",
         documentEncoded(QStringEncoder::Utf16BE, false, QStringLiteral("Ω €")),
         QStringLiteral("Ω €")},
        {"UTF-16LE without mark",
         documentEncoded(QStringEncoder::Utf16LE, false, QStringLiteral("Ω 𝄞")),
         QStringLiteral("Ω 𝄞")},
        {"UTF-32LE with mark",
         documentEncoded(QStringEncoder::Utf32LE, true, QStringLiteral("Ω €")),
         QStringLiteral("Ω €")},
        {"UTF-32BE with mark", documentEncoded(QStringEncoder::Utf32BE, true, QStringLiteral("Ω")),
         QStringLiteral("Ω")},
        {"TSCII, four characters from one byte", documentNamed("TSCII", QByteArray(400, '\x82')),
         QStringLiteral("\u0BB8\u0BCD\u0BB0\u0BC0").repeated(400)},
        {"references", documentNamed("windows-1252", "&#233;&#x20AC;&#9;x"),
         QStringLiteral("é€\tx")},
        {"references in a comment are text", documentNamed(nullptr, "A<!--&#27; &#0;-->"),
         QStringLiteral("A")},
        {"references in CDATA are text", documentNamed(nullptr, "<![CDATA[&#27;]]>"),
         QStringLiteral("&#27;")},
        {"references the parser leaves alone", documentNamed(nullptr, "&#27 &#X1B; &#;"),
         QStringLiteral("&#27 &#X1B; &#;")},
        {"C1 controls and DEL are XML characters", documentNamed("latin1", "a\x85\x7F"),
         QStringLiteral("a\u0085\u007F")},
    };
    // Every case gets its own temporary folder, so no file from one case is left over for the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // folderWithGpx writes the bytes unchanged as 12345.gpx beside the other query files, so
        // the GPX file is the only thing that differs between cases.
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), c.xml));
        ASSERT_EQ(out.error, QString());
        EXPECT_EQ(out.text(Kind::QueryName), c.name);
        // Asking the loaded document as well as the reported fact shows that the converted text is
        // what the record keeps, not only what is shown.
        EXPECT_EQ(out.record->getXMLChild(QStringLiteral("name")), c.name);
        // Two wpt elements in documentNamed give a cache count of 2; a count that is wrong or
        // missing would mean the document was cut short or misread.
        EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("2"));
    }
}

TEST(GpxLoading, TextThatIsNoXmlRefusesTheDocument) {
    // The placeholder "@" is written as "@\0" in UTF-16LE; the next line swaps those two bytes for
    // "\x00\xD8", leaving a high surrogate with nothing after it.
    QByteArray loneSurrogate16 =
        documentEncoded(QStringEncoder::Utf16LE, true, QStringLiteral("a@"));
    loneSurrogate16.replace(QByteArray("@\0", 2), QByteArray("\x00\xD8", 2));
    const struct {
        const char* what;
        QByteArray xml;
        QString says;
    } cases[] = {
        {"unknown encoding", documentNamed("X-NOPE", "x"),
         QStringLiteral("declares the encoding \"X-NOPE\", which this program cannot read.")},
        {"an iconv suffix is no encoding name", documentNamed("latin1//TRANSLIT", "x"),
         QStringLiteral(
             "declares the encoding \"latin1//TRANSLIT\", which this program cannot read.")},
        {"an encoding that does not read its own declaration", documentNamed("IBM037", "x"),
         QStringLiteral("declares the encoding \"IBM037\", which this program cannot read.")},
        {"invalid UTF-8, declared", documentNamed("UTF-8", "ab\xC3\x28"),
         QStringLiteral("holds bytes that are not valid UTF-8 text (line 3, column 9).")},
        {"invalid UTF-8, undeclared", documentNamed(nullptr, "\xE9t\xE9"),
         QStringLiteral("holds bytes that are not valid UTF-8 text (line 2, column 7).")},
        {"a lone surrogate in UTF-8", documentNamed(nullptr, "\xED\xA0\x80"),
         QStringLiteral("holds bytes that are not valid UTF-8 text (line 2, column 7).")},
        {"an overlong form", documentNamed(nullptr, "xy\xC0\xAF"),
         QStringLiteral("holds bytes that are not valid UTF-8 text (line 2, column 9).")},
        {"a byte windows-1252 does not define", documentNamed("windows-1252", "\xE9\x81"),
         QStringLiteral("holds bytes that are not valid windows-1252 text (line 3, column 8).")},
        {"a lone surrogate in UTF-16", loneSurrogate16,
         QStringLiteral("holds bytes that are not valid UTF-16 text (line 2, column 8).")},
        {"raw escape", documentNamed(nullptr, "a\x1B"),
         QStringLiteral(
             "holds the control character U+001B, which XML does not allow (line 2, column 8).")},
        {"raw escape in windows-1252", documentNamed("windows-1252", "\xE9\x1B"),
         QStringLiteral(
             "holds the control character U+001B, which XML does not allow (line 3, column 8).")},
        {"raw zero byte", documentNamed(nullptr, QByteArray("\0", 1)),
         QStringLiteral(
             "holds the control character U+0000, which XML does not allow (line 2, column 7).")},
        {"raw U+FFFF", documentNamed(nullptr, "\xEF\xBF\xBF"),
         QStringLiteral(
             "holds the character U+FFFF, which XML does not allow (line 2, column 7).")},
        {"decimal reference", documentNamed("windows-1252", "&#27;"),
         QStringLiteral("holds a character reference to U+001B, which XML does not allow (line 3, "
                        "column 7).")},
        {"hexadecimal reference", documentNamed(nullptr, "\xC3\xA9&#x1b;"),
         QStringLiteral("holds a character reference to U+001B, which XML does not allow (line 2, "
                        "column 8).")},
        {"reference that wraps around to an escape", documentNamed(nullptr, "&#4294967323;"),
         QStringLiteral("a character reference to U+001B, which XML does not allow")},
        {"reference to U+FFFE", documentNamed(nullptr, "&#xFFFE;"),
         QStringLiteral("reference to U+FFFE")},
        {"reference to a surrogate", documentNamed(nullptr, "&#xD800;"),
         QStringLiteral("reference to U+D800")},
        {"reference to zero", documentNamed(nullptr, "&#0;"),
         QStringLiteral("reference to U+0000")},
        {"reference past Unicode", documentNamed(nullptr, "&#x110000;"),
         QStringLiteral("reference to U+110000")},
        {"reference in an attribute", documentNamed(nullptr, "<b a=\"&#1;\"/>"),
         QStringLiteral("reference to U+0001")},
    };
    // Each refused document must produce a message that names the file and contains the case's
    // reason, and must leave no document or identity on the record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), c.xml));
        // 12345.gpx is the file name folderWithGpx always writes, so the prefix is the same for
        // every case.
        EXPECT_TRUE(out.error.startsWith(QStringLiteral("The GPX file 12345.gpx ")))
            << out.error.toStdString();
        EXPECT_TRUE(out.error.contains(c.says)) << out.error.toStdString();
        expectNothingLoaded(out);
    }
}

TEST(GpxLoading, AFileThatOpensNoMarkupIsRefusedFromItsHead) {
    const QString noDocument =
        QStringLiteral("The GPX file 12345.gpx holds no XML document: it is empty "
                       "or has no root element.");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"white space only", " \r\n\t "},
        {"zero bytes", QByteArray(16, '\0')},
        {"text before markup", "hello <gpx><wpt/></gpx>"},
        {"UTF-8 mark, then text", "\xEF\xBB\xBFhello<gpx/>"},
        {"UTF-16 mark, then text", QByteArray("\xFF\xFEh\0<\0", 6)},
        {"a comment is no root", "<!-- only this -->"},
    };
    // Every case must fail with exactly the same message, so neither white space, a mark nor a
    // comment may count as the start of a root element.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), c.bytes));
        EXPECT_EQ(out.error, noDocument);
        expectNothingLoaded(out);
    }

    // Far larger than any memory, and all zeros: read whole, it could only be "too large".
    QTemporaryDir dir;
    const QString folder = folderWithGpx(dir.path(), {});
    QFile sparse(folder + QStringLiteral("/12345.gpx"));
    // resize() to 1 << 40 bytes, which is 1 TiB, makes a sparse file of zeros; a file system that
    // cannot hold it skips the test rather than failing it.
    if (!sparse.resize(qint64(1) << 40))
        GTEST_SKIP() << "this file system cannot hold a sparse file of 1 TiB";
    const ScanOutcome out = scanFolder(folder);
    // The expected message is the no-document one, so the loader must decide from the leading
    // bytes before it tries to read the whole file.
    EXPECT_EQ(out.error, noDocument);
    // The 1 TiB file is removed at once rather than left for the temporary folder to clean up.
    sparse.remove();
}

TEST(GpxLoading, WhiteSpaceAndAMarkMayOpenTheDocument) {
    const QByteArray cases[] = {
        "\xEF\xBB\xBF \n<gpx><wpt/></gpx>", "\n\n  \t<gpx><wpt/></gpx>",
        QByteArray(5000, ' ') + "<gpx><wpt/></gpx>", // past the head that is read first
    };
    for (const QByteArray& xml : cases) {
        QTemporaryDir dir;
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), xml));
        EXPECT_EQ(out.error, QString());
        // One wpt element in each case gives a count of 1, which shows that the document after the
        // leading white space was parsed.
        EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("1"));
    }
}

TEST(GpxLoading, OnlyRegularFilesAreFound) {
    const struct {
        const char* what;
        const char* file;
        // Makes the entry; false when it cannot be made here.
        std::function<bool(const QString&)> make;
        QString reason;
    } cases[] = {
        {"FIFO named like the GPX file", "12345.gpx",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         QStringLiteral("12345.gpx is not a regular file (a FIFO).")},
        {"FIFO named like the PRC file", "12345.prc",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         QStringLiteral("12345.prc is not a regular file (a FIFO).")},
        {"folder named like the PRC file", "12345.prc",
         [](const QString& p) { return QDir().mkdir(p); },
         QStringLiteral("12345.prc is not a regular file (a folder).")},
        {"link to a device", "12345.gpx",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/null"), p); },
         QStringLiteral("12345.gpx is not a regular file (a device).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        PocketQuerySpec pq;
        // A name ending in ".gpx" means the odd entry replaces the GPX file, so the fixture writes
        // only the PRC file, and the other way round for ".prc".
        const bool isGpx = QByteArray(c.file).endsWith(".gpx");
        pq.withGpx = !isGpx;
        pq.withPrc = isGpx;
        const QString folder = writePocketQuery(dir.path(), pq);
        const QString path = folder + u'/' + QString::fromLatin1(c.file);
        // An entry that cannot be made here fails the case at once instead of scanning a folder
        // without it.
        ASSERT_TRUE(c.make(path));
        ScanOutcome out;
        // The path is passed along so that, if the scan blocks opening a FIFO, finishesInTime can
        // give it a writer and the thread can end.
        ASSERT_TRUE(finishesInTime([&] { out = scanFolder(folder); }, path));
        EXPECT_EQ(out.error, QString());
        // Facts 1 and 2 belong to the GPX and PRC files, so `isGpx` picks the fact for the odd
        // entry and then, below, the fact for the file that was written normally.
        const ScanFact& fact = out.facts.at(isGpx ? 1 : 2);
        EXPECT_EQ(fact.text, QStringLiteral("not found"));
        EXPECT_TRUE(fact.red);
        EXPECT_EQ(fact.reason, c.reason);
        // The other file is found, and with the GPX file its document is read.
        const ScanFact& other = out.facts.at(isGpx ? 2 : 1);
        EXPECT_FALSE(other.red);
        EXPECT_EQ(other.reason, QString());
        // With the GPX file missing the scan stops after three facts; with only the PRC file odd
        // it reads the document and reports six.
        EXPECT_EQ(out.facts.size(), isGpx ? 3u : 6u);
        EXPECT_EQ(out.record->hasUsableDocument(), !isGpx);
    }
}

TEST(GpxLoading, TheLoaderReadsOnlyARegularFileItCanOpen) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("q.gpx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("f.gpx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {fifo,
         QStringLiteral("The GPX file q.gpx could not be read: it is a FIFO, not a regular file.")},
        {folder, QStringLiteral("The GPX file f.gpx could not be read: it is a folder.")},
        {dir.filePath(QStringLiteral("gone.gpx")),
         QStringLiteral("The GPX file gone.gpx could not be found any more.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString message;
        // The FIFO path is handed over in every case because only the FIFO can block an open; for
        // the other paths the time-out never occurs.
        ASSERT_TRUE(finishesInTime(
            [&] {
                try {
                    // loadGpxDocument reports every refusal by throwing Failure, and its message
                    // is what the case checks.
                    loadGpxDocument(FolderItem(c.path));
                } catch (const Failure& e) {
                    message = e.message();
                }
            },
            fifo));
        EXPECT_EQ(message, c.message);
    }
}

TEST(GpxLoading, AFileWithoutReadPermissionSaysSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads any file whatever its permissions";
    QTemporaryDir dir;
    const QString folder = writePocketQuery(dir.path(), {});
    const QString gpx = folder + QStringLiteral("/12345.gpx");
    // Mode 0 removes all permissions, so opening the file fails with EACCES for any user but root.
    ASSERT_EQ(::chmod(QFile::encodeName(gpx).constData(), 0), 0);
    const ScanOutcome out = scanFolder(folder);
    ::chmod(QFile::encodeName(gpx).constData(), 0600);
    // The expected text is built from FileCalls::reasonOf(EACCES), so the test holds whatever
    // wording that call gives for the error.
    EXPECT_EQ(out.error, QStringLiteral("The GPX file 12345.gpx could not be read: ") +
                             FileCalls::reasonOf(EACCES) + u'.');
    expectNothingLoaded(out);
}

TEST(GpxLoading, TheIdentityIsThatOfTheFileRead) {
    QTemporaryDir dir;
    PocketQuerySpec pq;
    const QString folder = writePocketQuery(dir.path(), pq);
    struct stat st;
    // The file is examined before the scan, so the identity stored by the scan must match the file
    // as it was when read.
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/12345.gpx")).constData(), &st), 0);
    const ScanOutcome out = scanFolder(folder);
    ASSERT_EQ(out.error, QString());
    EXPECT_TRUE(out.record->gpxIdentity.known);
    EXPECT_EQ(out.record->gpxIdentity, FileIdentity::of(st));

    // A document the scan cannot use leaves no identity behind.
    writeFile(folder + QStringLiteral("/12345.gpx"), "<gpx><name>x</dsc></gpx>");
    EXPECT_FALSE(scanFolder(folder).record->gpxIdentity.known);
}

TEST(GpxLoading, ParseErrorsNameTheLineAndColumnOfTheTextAsRead) {
    // The parser points at the name in the end tag. In windows-1252 each "é" is one byte in
    // the file and two in the text parsed, in UTF-16 two bytes: the column counts characters.
    const struct {
        const char* what;
        QByteArray xml;
        QString says;
    } cases[] = {
        {"UTF-8", "<gpx>\n<name>\xC3\xA9\xC3\xA9</nam>\n</gpx>",
         QStringLiteral("(line 2, column 11).")},
        {"windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<gpx>\n<name>\xE9\xE9</nam>\n</gpx>",
         QStringLiteral("(line 3, column 11).")},
        {"UTF-16", documentEncoded(QStringEncoder::Utf16LE, true, QStringLiteral("é</x>")),
         QStringLiteral("(line 2, column 10).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), c.xml));
        EXPECT_TRUE(out.error.contains(QStringLiteral("is not a well-formed XML document")))
            << out.error.toStdString();
        EXPECT_TRUE(out.error.endsWith(c.says)) << out.error.toStdString();
    }
}

TEST(GpxText, FaultsAreFoundWhereverTheyStand) {
    using FaultKind = GpxText::Fault::Kind;
    // Every place within and across the words the fast path reads at once.
    for (int at = 0; at < 20; ++at) {
        SCOPED_TRACE(at);
        const QByteArray pad(at, 'a');
        const struct {
            QByteArray inserted;
            FaultKind kind;
            char32_t character;
        } faults[] = {
            {"\x1B", FaultKind::ForbiddenCharacter, 0x1B},
            {"&#27;", FaultKind::ForbiddenReference, 0x1B},
            {"\xEF\xBF\xBE", FaultKind::ForbiddenCharacter, 0xFFFE},
            {"\xE2\x82", FaultKind::InvalidUtf8, 0},
            {"\xF4\x90\x80\x80", FaultKind::InvalidUtf8, 0},
        };
        for (const auto& f : faults) {
            // An empty tail leaves the fault at the very end of the text, and 17 more bytes put it
            // in the middle; both places must give the same result.
            for (const QByteArray& tail : {QByteArray(), QByteArray(17, 'b')}) {
                const QByteArray text = pad + "\xC3\xA9\t\n" + f.inserted + tail;
                const auto fault = GpxText::findFault(text.constData(), size_t(text.size()));
                ASSERT_TRUE(fault.has_value()) << text.toStdString();
                EXPECT_EQ(fault->kind, f.kind);
                // "\xC3\xA9\t\n" is four bytes, so each fault starts at `at` + 4, which the
                // reported offset must point to exactly.
                EXPECT_EQ(fault->offset, size_t(at + 4));
                EXPECT_EQ(fault->character, f.character);
            }
        }
        // The clean text uses only allowed characters and references and is padded on both sides,
        // so any fault reported here would be a false one.
        const QByteArray clean = pad + "\xF0\x9D\x84\x9E&amp;&#x10FFFF;\r\xC2\x85" + pad;
        EXPECT_FALSE(GpxText::findFault(clean.constData(), size_t(clean.size())).has_value());
    }

    // References count only where the parser decodes them.
    const struct {
        QByteArray text;
        std::optional<size_t> offset;
    } references[] = {
        {"<!-- &#1; --><?pi &#1;?><![CDATA[&#1;]]><a>&#1;</a>", 43},
        {"<!-- &#1; --> <!-- &#1; --> &#1;", 28},
        {"<!-- unclosed &#1;", std::nullopt},
        {"&#1", std::nullopt},
        {"&#x;&#;&#X1;&#1x;", std::nullopt},
        {"&#1114112;", 0},
    };
    for (const auto& r : references) {
        SCOPED_TRACE(r.text.toStdString());
        const auto fault = GpxText::findFault(r.text.constData(), size_t(r.text.size()));
        // A fault must be found exactly when the case expects one; the offset is checked only when
        // there is one.
        ASSERT_EQ(fault.has_value(), r.offset.has_value());
        if (fault) {
            EXPECT_EQ(fault->offset, *r.offset);
        }
    }
}

TEST(GpxText, PositionsCountLinesAndCharacters) {
    const QByteArray text = "\xEF\xBB\xBF"
                            "ab\nc\xC3\xA9\xE2\x82\xAC"
                            "d\n";
    const struct {
        size_t offset;
        qint64 line, column;
    } cases[] = {{0, 1, 1}, {3, 1, 1}, {5, 1, 3}, {6, 2, 1}, {12, 2, 4}, {14, 3, 1}};
    for (const auto& c : cases) {
        const GpxText::Position at = GpxText::positionOf(text.constData(), c.offset);
        EXPECT_EQ(at.line, c.line) << c.offset;
        EXPECT_EQ(at.column, c.column) << c.offset;
    }
}
