// SPDX-License-Identifier: GPL-3.0-or-later
#include "PocketQueryFixture.h"

#include <QDir>
#include <QFile>
#include <iterator>
#include <stdexcept>

namespace {

// toHtmlEscaped turns &, <, > and " into entities, and the result is UTF-8, so non-ASCII names
// keep their multibyte form.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// These texts are already escaped where needed ("&amp;"), so they go into element text as they
// stand.
const char* const kLogTexts[] = {
    "Found it after a long search. Thanks for the cache! Schöne Grüße aus München.",
    "TFTC &amp; greetings – the view over the lake is great.",
    "Couldn't find it, the area was full of muggles. Will try again.",
};

// Ten sentences, already escaped as the file holds them. Each ends with a space, so that joined
// sentences read as running prose.
const char* const kSentences[] = {
    "Der Cache liegt an einem schönen Aussichtspunkt über dem See. ",
    "Bitte achtet auf Muggel, besonders am Wochenende, wenn viele Spaziergänger unterwegs sind. ",
    "The container is a small camouflaged box hidden under a rock near the old oak tree. ",
    "Parking is available at N 47° 22.100 E 008° 32.500, from there it is a 15 minute walk. ",
    "&lt;p&gt;Le sentier est étroit et glissant après la pluie – prévoyez de bonnes "
    "chaussures.&lt;/p&gt; ",
    "&lt;b&gt;Achtung:&lt;/b&gt; Im Winter ist der Weg nicht geräumt. ",
    "Il faut compter environ une heure pour la boucle complète, café à l'arrivée. ",
    "&lt;img src=\"http://img.example.invalid/cache/display/1234.jpg\" /&gt;&lt;br /&gt; ",
    "Please rehide the cache exactly as you found it and keep the logbook dry. ",
    "Ñandú, Øresund, Ærø, Łódź – travellers from everywhere have signed the logbook. ",
};

// Raw names: the "&" in the first is escaped where a finder is written.
const char* const kFinders[] = {"Müller & Söhne", "Team Zürichsee", "GeoFox",
                                "José Núñez",     "Ærlig Finder",   "cache_hunter_42"};

// "Found it" fills three of the five places, so m % 5 gives a find for 0, 1 and 2 and the other
// two types for 3 and 4.
const char* const kLogTypes[] = {"Found it", "Found it", "Found it", "Didn't find it",
                                 "Write note"};

// Escaped prose of about `chars` bytes, starting at a sentence chosen by `seed`.
QByteArray prose(int seed, int chars) {
    QByteArray out;
    const int count = int(std::size(kSentences));
    // Whole sentences are appended until `chars` is reached, so the result can pass it by up to
    // one sentence, and chars <= 0 gives an empty text. Seed 12 starts at sentence 12 % 10 = 2.
    for (int s = seed; out.size() < chars; ++s)
        out += kSentences[s % count];
    return out;
}

using Header = PocketQuerySpec::Header;

// A waypoint's time (when the query asks for one) and name, each on a line of its own.
QByteArray timeAndName(const PocketQuerySpec& pq, const QByteArray& label, const QByteArray& nl,
                       const QByteArray& in2) {
    QByteArray x;
    if (pq.waypointTime)
        x += in2 + "<time>2005-08-01T07:00:00</time>" + nl;
    x += in2 + "<name>" + label + "</name>" + nl;
    return x;
}

// Where GPX 1.1 wants a waypoint's data of other schemas: inside one extensions element.
QByteArray extensionsStart(const PocketQuerySpec& pq, const QByteArray& nl, const QByteArray& in2) {
    // Only the GPX 1.1 layout wraps the groundspeak data; the 1.0 layouts have it directly in the
    // wpt.
    return pq.header == Header::Metadata ? in2 + "<extensions>" + nl : QByteArray();
}

QByteArray extensionsEnd(const PocketQuerySpec& pq, const QByteArray& nl, const QByteArray& in2) {
    return pq.header == Header::Metadata ? in2 + "</extensions>" + nl : QByteArray();
}

QByteArray realisticCache(const PocketQuerySpec& pq, int k, const QByteArray& label,
                          const QByteArray& nl, const QByteArray& in1, const QByteArray& in2,
                          const QByteArray& in3) {
    const QByteArray n = QByteArray::number(k);
    const QByteArray in4 = in3 + in1;
    const QByteArray in5 = in4 + in1;
    QByteArray x;
    // The coordinates grow with k (k = 5 gives lat 47.100005, lon 8.200005), so every cache has
    // its own position.
    x += in1 + "<wpt lat=\"47." + QByteArray::number(100000 + k) + "\" lon=\"8." +
         QByteArray::number(200000 + k) + "\">" + nl;
    x += timeAndName(pq, label, nl, in2);
    x += in2 + "<desc>Cache " + n + " by Müller, Traditional Cache (1.5/2)</desc>" + nl;
    x += in2 + "<url>http://www.example.invalid/seek/cache_details.aspx?guid=0a1b2c3d-" + n +
         "</url>" + nl;
    x += in2 + "<urlname>Cache " + n + " – Café am See</urlname>" + nl;
    x += in2 + "<sym>Geocache</sym>" + nl;
    x += in2 + "<type>Geocache|Traditional Cache</type>" + nl;
    x += extensionsStart(pq, nl, in2);
    x += in2 + "<groundspeak:cache id=\"" + n + "\" available=\"True\" archived=\"False\">" + nl;
    x += in3 + "<groundspeak:name>Cache " + n + " – Café am See</groundspeak:name>" + nl;
    x += in3 + "<groundspeak:placed_by>Müller</groundspeak:placed_by>" + nl;
    // Owner ids cycle through 7000 to 7096.
    x += in3 + "<groundspeak:owner id=\"" + QByteArray::number(7000 + k % 97) +
         "\">Müller</groundspeak:owner>" + nl;
    x += in3 + "<groundspeak:type>Traditional Cache</groundspeak:type>" + nl;
    x += in3 + "<groundspeak:container>Small</groundspeak:container>" + nl;
    // The difficulty is 1.5 to 5.5 (k = 4 gives "5.5"); the terrain is 1 to 4, without a fraction.
    x += in3 + "<groundspeak:difficulty>" + QByteArray::number(1 + k % 5) +
         ".5</groundspeak:difficulty>" + nl;
    x += in3 + "<groundspeak:terrain>" + QByteArray::number(1 + k % 4) + "</groundspeak:terrain>" +
         nl;
    x += in3 + "<groundspeak:country>Switzerland</groundspeak:country>" + nl;
    x += in3 + "<groundspeak:state>Zürich</groundspeak:state>" + nl;
    // The short description starts at sentence k and the long one at k + 3, so the two texts of a
    // cache differ.
    x += in3 + "<groundspeak:short_description html=\"True\">" + prose(k, 120) +
         "</groundspeak:short_description>" + nl;
    // Lengths spread from about 200 to 3300 bytes.
    x += in3 + "<groundspeak:long_description html=\"True\">" +
         prose(k + 3, 200 + (k * 7919) % 3000) + "</groundspeak:long_description>" + nl;
    x += in3 +
         "<groundspeak:encoded_hints>Haha, qre Fgrva – hagre qre "
         "Jhemry</groundspeak:encoded_hints>" +
         nl;
    x += in3 + "<groundspeak:logs>" + nl;
    // 2 to 12 logs per cache: k = 10 gives 12, and k = 11 gives 2 again.
    const int logs = 2 + k % 11;
    for (int l = 0; l < logs; ++l) {
        const int m = k + l;
        // l stays below 100, so k * 100 + l is unique across all caches.
        x += in4 + "<groundspeak:log id=\"" + QByteArray::number(k * 100 + l) + "\">" + nl;
        // The day is 10 + l % 18. Since l is at most 11, days run from 10 to 21 and need no zero
        // padding.
        x += in5 + "<groundspeak:date>2005-07-" + QByteArray::number(10 + l % 18) +
             "T19:00:00</groundspeak:date>" + nl;
        x += in5 + "<groundspeak:type>" + kLogTypes[m % std::size(kLogTypes)] +
             "</groundspeak:type>" + nl;
        // The finder id is 500 to 560. The finder's name is escaped by hand because the table
        // holds raw "&".
        x += in5 + "<groundspeak:finder id=\"" + QByteArray::number(500 + m % 61) + "\">" +
             QByteArray(kFinders[m % std::size(kFinders)]).replace("&", "&amp;") +
             "</groundspeak:finder>" + nl;
        // The log text target is 60 to 219 bytes, taken from the same sentence table.
        x += in5 + "<groundspeak:text encoded=\"False\">" + prose(m, 60 + (m * 31) % 160) +
             "</groundspeak:text>" + nl;
        x += in4 + "</groundspeak:log>" + nl;
    }
    x += in3 + "</groundspeak:logs>" + nl;
    x += in3 + "<groundspeak:travelbugs />" + nl;
    x += in2 + "</groundspeak:cache>" + nl;
    x += extensionsEnd(pq, nl, in2);
    x += in1 + "</wpt>" + nl;
    return x;
}

// The root's start tag.
QByteArray rootStart(const PocketQuerySpec& pq) {
    // Classic and PocketQuery share the GPX 1.0 root with the xsi namespace; TimeAndBounds has
    // neither xsi nor the Pocket Query creator.
    switch (pq.header) {
    case Header::Metadata:
        return "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" "
               "creator=\"Pocket Query\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">";
    case Header::TimeAndBounds:
        return "<gpx version=\"1.0\" creator=\"Another Program\" "
               "xmlns=\"http://www.topografix.com/GPX/1/0\" "
               "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">";
    case Header::Classic:
    case Header::PocketQuery:
        break;
    }
    // This return also covers any value outside the enum.
    return "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.0\" "
           "creator=\"Pocket Query\" xmlns=\"http://www.topografix.com/GPX/1/0\" "
           "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">";
}

// The header children in the layout the query asks for, each without indentation or line
// end (the metadata element has them inside).
QList<QByteArray> headerElements(const PocketQuerySpec& pq, const QByteArray& nl,
                                 const QByteArray& in1, const QByteArray& in2) {
    // Without withName the name is an empty entry. It is dropped by removeAll below, or skipped
    // inside the metadata.
    const QByteArray name =
        pq.withName ? "<name>" + escaped(pq.queryName) + "</name>" : QByteArray();
    const QByteArray time = "<time>" + escaped(pq.time) + "</time>";
    const QByteArray bounds =
        "<bounds minlat=\"47.1\" minlon=\"8.1\" maxlat=\"47.9\" maxlon=\"8.9\" />";
    QList<QByteArray> header;
    switch (pq.header) {
    case Header::Classic:
        header = {name,
                  "<desc>Geocache file generated for tests</desc>",
                  "<author>Test Author</author>",
                  "<email>test@example.invalid</email>",
                  time,
                  "<keywords>cache, geocache</keywords>",
                  bounds};
        break;
    case Header::PocketQuery:
        header = {name,
                  "<desc>Geocache file generated for tests</desc>",
                  "<author>Test Author</author>",
                  "<email>test@example.invalid</email>",
                  "<url>http://www.example.invalid</url>",
                  "<urlname>Example Geocaching</urlname>",
                  time,
                  "<keywords>cache, geocache</keywords>",
                  bounds};
        break;
    case Header::Metadata: {
        const QList<QByteArray> inside = {
            name,
            "<desc>Geocache file generated for tests</desc>",
            "<author><name>Test Author</name></author>",
            "<link href=\"http://www.example.invalid\"><text>Example Geocaching</text></link>",
            time,
            "<keywords>cache, geocache</keywords>",
            bounds};
        // The metadata is one multi-line element: its children get in2 and line ends here, and the
        // closing tag gets in1 because the caller indents only its first line. It therefore counts
        // as a single header child.
        QByteArray metadata = "<metadata>" + nl;
        for (const QByteArray& element : inside)
            if (!element.isEmpty())
                metadata += in2 + element + nl;
        return {metadata + in1 + "</metadata>"};
    }
    case Header::TimeAndBounds:
        header = {time, bounds};
        break;
    }
    // This removes the empty name entry, so it neither counts as a child nor is written.
    header.removeAll(QByteArray());
    // The Classic header is cut or padded to exactly headerChildren. For example, 3 gives name,
    // desc and author; withName false with 7 gives the six others plus one extra element.
    if (pq.header == Header::Classic) {
        header = header.mid(0, pq.headerChildren);
        while (header.size() < pq.headerChildren)
            header += "<extra>header</extra>";
    }
    return header;
}

} // namespace

