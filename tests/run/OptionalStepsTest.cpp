// SPDX-License-Identifier: GPL-3.0-or-later
#include "FailingWriteCalls.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "TrashHome.h"
#include "run/GpxSplitter.h"
#include "run/ProcessingRun.h"
#include "text/HtmlText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <strings.h>
#include <zip.h>

namespace {

// This pugixml writer collects a node's serialized bytes into a std::string, so nodes can be
// compared as text.
struct StringSink : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// format_raw prints no indentation or newlines, so two nodes give equal strings only when their
// markup matches byte for byte.
std::string rawText(pugi::xml_node node) {
    StringSink sink;
    node.print(sink, "", pugi::format_raw);
    return sink.text;
}

// Only the part after the last colon is compared, so "cache" matches any namespace prefix, and a
// name without a colon is compared whole.
bool localNameIs(pugi::xml_node element, const char* local) {
    const char* colon = std::strrchr(element.name(), ':');
    return std::strcmp(colon ? colon + 1 : element.name(), local) == 0;
}

// The short and long descriptions of a cache, in document order.
std::vector<pugi::xml_node> descriptionsOf(pugi::xml_node wpt) {
    // Only direct children of a cache element are collected, so a description nested deeper, or
    // outside a cache, is not found.
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node data : wpt.children())
        if (localNameIs(data, "cache"))
            for (const pugi::xml_node d : data.children())
                if (localNameIs(d, "short_description") || localNameIs(d, "long_description"))
                    found.push_back(d);
    return found;
}

// The comparison ignores case, so "True" and "true" both count. A missing attribute gives an empty
// value and reads as not HTML.
bool isHtml(pugi::xml_node description) {
    return strcasecmp(description.attribute("html").value(), "true") == 0;
}

// `wpt` copied without what the options may change (the descriptions' text and html
// attribute) and without namespace declarations, which a part repeats on every cache.
std::string withoutDescriptions(pugi::xml_node wpt) {
    // The waypoint is copied into a scratch document so that stripping the copy leaves the parsed
    // source untouched.
    pugi::xml_document scratch;
    pugi::xml_node copy = scratch.append_copy(wpt);
    // The descriptions themselves stay, emptied, so a dropped or added description element still
    // changes the result.
    for (pugi::xml_node d : descriptionsOf(copy)) {
        while (d.first_child())
            d.remove_child(d.first_child());
        d.remove_attribute("html");
    }
    // The next attribute is taken before a possible removal, because removing the current one
    // leaves it unusable for stepping on.
    for (pugi::xml_attribute a = copy.first_attribute(); a;) {
        const pugi::xml_attribute next = a.next_attribute();
        // The five-character prefix matches both xmlns and any xmlns:prefix declaration.
        if (std::strncmp(a.name(), "xmlns", 5) == 0)
            copy.remove_attribute(a);
        a = next;
    }
    return rawText(copy);
}

// Parts are counted from 1 up to the first missing number, so a gap in the numbering hides every
// part after it.
QStringList partFiles(const ProjectFolder& folder) {
    QStringList parts;
    for (int n = 1; folder.has(QStringLiteral("12345 part %1.gpx").arg(n)); ++n)
        parts << QStringLiteral("12345 part %1.gpx").arg(n);
    return parts;
}

// Every other option keeps its default in ProcessOptions.
ProcessOptions splitWith(std::int64_t kilobytes, bool removeHtml, bool removeDescriptions) {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = kilobytes;
    o.removeHTML = removeHtml;
    o.removeDescriptions = removeDescriptions;
    return o;
}

