// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/CacheSerializer.h"
#include "text/HtmlText.h"

#include "PocketQueryFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The namespace declarations of the document's root, leading space included; withDeclarations()
// expects the serializer to copy exactly this text onto each waypoint's start tag, so the two must
// stay identical.
const std::string kDeclarations = " xmlns=\"http://www.topografix.com/GPX/1/0\" "
                                  "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\"";

// Both ways the program has read documents: text as children, and as the loader reads them,
// with an element's text kept in the element, comments and processing instructions kept.
const unsigned kParseModes[] = {pugi::parse_default, pugi::parse_default | pugi::parse_comments |
                                                         pugi::parse_pi | pugi::parse_embed_pcdata};

// A document of the given caches, each written raw as pugixml writes it, on the root that
// declares the namespaces.
std::string documentOf(const std::vector<std::string>& caches) {
    // The name element comes before the waypoints so that root.children("wpt") passes over it, and
    // the caches are appended unchanged, so each test fixes the exact bytes of every waypoint.
    std::string xml = "<gpx" + kDeclarations + " version=\"1.0\"><name>Q</name>";
    for (const std::string& c : caches)
        xml += c;
    return xml + "</gpx>";
}

// A raw cache's text as a part holds it: the root's declarations on its start tag.
std::string withDeclarations(const std::string& cache) {
    // substr(4) drops the leading "<wpt", so "<wpt lat=\"1\" lon=\"2\">..." becomes "<wpt" +
    // declarations + " lat=\"1\" lon=\"2\">...": the declarations come before the waypoint's own
    // attributes; every cache given here must begin with "<wpt".
    return "<wpt" + kDeclarations + cache.substr(4);
}

// Prints raw, with no indentation or line breaks, so that comparing two printings of one document
// catches any change to its tree.
std::string printed(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// A waypoint with the given cache data.
std::string waypoint(const std::string& cacheData) {
    // The desc element holds escaped markup outside the cache data, so a serializer that touched
    // escaped text anywhere else in the waypoint would show up as a difference.
    return "<wpt lat=\"1\" lon=\"2\"><name>GC1</name><desc>A &lt;b&gt; desc</desc>" + cacheData +
           "</wpt>";
}

// Escaped twice over: the element's text is "<p>Fish &amp; chips</p>", which is HTML, and the
// plain text made from it is "Fish & chips", written out again with & escaped as &amp;.
const std::string kShortHtml = "<groundspeak:short_description html=\"True\">&lt;p&gt;Fish "
                               "&amp;amp; chips&lt;/p&gt;</groundspeak:short_description>";
// A lowercase html value, a list whose items become lines starting with "- ", and HTML entities
// inside the text that plain text must resolve.
const std::string kLongHtml =
    "<groundspeak:long_description html=\"true\">&lt;ul&gt;&lt;li&gt;a &amp;lt; b&lt;/li&gt;"
    "&lt;li&gt;caf&amp;eacute;&lt;/li&gt;&lt;/ul&gt;</groundspeak:long_description>";
// Marked html="False", so turning HTML into plain text leaves it as it stands, escaped angle
// brackets included; only emptying changes it.
const std::string kLongPlain = "<groundspeak:long_description html=\"False\">Keep &lt;this&gt; "
                               "as it is</groundspeak:long_description>";

// The descriptions sit between the cache's name and its encoded hints, which hold escaped markup
// no option may change, so each case shows that only the descriptions are replaced and their
// neighbours stay in place.
std::string cacheData(const std::string& descriptions, const std::string& prefix = "groundspeak") {
    std::string data = "<" + prefix + ":cache id=\"1\"><" + prefix + ":name>Old Mill</" + prefix +
                       ":name>" + descriptions + "<" + prefix + ":encoded_hints>&lt;b&gt;</" +
                       prefix + ":encoded_hints></" + prefix + ":cache>";
    return data;
}

} // namespace

