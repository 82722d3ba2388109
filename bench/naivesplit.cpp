// SPDX-License-Identifier: GPL-3.0-or-later
// The split as a user could write it in an afternoon, the yardstick of the program's own:
//   naivesplit FILE K
// loads the whole GPX document with pugixml, then fills parts of at most K kB with the
// root's children from the first "wpt" on, each behind a copy of the header (the children
// before it), prints a line per cache, and writes each part as "FILE part N.gpx" beside the
// document. No checks, no temporary files, no syncs.
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// pugixml's output, appended to a string.
struct Appender : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

void writePart(const std::string& path, const std::string& head, const std::string& body,
               const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head << body << tail;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: naivesplit FILE K\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::size_t limit = std::size_t(std::atol(argv[2])) * 1024;
    pugi::xml_document doc;
    if (!doc.load_file(source.c_str())) {
        std::fprintf(stderr, "naivesplit: %s cannot be read\n", source.c_str());
        return 1;
    }
    const pugi::xml_node root = doc.document_element();
    // The root's start tag with its attributes, and the header after it.
    Appender start;
    start.text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + std::string(root.name());
    for (const pugi::xml_attribute a : root.attributes())
        start.text += std::string(" ") + a.name() + "=\"" + a.value() + "\"";
    start.text += ">\n";
    pugi::xml_node cache = root.first_child();
    for (; cache && std::strcmp(cache.name(), "wpt") != 0; cache = cache.next_sibling())
        cache.print(start, "  ", pugi::format_default);
    const std::string tail = "</" + std::string(root.name()) + ">\n";

    const std::string base = source.substr(0, source.size() - 4);
    std::string body;
    int part = 1;
    int count = 0;
    for (; cache; cache = cache.next_sibling()) {
        Appender one;
        cache.print(one, "  ", pugi::format_default);
        if (!body.empty() &&
            start.text.size() + body.size() + one.text.size() + tail.size() > limit) {
            writePart(base + " part " + std::to_string(part) + ".gpx", start.text, body, tail);
            ++part;
            body.clear();
        }
        body += one.text;
        std::printf("Cache #%d (%s) written to part %d\n", ++count, cache.child_value("name"),
                    part);
    }
    if (!body.empty())
        writePart(base + " part " + std::to_string(part) + ".gpx", start.text, body, tail);
    return 0;
}