// The lines about the descriptions that a run over `source` with these options must log.
QStringList descriptionLines(pugi::xml_node source, bool removeHtml, bool removeDescriptions) {
    // HTML is counted per description, while text is counted per cache. For example, a cache with
    // an HTML short description and an HTML long description adds 2 to html but 1 to
    // cachesWithText.
    std::int64_t html = 0;
    std::int64_t cachesWithText = 0;
    for (const pugi::xml_node wpt : source.children("wpt")) {
        bool text = false;
        for (const pugi::xml_node d : descriptionsOf(wpt)) {
            html += isHtml(d) ? 1 : 0;
            // A description counts as text when it has any child node or a value of its own.
            text = text || d.first_child() || *d.value();
        }
        cachesWithText += text ? 1 : 0;
    }
    // Removing the descriptions is checked before removing HTML, because with both options only
    // the removal is reported.
    if (removeDescriptions && removeHtml)
        return {QStringLiteral("Descriptions removed from %1 caches, so no HTML tags were left to "
                               "remove.")
                    .arg(cachesWithText)};
    if (removeDescriptions)
        return {QStringLiteral("Descriptions removed from %1 caches.").arg(cachesWithText)};
    if (removeHtml)
        return {QStringLiteral("HTML tags removed from %1 cache descriptions.").arg(html)};
    return {};
}

// What follows the summary line of the split in a log, up to the next line of another step.
QStringList linesAfterSummary(const QStringList& lines) {
    // The summary line itself is not collected, since summary is set only after the check. Lines
    // before it, or lines with other openings, are skipped.
    QStringList after;
    bool summary = false;
    for (const QString& line : lines) {
        if (summary && (line.startsWith(QStringLiteral("HTML tags")) ||
                        line.startsWith(QStringLiteral("Descriptions"))))
            after << line;
        summary = summary || line.startsWith(QStringLiteral("Splitting complete."));
    }
    return after;
}

// Waypoint names of a GPX file as gpsbabel reads it, in order.
QStringList namesThroughGpsbabel(const QString& gpsbabel, const QString& file, const QString& out) {
    // gpsbabel converts the file to GPX and the names are read from its output. Any failure
    // returns a single marker entry instead, so the comparison fails and shows the reason.
    QProcess p;
    p.start(gpsbabel, {"-i", "gpx", "-f", file, "-o", "gpx", "-F", out});
    // A timeout, a crash or a non-zero exit code all count as failure.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("<gpsbabel failed: %1>")
                    .arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    pugi::xml_document doc;
    if (!doc.load_file(QFile::encodeName(out).constData()))
        return {QStringLiteral("<unreadable output>")};
    QStringList names;
    for (const pugi::xml_node w : doc.document_element().children("wpt"))
        names << QString::fromUtf8(w.child("name").text().get());
    return names;
}

// The files of a zip archive by name, as libzip reads them back; a name starting with "<"
// says why the archive could not be read.
std::map<QString, QByteArray> zipContents(const QString& path) {
    // ZIP_CHECKCONS has libzip check the archive's consistency on opening, so a malformed archive
    // reports an error code instead of opening.
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return {{QStringLiteral("<cannot open: %1>").arg(error), {}}};
    std::map<QString, QByteArray> files;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_file_t* file = nullptr;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(file = zip_fopen_index(archive, zip_uint64_t(i), 0))) {
            files[QStringLiteral("<cannot read entry %1>").arg(i)] = {};
            continue;
        }
        // The buffer is sized from the entry's stated size, and a read of any other length is
        // replaced by a marker so that the byte comparison fails.
        QByteArray bytes(qsizetype(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            bytes = "<short read>";
        files[QString::fromUtf8(stat.name)] = bytes;
    }
    zip_close(archive);
    // A std::map keeps the entries sorted by name, which the zip test relies on when it compares
    // names against a sorted list.
    return files;
}

} // namespace

