// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/HtmlParser.h"

#include "text/HtmlWalker.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// The walker of the text being parsed on this thread; the parser's callbacks reach it here.
thread_local HtmlWalker* t_walker = nullptr;

void onStart(void*, const xmlChar* name, const xmlChar** attributes) {
    t_walker->start(reinterpret_cast<const char*>(name),
                    reinterpret_cast<const char* const*>(attributes));
}
void onEnd(void*, const xmlChar* name) {
    t_walker->end(reinterpret_cast<const char*>(name));
}
void onText(void*, const xmlChar* text, int length) {
    t_walker->text(std::string_view(reinterpret_cast<const char*>(text), std::size_t(length)));
}

struct ContextFree {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

// A parser that calls the walker and builds nothing: comments, the document type, blanks the
// parser finds ignorable (as a tree would leave them out) and errors go nowhere.
htmlParserCtxtPtr newContext() {
    htmlParserCtxtPtr context = htmlNewParserCtxt();
    if (!context)
        return nullptr;
    xmlSAXHandler* sax = context->sax;
    std::memset(sax, 0, sizeof *sax);
    sax->startElement = onStart;
    sax->endElement = onEnd;
    sax->characters = onText;
    sax->cdataBlock = onText;
    sax->initialized = 1;
    return context;
}

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

} // namespace

bool HtmlParser::read(std::string_view html, HtmlWalker& walker) {
    // libxml2 sets up its tables once; parsing on several threads is safe after that.
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
    if (html.size() > std::size_t(INT_MAX))
        return false;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT;
    // One parser per thread, reset for every text: setting one up costs more than most
    // descriptions take to parse.
    thread_local const std::unique_ptr<htmlParserCtxt, ContextFree> context(newContext());
    if (!context)
        return false;
    t_walker = &walker;
    // Nothing is built; a document, should the parser make one all the same, is freed.
    const std::unique_ptr<xmlDoc, DocumentFree> document(htmlCtxtReadMemory(
        context.get(), html.data(), int(html.size()), nullptr, "UTF-8", options));
    t_walker = nullptr;
    return true;
}