int headerChildrenOf(const PocketQuerySpec& pq) {
    // The layout strings are left empty because the number of elements does not depend on them.
    return int(headerElements(pq, {}, {}, {}).size());
}

QString cacheLabel(const PocketQuerySpec& pq, int k) {
    // A custom label is used as given; pocketQueryXml escapes it.
    if (pq.label)
        return pq.label(k);
    // This gives 0x1000 + k in upper-case hex: k = 1 gives "GC1001", k = 255 gives "GC10FF".
    return QStringLiteral("GC%1").arg(0x1000 + k, 0, 16).toUpper();
}

QByteArray pocketQueryXml(const PocketQuerySpec& pq) {
    // Without pretty, every separator is empty, and the whole document is one line.
    const QByteArray nl = pq.pretty ? "\n" : "";
    const QByteArray in1 = pq.pretty ? "  " : "";
    const QByteArray in2 = pq.pretty ? "    " : "";
    const QByteArray in3 = pq.pretty ? "      " : "";

    QByteArray x;
    x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nl;
    x += rootStart(pq) + nl;
    for (const QByteArray& element : headerElements(pq, nl, in1, in2))
        x += in1 + element + nl;

    // With zero or fewer caches the document has only the root and its header.
    for (int k = 1; k <= pq.caches; ++k) {
        // The label is escaped once here, and timeAndName inserts it unchanged.
        const QByteArray label = escaped(cacheLabel(pq, k));
        if (pq.realistic) {
            x += realisticCache(pq, k, label, nl, in1, in2, in3);
            continue;
        }
        x += in1 + "<wpt lat=\"47." + QByteArray::number(100000 + k) + "\" lon=\"8." +
             QByteArray::number(200000 + k) + "\">" + nl;
        x += timeAndName(pq, label, nl, in2);
        x += in2 + "<desc>Cache " + QByteArray::number(k) +
             " by Müller, Traditional Cache (1/1)</desc>" + nl;
        x += in2 + "<sym>Geocache</sym>" + nl;
        x += extensionsStart(pq, nl, in2);
        x += in2 + "<groundspeak:cache id=\"" + QByteArray::number(k) +
             "\" available=\"True\" archived=\"False\">" + nl;
        x += in3 + "<groundspeak:name>Cache " + QByteArray::number(k) +
             " – Café</groundspeak:name>" + nl;
        // The description is descriptionChars 'd' bytes plus an escaped bold euro sign, so it
        // holds both an entity and non-ASCII text.
        x += in3 + "<groundspeak:long_description html=\"True\">" +
             QByteArray(pq.descriptionChars, 'd') +
             " &lt;b&gt;€&lt;/b&gt;</groundspeak:long_description>" + nl;
        if (pq.logs) {
            x += in3 + "<groundspeak:logs>" + nl;
            // The log count follows the same 2 + k % 11 spread as in realistic caches.
            const int logs = 2 + k % 11;
            for (int l = 0; l < logs; ++l)
                x += in3 + in1 + "<groundspeak:log id=\"" + QByteArray::number(k * 100 + l) +
                     "\"><groundspeak:type>Found it</groundspeak:type><groundspeak:text "
                     "encoded=\"False\">" +
                     kLogTexts[(k + l) % 3] + "</groundspeak:text></groundspeak:log>" + nl;
            x += in3 + "</groundspeak:logs>" + nl;
        }
        x += in2 + "</groundspeak:cache>" + nl;
        x += extensionsEnd(pq, nl, in2);
        x += in1 + "</wpt>" + nl;
    }
    x += "</gpx>" + nl;
    return x;
}

