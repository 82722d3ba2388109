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

// Replaces the content of `element` by `text` (escaped when written). The text is always a
// child of its own, so that an empty one is written as a start and an end tag, as the element
// stood in the source, not as an empty-element tag.
void setText(pugi::xml_node element, const char* text) {
    while (element.first_child())
        element.remove_child(element.first_child());
    if (*element.value())
        element.text().set("");
    element.append_child(pugi::node_pcdata).set_value(text);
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

    // The source stays as it is (the parts are read back against it): a copy is changed.
    // One document per thread holds the copies, one at a time: its memory page is emptied
    // and used again, where a document per cache would take fresh memory for every cache.
    thread_local pugi::xml_document scratch;
    const pugi::xml_node copy = scratch.append_copy(cache);
    struct Discard {
        pugi::xml_node copy;
        ~Discard() { copy.parent().remove_child(copy); }
    } const discard{copy};
    forEachDescription(copy, [&](pugi::xml_node d) {
        if (!changes(d))
            return;
        if (m_options.removeDescriptions) {
            setText(d, "");
            ++changed.emptied;
        } else {
            setText(d, HtmlText::toPlainText(textOf(d)).c_str());
            d.attribute("html").set_value("False");
            ++changed.htmlRemoved;
        }
    });
    print(copy, out);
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