// The first three waypoints carry descriptions, HTML, plain and in a CDATA section; the fourth has
// no cache data at all.
TEST(CacheSerializer, WithTheOptionsOffEveryCacheIsWrittenAsItStands) {
    const std::vector<std::string> caches = {
        waypoint(cacheData(kShortHtml + kLongHtml)),
        waypoint(cacheData(kLongPlain)),
        waypoint(cacheData("<groundspeak:long_description html=\"True\"><![CDATA[<p>x & "
                           "y</p>]]></groundspeak:long_description>")),
        "<wpt lat=\"3\" lon=\"4\"><name>WP</name><sym>Parking Area</sym></wpt>",
    };
    // Each parse mode builds a different tree from the same text, with text embedded in its
    // element or as a child and comments kept or dropped, and the output must be the same for
    // both.
    for (const unsigned mode : kParseModes) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(documentOf(caches).c_str(), mode));
        const pugi::xml_node root = doc.first_child();
        const CacheSerializer byDefault(root);
        // The first option turns HTML descriptions into plain text and the second empties
        // descriptions, as the change counts in the cases below bear out.
        const CacheSerializer off(root, CacheSerializer::Options{false, false});
        // Options on change nothing in a waypoint without descriptions.
        const CacheSerializer on(root, CacheSerializer::Options{true, true});
        std::size_t k = 0;
        for (const pugi::xml_node wpt : root.children("wpt")) {
            SCOPED_TRACE(caches[k]);
            std::string a, b, c;
            // A serializer built without options must match one with both options off byte for
            // byte, and both must give back the raw waypoint with only the root's declarations
            // added.
            const CacheSerializer::Changes changed = off.serialize(wpt, b);
            byDefault.serialize(wpt, a);
            EXPECT_EQ(a, withDeclarations(caches[k]));
            EXPECT_EQ(b, a);
            EXPECT_EQ(changed.htmlRemoved + changed.emptied, 0);
            // Only the last waypoint, which has no descriptions, is also checked with the options
            // on; for the others the output would differ by design.
            if (k == caches.size() - 1) {
                EXPECT_EQ(on.serialize(wpt, c).emptied, 0);
                EXPECT_EQ(c, a);
            }
            ++k;
        }
        // Counting the waypoints visited catches a document that parsed into fewer wpt elements,
        // where the loop above would otherwise pass having checked nothing.
        EXPECT_EQ(k, caches.size());
    }
}