namespace {

// A waypoint's prefix, what a geocaching site calls its kind, and the note its owner gave.
struct WaypointKind {
    const char* prefix;
    const char* type;
    const char* note;
};
// The order of these seven kinds sets the prefixes of each cache's first seven waypoints.
constexpr WaypointKind kWaypointKinds[] = {
    {"PK", "Parking Area", "Parkplatz am Waldrand – Zufahrt über den Feldweg."},
    {"S1", "Stages of a Multicache", "Count the windows of the chapel: A."},
    {"S2", "Stages of a Multicache", "Zähle die Stufen zur Brücke: B."},
    {"FN", "Final Location", "N 47° 12.3A4 E 008° 34.B67"},
    {"TH", "Trailhead", "Start of the loop trail, 駐車場 nearby."},
    {"RP", "Reference Point", "Old oak with a bench &amp; a view."},
    {"S3", "Question to Answer", "Year on the plaque = C."},
};

QByteArray waypointXml(const QString& name, const WaypointKind& kind, int n) {
    const QByteArray label = escaped(name);
    // This layout is always indented, whatever pretty says. The position comes from the running
    // number n: n = 2 gives lat 47.300014, lon 8.400026.
    return "  <wpt lat=\"47." + QByteArray::number(300000 + n * 7) + "\" lon=\"8." +
           QByteArray::number(400000 + n * 13) +
           "\">\n    <time>2024-05-01T10:00:00</time>\n    <name>" + label + "</name>\n    <cmt>" +
           kind.note + "</cmt>\n    <desc>" + kind.type + "</desc>\n    <url>https://coord.info/" +
           label + "</url>\n    <urlname>" + kind.type + "</urlname>\n    <sym>" + kind.type +
           "</sym>\n    <type>Waypoint|" + kind.type + "</type>\n  </wpt>\n";
}

} // namespace

