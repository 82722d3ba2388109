// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/CacheSerializer.h"

#include "gpx/XmlEscape.h"
#include "text/HtmlText.h"

#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>

namespace {

// pugixml's output sink, appending to a string.
class StringSink : public pugi::xml_writer {
public:
    explicit StringSink(std::string& target) : m_target(target) {}
    void write(const void* data, size_t size) override {
        m_target.append(static_cast<const char*>(data), size);
    }

private:
    std::string& m_target;
};

bool isDeclaration(const char* name) {
    return std::strcmp(name, "xmlns") == 0 || std::strncmp(name, "xmlns:", 6) == 0;
}

// Whether an element's name without its prefix is `local`: GPX readers match names by
// namespace, and a Pocket Query's prefix is its own choice.
bool hasLocalName(pugi::xml_node element, const char* local) {
    const char* name = element.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

// The namespace of `element`'s name: the declaration of its prefix, or the default one, on
// the element or the nearest ancestor that has one; empty where none is in scope.
std::string_view namespaceOf(pugi::xml_node element) {
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    const std::string declaration = colon ? "xmlns:" + std::string(name, colon) : "xmlns";
    for (pugi::xml_node n = element; n.type() == pugi::node_element; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(declaration.c_str()))
            return a.value();
    return {};
}

// Whether `element` is Groundspeak's description: named so in the namespace of any version
// of its cache data, whatever the prefix. Another program's element of the same name is not,
// in whatever namespace or under whatever prefix; one whose name is in no declared namespace
// (a document that declares none) is taken for Groundspeak's, as nothing else can be meant.
bool isDescription(pugi::xml_node element) {
    if (!hasLocalName(element, "short_description") && !hasLocalName(element, "long_description"))
        return false;
    const std::string_view space = namespaceOf(element);
    return space.empty() || space.starts_with("http://www.groundspeak.com/cache/") ||
           space.starts_with("https://www.groundspeak.com/cache/");
}

// Calls `f` with each description of a cache: Groundspeak's short_description and
// long_description children of its cache children.
template <typename F> void forEachDescription(pugi::xml_node cache, F f) {
    for (const pugi::xml_node data : cache.children())
        if (data.type() == pugi::node_element && hasLocalName(data, "cache"))
            for (const pugi::xml_node d : data.children())
                if (d.type() == pugi::node_element && isDescription(d))
                    f(d);
}

// The text of an element, its text and CDATA sections together. A document read with
// parse_embed_pcdata keeps an element's text in the element itself: then it is not copied.
std::string_view textOf(pugi::xml_node element, std::string& scratch) {
    if (!element.first_child())
        return element.value();
    scratch = element.value();
    for (const pugi::xml_node n : element.children())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            scratch += n.value();
    return scratch;
}

// The node after `node` in document order, its descendants first; empty after the last.
pugi::xml_node nextInDocument(pugi::xml_node node) {
    if (node.first_child())
        return node.first_child();
    while (node && !node.next_sibling())
        node = node.parent();
    return node.next_sibling();
}

// Whether pugixml writes `value` between quotes as it is.
bool printsAsIs(const char* value) {
    for (const char* p = value; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '&' || *p == '<' || *p == '>' ||
            *p == '"' || *p == '\'')
            return false;
    return true;
}

// Appends the start tag of `element`, whose attributes print as they are, as pugixml writes
// it; with "False" for its html attribute when `plain`.
void appendStartTag(std::string& out, pugi::xml_node element, bool plain) {
    out += '<';
    out += element.name();
    for (const pugi::xml_attribute a : element.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        out += plain && std::strcmp(a.name(), "html") == 0 ? "False" : a.value();
        out += '"';
    }
    out += '>';
}

// Where `description` is written in `text`, the cache as printed, searched from `from`, where the
// node `start` is written (the cache itself, or the node after the description changed before),
// and its length; npos when it cannot be told apart there. It can when from `start` to it no
// element has its name and nothing is written unescaped (a comment, CDATA): then the first
// text after `from` that is the description as printed is the description. One with nothing
// but its own text is not even printed again: it is its start tag, its text (escaped, so
// without '<') and its end tag.
std::pair<std::size_t, std::size_t> findPrinted(pugi::xml_node description, pugi::xml_node start,
                                                const std::string& text, std::size_t from,
                                                std::string& scratch) {
    constexpr std::pair<std::size_t, std::size_t> notFound{std::string::npos, 0};
    const char* name = description.name();
    for (pugi::xml_node n = start; n != description; n = nextInDocument(n)) {
        if (!n || (n.type() != pugi::node_element && n.type() != pugi::node_pcdata) ||
            (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0))
            return notFound;
    }
    bool plainTag = !description.first_child() && *description.value();
    for (const pugi::xml_attribute a : description.attributes())
        plainTag = plainTag && printsAsIs(a.value());
    if (!plainTag) {
        scratch.clear();
        StringSink sink(scratch);
        description.print(sink, "", pugi::format_raw);
        const std::size_t at = text.find(scratch, from);
        return at == std::string::npos ? notFound : std::pair{at, scratch.size()};
    }
    scratch.clear();
    appendStartTag(scratch, description, false);
    const std::size_t at = text.find(scratch, from);
    if (at == std::string::npos)
        return notFound;
    const std::size_t end = text.find('<', at + scratch.size());
    const std::size_t nameLength = std::strlen(name);
    if (end == std::string::npos || text.compare(end, 2, "</") != 0 ||
        text.compare(end + 2, nameLength, name) != 0 ||
        text.compare(end + 2 + nameLength, 1, ">") != 0)
        return notFound;
    return {at, end + 3 + nameLength - at};
}

bool hasContent(pugi::xml_node element) {
    return *element.value() || element.first_child();
}

// Gives `element`, new and empty, the attributes of `description`, html="False" when `plain`,
// and `text` as its content. The text is always a child of its own, so that an empty one is
// written as a start and an end tag, as the element stood in the source, not as an
// empty-element tag.
void fillChanged(pugi::xml_node element, pugi::xml_node description, const char* text, bool plain) {
    for (const pugi::xml_attribute a : description.attributes())
        element.append_attribute(a.name()).set_value(
            plain && std::strcmp(a.name(), "html") == 0 ? "False" : a.value());
    element.append_child(pugi::node_pcdata).set_value(text);
}

// `description` as written with `text` for its content (see fillChanged). Written directly
// when its attributes are written as they are, as they nearly always are; else built in one
// document per thread, emptied after each use.
void changedElement(pugi::xml_node description, const char* text, bool plain, std::string& out) {
    bool direct = true;
    for (const pugi::xml_attribute a : description.attributes())
        direct = direct && printsAsIs(a.value());
    if (direct) {
        out.clear();
        appendStartTag(out, description, plain);
        XmlEscape::appendText(out, text);
        out += "</";
        out += description.name();
        out += '>';
        return;
    }
    thread_local pugi::xml_document scratch;
    pugi::xml_node element = scratch.append_child(description.name());
    struct Discard {
        pugi::xml_node element;
        ~Discard() { element.parent().remove_child(element); }
    } const discard{element};
    fillChanged(element, description, text, plain);
    out.clear();
    StringSink sink(out);
    element.print(sink, "", pugi::format_raw);
}

} // namespace

CacheSerializer::CacheSerializer(pugi::xml_node sourceRoot)
    : CacheSerializer(sourceRoot, Options()) {}

CacheSerializer::CacheSerializer(pugi::xml_node sourceRoot, Options options) : m_options(options) {
    for (const pugi::xml_attribute a : sourceRoot.attributes())
        if (isDeclaration(a.name()))
            m_declarations.emplace_back(a.name(), XmlEscape::attributeValue(a.value()));
}

bool CacheSerializer::changes(pugi::xml_node description) const {
    if (m_options.removeDescriptions)
        return hasContent(description);
    return m_options.removeHtml && strcasecmp(description.attribute("html").value(), "true") == 0;
}

std::string CacheSerializer::changedText(pugi::xml_node description, std::string& scratch,
                                         Changes& changed) const {
    if (m_options.removeDescriptions) {
        ++changed.emptied;
        return {};
    }
    ++changed.htmlRemoved;
    return HtmlText::toPlainText(textOf(description, scratch));
}

CacheSerializer::Changes CacheSerializer::serialize(pugi::xml_node cache, std::string& out) const {
    Changes changed;
    print(cache, out);
    if (!(m_options.removeHtml || m_options.removeDescriptions) ||
        cache.type() != pugi::node_element)
        return changed;

    // The source stays as it is (the parts are read back against it). The cache is written
    // as it stands, and each description to change is then found in that text and replaced:
    // copying the whole cache to change it costs more than the rest of the run, and is left
    // for the caches where a description cannot be found that way.
    thread_local std::string scratch;
    thread_local std::string replacement;
    std::size_t from = 0;
    pugi::xml_node start = cache;
    bool lost = false;
    forEachDescription(cache, [&](pugi::xml_node d) {
        if (lost || !changes(d))
            return;
        const auto [at, length] = findPrinted(d, start, out, from, scratch);
        if (at == std::string::npos) {
            lost = true;
            return;
        }
        const std::string text = changedText(d, scratch, changed);
        changedElement(d, text.c_str(), !m_options.removeDescriptions, replacement);
        out.replace(at, length, replacement);
        from = at + replacement.size();
        start = nextInDocument(d);
    });
    return lost ? serializeCopy(cache, out) : changed;
}

CacheSerializer::Changes CacheSerializer::serializeCopy(pugi::xml_node cache,
                                                        std::string& out) const {
    thread_local pugi::xml_document scratch;
    scratch.reset();
    const pugi::xml_node copy = scratch.append_copy(cache);
    std::vector<pugi::xml_node> chosen;
    forEachDescription(copy, [&](pugi::xml_node d) {
        if (changes(d))
            chosen.push_back(d);
    });
    Changes changed;
    std::string gathered;
    for (const pugi::xml_node d : chosen) {
        const std::string text = changedText(d, gathered, changed);
        fillChanged(d.parent().insert_child_before(d.name(), d), d, text.c_str(),
                    !m_options.removeDescriptions);
        d.parent().remove_child(d);
    }
    print(copy, out);
    scratch.reset();
    return changed;
}

void CacheSerializer::print(pugi::xml_node cache, std::string& out) const {
    out.clear();
    StringSink sink(out);
    cache.print(sink, "", pugi::format_raw);
    if (cache.type() != pugi::node_element || m_declarations.empty())
        return;

    std::string missing;
    for (const auto& [name, value] : m_declarations)
        if (!cache.attribute(name.c_str()))
            missing += ' ' + name + "=\"" + value + '"';
    // The printed element starts with '<' and its name; its attributes follow.
    out.insert(1 + std::strlen(cache.name()), missing);
}
