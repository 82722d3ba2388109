// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/CacheSerializer.h"

#include "processing/HtmlText.h"

#include <cstring>
#include <strings.h>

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

// An attribute value as it may stand between double quotes.
std::string escapedValue(const char* value) {
    std::string out;
    for (const char* p = value; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Whether an element's name without its prefix is `local`: GPX readers match names by
// namespace, and a Pocket Query's prefix is its own choice.
bool hasLocalName(pugi::xml_node element, const char* local) {
    const char* name = element.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

// Calls `f` with each description of a cache: the short_description and long_description
// children of its cache children.
template <typename F> void forEachDescription(pugi::xml_node cache, F f) {
    for (const pugi::xml_node data : cache.children())
        if (data.type() == pugi::node_element && hasLocalName(data, "cache"))
            for (const pugi::xml_node d : data.children())
                if (d.type() == pugi::node_element &&
                    (hasLocalName(d, "short_description") || hasLocalName(d, "long_description")))
                    f(d);
}

// The text of an element, its text and CDATA sections together. A document read with
// parse_embed_pcdata keeps an element's text in the element itself.
std::string textOf(pugi::xml_node element) {
    std::string text = element.value();
    for (const pugi::xml_node n : element.children())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += n.value();
    return text;
}

bool hasContent(pugi::xml_node element) {
    return *element.value() || element.first_child();
}

// `description` as written with `text` (escaped) for its content and, when `plain`, marked
// html="False"; its other attributes as they are. The text is always a child of its own, so
// that an empty one is written as a start and an end tag, as the element stood in the source,
// not as an empty-element tag. Built in one document per thread, emptied after each use.
void changedElement(pugi::xml_node description, const char* text, bool plain, std::string& out) {
    thread_local pugi::xml_document scratch;
    pugi::xml_node element = scratch.append_child(description.name());
    struct Discard {
        pugi::xml_node element;
        ~Discard() { element.parent().remove_child(element); }
    } const discard{element};
    for (const pugi::xml_attribute a : description.attributes())
        element.append_attribute(a.name()).set_value(
            plain && std::strcmp(a.name(), "html") == 0 ? "False" : a.value());
    element.append_child(pugi::node_pcdata).set_value(text);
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
            m_declarations.emplace_back(a.name(), escapedValue(a.value()));
}

bool CacheSerializer::changes(pugi::xml_node description) const {
    if (m_options.removeDescriptions)
        return hasContent(description);
    return m_options.removeHtml && strcasecmp(description.attribute("html").value(), "true") == 0;
}

CacheSerializer::Changes CacheSerializer::serialize(pugi::xml_node cache, std::string& out) const {
    Changes changed;
    if (!(m_options.removeHtml || m_options.removeDescriptions) ||
        cache.type() != pugi::node_element) {
        print(cache, out);
        return changed;
    }
    bool anyChange = false;
    forEachDescription(cache, [&](pugi::xml_node d) { anyChange = anyChange || changes(d); });
    if (!anyChange) {
        print(cache, out);
        return changed;
    }

    // The source stays as it is (the parts are read back against it). The cache is written
    // as it stands, and each description to change is then found in that text (its own text
    // as written, searched from the end of the one before) and replaced: copying the whole
    // cache to change it would cost more than the rest of the run.
    print(cache, out);
    std::string original;
    std::string replacement;
    std::size_t from = 0;
    forEachDescription(cache, [&](pugi::xml_node d) {
        if (!changes(d))
            return;
        original.clear();
        StringSink originalSink(original);
        d.print(originalSink, "", pugi::format_raw);
        const std::size_t at = out.find(original, from);
        if (at == std::string::npos)
            return;
        if (m_options.removeDescriptions) {
            changedElement(d, "", false, replacement);
            ++changed.emptied;
        } else {
            changedElement(d, HtmlText::toPlainText(textOf(d)).c_str(), true, replacement);
            ++changed.htmlRemoved;
        }
        out.replace(at, original.size(), replacement);
        from = at + replacement.size();
    });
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