QStringList waypointLabels(const PocketQuerySpec& pq, int k) {
    QStringList names;
    // Cache k gets k % (max + 1) waypoints. For example, with max = 3, caches 1 to 4 get 1, 2, 3
    // and 0.
    const int count = k % (pq.waypointsPerCacheMax + 1);
    // The label loses its first two characters: "GC1001" becomes "1001", giving names such as
    // "PK1001".
    const QString code = cacheLabel(pq, k).mid(2);
    // From the eighth waypoint on, the prefix is a letter (A + (i / 10) % 26) and a digit (i %
    // 10): i = 7 gives "A7", i = 12 gives "B2".
    for (int i = 0; i < count; ++i)
        // Beyond the usual kinds, prefixes of a letter and a digit, as owners number stages.
        names << (i < int(std::size(kWaypointKinds))
                      ? QString::fromLatin1(kWaypointKinds[i].prefix)
                      : QString(QChar(u'A' + (i / 10) % 26)) + QChar(u'0' + i % 10)) +
                     code;
    return names;
}

QStringList waypointLabelsWithoutCache(const PocketQuerySpec& pq) {
    QStringList names;
    for (int i = 1; i <= pq.waypointsWithoutCache; ++i)
        names << QStringLiteral("PKZZ%1").arg(i, 3, 10, QLatin1Char('0'));
    return names;
}