// Plain-text and removed descriptions, apart and together, over a query shaped like a real
// one: each part holds its caches as the source does but for the descriptions, below the
// size, and the changed descriptions let more caches into each part.
TEST(DescriptionOptions, ChangeOnlyTheDescriptionsOfTheParts) {
    // The four cases below each run in a fresh folder. The part count of each case is kept in
    // partsOf and compared once all four have run.
    PocketQuerySpec pq;
    pq.caches = 100;
    pq.realistic = true;
    constexpr std::int64_t kKilobytes = 50;
    const struct {
        const char* what;
        bool html;
        bool descriptions;
    } cases[] = {
        {"neither", false, false},
        {"HTML removed", true, false},
        {"descriptions removed", false, true},
        {"both: the descriptions go", true, true},
    };
    // Part counts are keyed by case label, and the labels must match the lookups after the loop.
    std::map<std::string, qsizetype> partsOf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder(pq);
        const QByteArray sourceBytes = readFile(folder.file("12345.gpx"));
        pugi::xml_document source;
        ASSERT_TRUE(source.load_buffer(sourceBytes.constData(), std::size_t(sourceBytes.size())));
        const pugi::xml_node root = source.document_element();

        // The log lines after the split summary must be exactly the description lines that
        // descriptionLines derives from the source.
        const RunRecorder out = folder.run(splitWith(kKilobytes, c.html, c.descriptions));
        EXPECT_EQ(out.messages, QStringList());
        EXPECT_EQ(linesAfterSummary(out.lines()), descriptionLines(root, c.html, c.descriptions));
        // The parts never change the source.
        EXPECT_EQ(readFile(folder.file("12345.gpx")), sourceBytes);

        const QStringList parts = partFiles(folder);
        partsOf[c.what] = parts.size();
        // expected walks the source caches in order across all parts, so each part's caches must
        // continue where the previous part stopped, with none dropped or repeated.
        pugi::xml_node expected = root.child("wpt");
        int changedHtml = 0;
        for (const QString& part : parts) {
            SCOPED_TRACE(part.toStdString());
            const QByteArray bytes = readFile(folder.file(part));
            // Each part must stay below the byte limit that GpxSplitter derives from 50 KB.
            EXPECT_LT(bytes.size(), GpxSplitter::limitFor(kKilobytes));
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(bytes.constData(), std::size_t(bytes.size())));
            for (const pugi::xml_node wpt : doc.document_element().children("wpt")) {
                ASSERT_TRUE(expected) << "a cache more than the source holds";
                EXPECT_STREQ(wpt.child_value("name"), expected.child_value("name"));
                // Apart from description text, the html attribute and namespace declarations, each
                // cache must be identical to its source cache.
                EXPECT_EQ(withoutDescriptions(wpt), withoutDescriptions(expected));
                const std::vector<pugi::xml_node> got = descriptionsOf(wpt);
                const std::vector<pugi::xml_node> was = descriptionsOf(expected);
                ASSERT_EQ(got.size(), was.size());
                for (std::size_t d = 0; d < got.size(); ++d) {
                    const std::string text = got[d].text().get();
                    const std::string before = was[d].text().get();
                    // A removed description keeps its element and its html attribute and loses its
                    // text, even when removeHTML is also set.
                    if (c.descriptions) {
                        EXPECT_EQ(text, "");
                        EXPECT_STREQ(got[d].attribute("html").value(),
                                     was[d].attribute("html").value());
                    } else if (c.html && isHtml(was[d])) {
                        EXPECT_STREQ(got[d].attribute("html").value(), "False");
                        EXPECT_EQ(text, HtmlText::toPlainText(before));
                        EXPECT_EQ(text.find("<p>"), std::string::npos);
                        ++changedHtml;
                    } else {
                        // The serialization is compared from the first '>' onwards, which skips
                        // only the start tag's name and attributes, so the text and closing tag
                        // must be unchanged byte for byte.
                        EXPECT_EQ(rawText(got[d]).substr(rawText(got[d]).find('>')),
                                  rawText(was[d]).substr(rawText(was[d]).find('>')));
                    }
                }
                expected = expected.next_sibling("wpt");
            }
        }
        // Reaching the end of the source here means every cache was found in some part.
        EXPECT_FALSE(expected) << "a cache is in no part: " << expected.child_value("name");
        // This guards against generated data without HTML descriptions, which would make the HTML
        // case pass without converting anything.
        if (c.html && !c.descriptions) {
            EXPECT_GT(changedHtml, 0);
        }
    }
    // Removing HTML must save enough bytes to need fewer parts, and removing the descriptions
    // fewer still. With both options, the parts must match the removal alone.
    EXPECT_GT(partsOf["neither"], 2);
    EXPECT_LT(partsOf["HTML removed"], partsOf["neither"]);
    EXPECT_LT(partsOf["descriptions removed"], partsOf["HTML removed"]);
    EXPECT_EQ(partsOf["both: the descriptions go"], partsOf["descriptions removed"]);
}