// Every case is checked for the exact output text, for both change counts and for an unchanged
// source tree.
TEST(CacheSerializer, DescriptionsAreEmptiedOrTurnedIntoPlainText) {
    struct Case {
        const char* what;
        CacheSerializer::Options options;
        std::string cache;
        std::string expected;
        int htmlRemoved;
        int emptied;
    };
    const std::string emptyShort = "<groundspeak:short_description html=\"True\">"
                                   "</groundspeak:short_description>";
    const std::string emptyLong = "<groundspeak:long_description html=\"true\">"
                                  "</groundspeak:long_description>";
    // The html attribute is matched without regard to case: "True", "true" and "TRUE" all count as
    // HTML, while a description marked "False" keeps its text; a description with no content is
    // counted neither as emptied nor as converted.
    const Case cases[] = {
        {"HTML descriptions become escaped plain text marked html=False",
         {true, false},
         waypoint(cacheData(kShortHtml + kLongHtml)),
         waypoint(cacheData("<groundspeak:short_description html=\"False\">Fish &amp; "
                            "chips</groundspeak:short_description><groundspeak:long_description "
                            "html=\"False\">- a &lt; b\n- caf\xC3\xA9"
                            "</groundspeak:long_description>")),
         2,
         0},
        // The replacement is written directly unless an attribute has to be escaped.
        {"an attribute that is escaped, and a '>' in the plain text",
         {true, false},
         waypoint(cacheData("<groundspeak:short_description note=\"a&amp;b\" html=\"True\">"
                            "&lt;p&gt;1 &amp;gt; 0&lt;/p&gt;</groundspeak:short_description>"
                            "<groundspeak:long_description html=\"True\" note=\"plain\">"
                            "&lt;p&gt;2 &amp;gt; 1&lt;/p&gt;</groundspeak:long_description>")),
         waypoint(cacheData("<groundspeak:short_description note=\"a&amp;b\" html=\"False\">"
                            "1 &gt; 0</groundspeak:short_description>"
                            "<groundspeak:long_description html=\"False\" note=\"plain\">"
                            "2 &gt; 1</groundspeak:long_description>")),
         2,
         0},
        {"a description that is plain text already stays as it is",
         {true, false},
         waypoint(cacheData(kShortHtml + kLongPlain)),
         waypoint(cacheData("<groundspeak:short_description html=\"False\">Fish &amp; "
                            "chips</groundspeak:short_description>" +
                            kLongPlain)),
         1,
         0},
        {"emptied descriptions keep their attributes",
         {false, true},
         waypoint(cacheData(kShortHtml + kLongHtml)),
         waypoint(cacheData(emptyShort + emptyLong)),
         0,
         2},
        {"emptying takes precedence over plain text; empty ones are not counted",
         {true, true},
         waypoint(cacheData(emptyShort + kLongPlain)),
         // An element without content is written as pugixml writes it when unchanged.
         waypoint(cacheData(std::string("<groundspeak:short_description html=\"True\"/>") +
                            "<groundspeak:long_description html=\"False\"></"
                            "groundspeak:long_description>")),
         0,
         1},
        {"a CDATA description becomes text",
         {true, false},
         waypoint(cacheData("<groundspeak:long_description html=\"TRUE\"><![CDATA[<p>x & "
                            "y</p>]]></groundspeak:long_description>")),
         waypoint(cacheData("<groundspeak:long_description html=\"False\">x &amp; "
                            "y</groundspeak:long_description>")),
         1,
         0},
        {"any prefix of Groundspeak's namespace counts, descriptions elsewhere do not",
         {false, true},
         "<wpt lat=\"1\" lon=\"2\"><long_description>top</long_description><gs:cache "
         "xmlns:gs=\"http://www.groundspeak.com/cache/1/1\"><gs:short_description>s</"
         "gs:short_description><x><gs:long_description>deep</gs:long_description></x></"
         "gs:cache></wpt>",
         "<wpt lat=\"1\" lon=\"2\"><long_description>top</long_description><gs:cache "
         "xmlns:gs=\"http://www.groundspeak.com/cache/1/1\"><gs:short_description></"
         "gs:short_description><x><gs:long_description>deep</gs:long_description></x></"
         "gs:cache></wpt>",
         0,
         1},
        // Another program's elements of the same local name are its data, not a description.
        {"a foreign prefix is copied untouched",
         {true, true},
         waypoint(cacheData("<x:long_description xmlns:x=\"urn:other\">keep <b>it</b></"
                            "x:long_description>")),
         waypoint(cacheData("<x:long_description xmlns:x=\"urn:other\">keep <b>it</b></"
                            "x:long_description>")),
         0,
         0},
        {"a foreign default namespace is copied untouched",
         {true, true},
         waypoint(cacheData("<short_description xmlns=\"urn:other\">keep</short_description>")),
         waypoint(cacheData("<short_description xmlns=\"urn:other\">keep</short_description>")),
         0,
         0},
        {"Groundspeak's prefix bound to another namespace is copied untouched",
         {true, true},
         "<wpt lat=\"1\" lon=\"2\"><groundspeak:cache xmlns:groundspeak=\"urn:other\">"
         "<groundspeak:long_description>keep</groundspeak:long_description></"
         "groundspeak:cache></wpt>",
         "<wpt lat=\"1\" lon=\"2\"><groundspeak:cache xmlns:groundspeak=\"urn:other\">"
         "<groundspeak:long_description>keep</groundspeak:long_description></"
         "groundspeak:cache></wpt>",
         0,
         0},
        {"a prefix no declaration binds is taken for Groundspeak's",
         {false, true},
         "<wpt lat=\"1\" lon=\"2\"><gs:cache><gs:long_description>gone</"
         "gs:long_description></gs:cache></wpt>",
         "<wpt lat=\"1\" lon=\"2\"><gs:cache><gs:long_description></gs:long_description></"
         "gs:cache></wpt>",
         0,
         1},
        // A description is found in the cache's text by what it is written as: the same
        // text elsewhere in the waypoint is not it.
        {"a twin of a description outside the cache data stays as it is",
         {true, false},
         "<wpt lat=\"1\" lon=\"2\"><x>" + kShortHtml + "</x>" + cacheData(kShortHtml) + "</wpt>",
         "<wpt lat=\"1\" lon=\"2\"><x>" + kShortHtml + "</x>" +
             cacheData("<groundspeak:short_description html=\"False\">Fish &amp; "
                       "chips</groundspeak:short_description>") +
             "</wpt>",
         1,
         0},
        {"a description's text in a CDATA section before it stays as it is",
         {false, true},
         "<wpt lat=\"1\" lon=\"2\"><desc><![CDATA[" + kLongHtml + "]]></desc>" +
             cacheData(kLongHtml) + "</wpt>",
         "<wpt lat=\"1\" lon=\"2\"><desc><![CDATA[" + kLongHtml + "]]></desc>" +
             cacheData("<groundspeak:long_description html=\"true\"></"
                       "groundspeak:long_description>") +
             "</wpt>",
         0,
         1},
        {"of two descriptions of one name only the one with content is emptied",
         {false, true},
         waypoint(cacheData(emptyShort + "<groundspeak:short_description "
                                         "html=\"True\">x</groundspeak:short_description>")),
         waypoint(
             cacheData(std::string("<groundspeak:short_description html=\"True\"/>") + emptyShort)),
         0,
         1},
    };
    // Both parse modes for every case, so descriptions held as embedded text, as child text or in
    // CDATA are all found.
    for (const unsigned mode : kParseModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(documentOf({c.cache}).c_str(), mode));
            const pugi::xml_node root = doc.first_child();
            // Printed before serializing, so the last check shows the replacements are made only
            // in the output string and never in the parsed tree.
            const std::string before = printed(doc);
            std::string out;
            const CacheSerializer::Changes changed =
                CacheSerializer(root, c.options).serialize(root.child("wpt"), out);
            // The case's expected waypoint carries no declarations of its own; withDeclarations()
            // adds the root's, as the serializer writes them.
            EXPECT_EQ(out, withDeclarations(c.expected));
            EXPECT_EQ(changed.htmlRemoved, c.htmlRemoved);
            EXPECT_EQ(changed.emptied, c.emptied);
            EXPECT_EQ(printed(doc), before) << "the source changed";
        }
    }
}