QByteArray waypointsXml(const PocketQuerySpec& pq) {
    // This header is fixed and is not shaped by pq.header or pretty.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1.0\" "
                   "creator=\"Pocket Query\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
                   "  <name>Waypoints for Cache Listings</name>\n"
                   "  <desc>The supporting waypoints of the caches of a Pocket Query</desc>\n"
                   "  <author>Test Author</author>\n"
                   "  <email>test@example.invalid</email>\n"
                   "  <time>2024-05-01T10:00:00</time>\n"
                   "  <keywords>cache, geocache, waypoints</keywords>\n"
                   "  <bounds minlat=\"47.1\" minlon=\"8.1\" maxlat=\"47.9\" maxlon=\"8.9\" />\n";
    const QStringList alone = waypointLabelsWithoutCache(pq);
    int n = 0;
    int aloneAt = 0;
    for (int i = 1; i <= pq.caches; ++i) {
        // Reversing changes which cache is listed, while the interleaving below still counts by i,
        // so the caches without their own waypoints stay at the same positions.
        const int k = pq.waypointsReversed ? pq.caches + 1 - i : i;
        const QStringList names = waypointLabels(pq, k);
        for (int w = 0; w < names.size(); ++w)
            x += waypointXml(names[w], kWaypointKinds[w % std::size(kWaypointKinds)], ++n);
        // Those without a cache come between the others, as a query that lost caches has them.
        if (aloneAt < alone.size() && i % 3 == 0)
            x += waypointXml(alone[aloneAt++], kWaypointKinds[0], ++n);
    }
    // Those left over after the last cache close the file.
    while (aloneAt < alone.size())
        x += waypointXml(alone[aloneAt++], kWaypointKinds[0], ++n);
    x += "</gpx>\n";
    return x;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write also throws.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture file " + path.toStdString());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing file and an empty one both give an empty result.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString writePocketQuery(const QString& parent, const PocketQuerySpec& pq) {
    const QString folder = QDir(parent).filePath(pq.folderName);
    // mkpath also creates missing parents, and it succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create fixture folder " + folder.toStdString());
    const QString gpxName =
        pq.gpxFileName.isEmpty() ? pq.folderName + QStringLiteral(".gpx") : pq.gpxFileName;
    if (pq.withGpx)
        writeFile(QDir(folder).filePath(gpxName), pocketQueryXml(pq));
    if (pq.withPrc)
        writeFile(QDir(folder).filePath(pq.folderName + QStringLiteral(".prc")),
                  QByteArray("PRC\0database", 12));
    // This file is written whenever either count is positive, even when withGpx is false.
    if (pq.waypointsPerCacheMax > 0 || pq.waypointsWithoutCache > 0)
        writeFile(QDir(folder).filePath(pq.folderName + QStringLiteral("-wpts.gpx")),
                  waypointsXml(pq));
    // The path is returned even when no file was written.
    return folder;
}