// The counts of the log lines are plain numbers, also past a thousand, and count what the
// parts hold.
TEST(DescriptionOptions, CountsArePlainNumbers) {
    // 520 generated caches give more than a thousand HTML descriptions, which the assertion below
    // checks before the run.
    PocketQuerySpec pq;
    pq.caches = 520;
    pq.realistic = true;
    const ProjectFolder folder(pq);
    pugi::xml_document source;
    ASSERT_TRUE(source.load_file(QFile::encodeName(folder.file("12345.gpx")).constData()));
    const QStringList expected = descriptionLines(source.document_element(), true, false);
    ASSERT_EQ(expected.size(), 1);
    // The fifth space-separated word of "HTML tags removed from N cache descriptions." is N. The
    // run's line must match it exactly, so a thousands separator in the run's count would fail.
    ASSERT_GE(expected.first().section(u' ', 4, 4).toInt(), 1000) << expected.first().toStdString();

    const RunRecorder out = folder.run(splitWith(250, true, false));
    EXPECT_EQ(linesAfterSummary(out.lines()), expected);
    // Every description the line counts is one the parts hold as plain text.
    int plain = 0;
    for (const QString& part : partFiles(folder)) {
        const QByteArray bytes = readFile(folder.file(part));
        // This counts both short_description and long_description elements, but only in the exact
        // serialized form with double quotes.
        plain += int(bytes.count("_description html=\"False\""));
    }
    EXPECT_EQ(QString::number(plain), expected.first().section(u' ', 4, 4));
}

TEST(DescriptionOptions, GpsbabelReadsEveryPart) {
    // The test is skipped rather than failed when no gpsbabel executable is on the PATH.
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/install-deps installs it)";
    PocketQuerySpec pq;
    pq.caches = 60;
    pq.realistic = true;
    for (const bool descriptions : {false, true}) {
        SCOPED_TRACE(descriptions ? "descriptions removed" : "HTML removed");
        const ProjectFolder folder(pq);
        // The converted file lies outside the project folder, so it is not seen as a part or
        // affected by the run. It is overwritten by each conversion.
        const QString converted = folder.parent() + QStringLiteral("/converted.gpx");
        const QStringList sourceNames =
            namesThroughGpsbabel(gpsbabel, folder.file("12345.gpx"), converted);
        ASSERT_EQ(sourceNames.size(), 60) << sourceNames.value(0).toStdString();
        // The first pass removes only HTML and the second removes only the descriptions, each at
        // 50 KB, so the source is spread over several parts.
        folder.run(splitWith(50, !descriptions, descriptions));
        const QStringList parts = partFiles(folder);
        ASSERT_GT(parts.size(), 1);
        QStringList partNames;
        for (const QString& part : parts) {
            const QStringList names = namesThroughGpsbabel(gpsbabel, folder.file(part), converted);
            EXPECT_FALSE(names.isEmpty()) << part.toStdString();
            partNames += names;
        }
        // The names of all parts, concatenated in part order, must equal the source's names in
        // order.
        EXPECT_EQ(partNames, sourceNames);
    }
}