// A generated query of 2000 caches, serialized under three option settings; the times are printed
// but not checked, and only counts and sizes are asserted.
TEST(CacheSerializer, ARealisticQueryAndWhatTheOptionsCost) {
    PocketQuerySpec pq;
    pq.realistic = true;
    pq.caches = 2000;
    const QByteArray xml = pocketQueryXml(pq);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), std::size_t(xml.size()),
                                pugi::parse_default | pugi::parse_embed_pcdata));
    const pugi::xml_node root = doc.child("gpx");
    std::vector<pugi::xml_node> caches;
    for (const pugi::xml_node wpt : root.children("wpt"))
        caches.push_back(wpt);
    // Every generated cache must be a wpt child of the root, or the expected counts below, which
    // are multiples of pq.caches, would not hold.
    ASSERT_EQ(caches.size(), std::size_t(pq.caches));

    struct Run {
        const char* what;
        CacheSerializer::Options options;
        std::vector<double> ms;
        std::size_t bytes = 0;
        CacheSerializer::Changes changed;
    };
    // Each run starts with no times, no bytes and no changes; bytes and changes are reset each
    // round, times are collected across rounds.
    Run runs[] = {{"options off", {false, false}, {}, 0, {}},
                  {"HTML removed", {true, false}, {}, 0, {}},
                  {"descriptions removed", {false, true}, {}, 0, {}}};
    // One output string reused for every serialization of every run.
    std::string out;
    // Taken in turns, five times each, so that the machine's moods fall on all alike.
    for (int round = 0; round < 5; ++round) {
        for (Run& run : runs) {
            const CacheSerializer serializer(root, run.options);
            // Reset at the start of each round, so the counts checked after the loop cover a
            // single pass over the caches rather than five.
            run.bytes = 0;
            run.changed = {};
            const auto started = std::chrono::steady_clock::now();
            for (const pugi::xml_node cache : caches) {
                const CacheSerializer::Changes c = serializer.serialize(cache, out);
                run.changed.htmlRemoved += c.htmlRemoved;
                run.changed.emptied += c.emptied;
                run.bytes += out.size();
            }
            // One entry per round, so after five rounds each run holds five times.
            run.ms.push_back(std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - started)
                                 .count());
        }
    }
    for (Run& run : runs) {
        // Sorted, the five times have their median at index 2.
        std::sort(run.ms.begin(), run.ms.end());
        std::printf("%zu caches, %s: %zu bytes in %.1f ms (median of 5)\n", caches.size(), run.what,
                    run.bytes, run.ms[2]);
    }
    // With the options off nothing is counted; each realistic cache has a short and a long
    // description, each counted once, so 2 × 2000 = 4000 for either option.
    EXPECT_EQ(runs[0].changed.htmlRemoved + runs[0].changed.emptied, 0);
    EXPECT_EQ(runs[1].changed.htmlRemoved, 2 * pq.caches);
    EXPECT_EQ(runs[2].changed.emptied, 2 * pq.caches);
    // Emptying descriptions must shrink the output compared with writing every cache as it stands.
    EXPECT_LT(runs[2].bytes, runs[0].bytes);

    // Each cache with HTML removed reads back with its descriptions as HtmlText makes them.
    const CacheSerializer serializer(root, {true, false});
    // The first cache, one in the middle and the last one, 0, 777 and 1999 for 2000 caches.
    for (const std::size_t k : {std::size_t(0), std::size_t(777), caches.size() - 1}) {
        serializer.serialize(caches[k], out);
        pugi::xml_document part;
        // One waypoint's output parses as a document of its own because its start tag carries the
        // root's namespace declarations.
        ASSERT_TRUE(part.load_string(out.c_str()));
        const pugi::xml_node data = part.first_child().child("groundspeak:cache");
        // Each converted description must be marked html="False" and hold exactly the text
        // HtmlText::toPlainText makes from the source description, so serializer and HtmlText
        // agree on the conversion.
        for (const char* name : {"groundspeak:short_description", "groundspeak:long_description"}) {
            const pugi::xml_node d = data.child(name);
            EXPECT_STREQ(d.attribute("html").value(), "False");
            EXPECT_EQ(d.text().as_string(),
                      HtmlText::toPlainText(
                          caches[k].child("groundspeak:cache").child(name).text().as_string()));
        }
    }
}