// The archive holds the files the run leaves for the device, under their final names, with
// the bytes they have in the folder; the log file and the source it split stay out.
TEST(ZipOption, HoldsTheFilesOfTheRunUnderTheirFinalNames) {
    // The bit flags choose which files the archive must hold in each case.
    enum Members { Parts = 1, Source = 2, RenamedPrc = 4, Prc = 8 };
    const struct {
        const char* what;
        bool split;
        bool renamePrc;
        bool withPrc;
        int members;
    } cases[] = {
        {"parts and the renamed .prc file", true, true, true, Parts | RenamedPrc},
        {"the source and the renamed .prc file", false, true, true, Source | RenamedPrc},
        {"parts and the .prc file as it was", true, false, true, Parts | Prc},
        {"parts only, without a .prc file", true, false, false, Parts},
    };
    // unzip is optional: without it, the archive is checked only through libzip.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PocketQuerySpec pq;
        pq.caches = 30;
        pq.realistic = true;
        pq.withPrc = c.withPrc;
        const ProjectFolder folder(pq);
        const ProjectPtr record = folder.scan();
        ProcessOptions options;
        options.splitGPX = c.split;
        options.maxFileSizeKB = 60;
        // The source is deleted only when split, so the second case, which does not split, expects
        // the source itself in the archive.
        options.deleteSourceGPX = c.split;
        options.renamePRC = c.renamePrc;
        options.saveLog = true;
        options.createZIP = true;
        NoSyncCalls calls;
        RunRecorder out;
        const RunResult result = ProcessingRun::run(*record, options, out, calls);

        QStringList members;
        if (c.members & Parts)
            members << partFiles(folder);
        if (c.members & Source)
            members << "12345.gpx";
        if (c.members & RenamedPrc)
            members << "My Query.prc";
        if (c.members & Prc)
            members << "12345.prc";
        // This check comes after the member list is built, and a split into a single part would
        // make this case fail.
        if (c.split) {
            ASSERT_GT(partFiles(folder).size(), 1);
        }
        EXPECT_TRUE(result.complete()) << result.notDone.join(u'\n').toStdString();
        EXPECT_TRUE(result.zipCreated);
        // The archive message is the last log line, and its file count must match the expected
        // members.
        EXPECT_EQ(out.lines().last(),
                  QStringLiteral("Zip archive My Query.zip with %1 files has been created.")
                      .arg(members.size()));
        // The log file was saved before the archive was made, and is not in it.
        const QByteArray logFile = readFile(folder.file("Log My Query.txt"));
        EXPECT_FALSE(logFile.isEmpty());
        EXPECT_FALSE(logFile.contains("Zip archive"));

        // Each entry must exist in the folder under its entry name and hold the same bytes as the
        // file there.
        const std::map<QString, QByteArray> zipped = zipContents(folder.file("My Query.zip"));
        QStringList names;
        for (const auto& [name, bytes] : zipped) {
            names << name;
            EXPECT_TRUE(folder.has(name)) << name.toStdString();
            EXPECT_EQ(bytes, readFile(folder.file(name))) << name.toStdString();
        }
        // The expected names are sorted to line up with the map's order of names.
        members.sort();
        EXPECT_EQ(names, members);
        // unzip -t tests the archive's data with a separate reader.
        if (!unzip.isEmpty()) {
            QProcess test;
            test.start(unzip, {QStringLiteral("-t"), folder.file("My Query.zip")});
            ASSERT_TRUE(test.waitForFinished(60000));
            EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
        }
    }
}

TEST(ZipOption, AnArchiveThatCannotBeWrittenIsToldAndNotDone) {
    const QString lead = QStringLiteral("Zip archive My Query.zip could not be created: ");
    const struct {
        const char* what;
        bool nameTaken;
        // The n-th write fails: the part is the first, the archive the second.
        int failNthWrite;
        QString line; // empty: any reason
    } cases[] = {
        {"the name is taken", true, 0, lead + "it already exists in the folder."},
        {"the disk fills up", false, 2, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The default query is split with no size set. The expected file list below shows the
        // split leaves a single part, with the source kept and the prc unrenamed.
        const ProjectFolder folder{PocketQuerySpec{}};
        // A file already holding the archive's name must be reported and left as it was.
        if (c.nameTaken)
            writeFile(folder.file("My Query.zip"), "mine");
        const ProjectPtr record = folder.scan();
        ProcessOptions options;
        options.splitGPX = true;
        options.createZIP = true;
        FailingWriteCalls calls;
        // The failing write is set per case and reset to 0 right after the run, so the failure
        // does not reach later cases or tests.
        FailingWriteCalls::failNthWrite(c.failNthWrite);
        RunRecorder out;
        const RunResult result = ProcessingRun::run(*record, options, out, calls);
        FailingWriteCalls::failNthWrite(0);

        // The failure must be the last log line, whatever the reason given.
        const QString last = out.lines().last();
        // Without a fixed line, the reason must come from the system, end in exactly one period,
        // and have at least two characters of text after the lead.
        if (c.line.isEmpty()) {
            EXPECT_TRUE(last.startsWith(lead)) << last.toStdString();
            EXPECT_TRUE(last.endsWith(u'.')) << last.toStdString();
            EXPECT_FALSE(last.endsWith(QStringLiteral("..")));
            EXPECT_GT(last.size(), lead.size() + 1);
            // The system's reason, not the zip library's.
            EXPECT_TRUE(last.contains(QStringLiteral("No space left on device")))
                << last.toStdString();
            EXPECT_FALSE(last.contains(QStringLiteral("Write error"))) << last.toStdString();
        } else {
            EXPECT_EQ(last, c.line);
        }
        EXPECT_FALSE(result.zipCreated);
        // The split itself succeeded, so the failing archive is the only step left undone.
        EXPECT_TRUE(result.split);
        EXPECT_FALSE(result.complete());
        EXPECT_EQ(result.notDone, QStringList{last});
        // What was there stays; nothing half written is left.
        if (c.nameTaken)
            EXPECT_EQ(readFile(folder.file("My Query.zip")), "mine");
        else
            EXPECT_FALSE(folder.has("My Query.zip"));
        // The listed files are sorted by name, and the only other file allowed is the pre-existing
        // archive.
        EXPECT_EQ(folder.files(), (QStringList{"12345 part 1.gpx", "12345.gpx", "12345.prc"} +
                                   (c.nameTaken ? QStringList{"My Query.zip"} : QStringList{})));
    }
}

// Parts of an earlier run that this run did not replace would repeat caches beside the new
// ones: they go to the trash, or, where there is none, stay and are named.
TEST(EarlierParts, GoToTheTrashWhereThereIsOne) {
    // Each pass runs in a fresh folder, once with a usable trash and once without.
    for (const bool trashUsable : {true, false}) {
        SCOPED_TRACE(trashUsable ? "a trash" : "no trash");
        PocketQuerySpec pq;
        pq.caches = 12;
        pq.realistic = true;
        const ProjectFolder folder(pq);
        // The first run at 50 KB leaves several parts. The second run, at 1000 KB, writes part 1
        // only, as the expected lines show.
        folder.run(splitWith(50, false, false));
        const QStringList earlier = partFiles(folder);
        ASSERT_GT(earlier.size(), 1);
        std::map<QString, QByteArray> before;
        for (const QString& part : earlier)
            before[part] = readFile(folder.file(part));

        // trashUsable decides whether the trash can take files during the second run, and
        // trashed() gives the place a moved part ends up.
        const TrashHome trash(trashUsable);
        const RunRecorder out = folder.run(splitWith(1000, false, false));
        QStringList expected{
            QStringLiteral("12345 part 1.gpx of an earlier run has been replaced.")};
        // Parts after the first are the leftovers: each is either moved with its bytes intact or
        // kept unchanged and named in the log.
        for (const QString& part : earlier.mid(1)) {
            expected << (trashUsable ? part + " of an earlier run has been moved to the trash."
                                     : part + " of an earlier run is still in the folder; it is "
                                              "not one of the parts of this run.");
            EXPECT_EQ(folder.has(part), !trashUsable) << part.toStdString();
            if (trashUsable)
                EXPECT_EQ(readFile(trash.trashed(part)), before[part]) << part.toStdString();
            else
                EXPECT_EQ(readFile(folder.file(part)), before[part]) << part.toStdString();
        }
        // The expected lines must be the final lines of the log, in part order, with no message
        // shown to the user.
        EXPECT_EQ(out.lines().mid(out.lines().size() - expected.size()), expected);
        EXPECT_EQ(out.messages, QStringList());
    }
}
