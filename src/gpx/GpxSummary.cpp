// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxSummary.h"

#include "gpx/GpxStream.h"
#include "gpx/GpxText.h"
#include "gpx/ShareBatch.h"

#include <new>
#include <string>

namespace {

// Bytes and caches parsed at a time.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
constexpr std::size_t kBatch = 256;

// Whether `text` is checked UTF-8 and, parsed as the loader parses, a well-formed document.
bool parses(std::string& text, pugi::xml_document& doc) {
    if (GpxText::findFault(text.data(), text.size()))
        return false;
    const unsigned options =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_embed_pcdata;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    return bool(result);
}

} // namespace

std::optional<GpxSummary> GpxSummary::read(const FolderItem& file, FileCalls& calls) {
    try {
        GpxStream stream(file, calls);
        GpxSummary summary;
        summary.identity = stream.identity();
        summary.header = std::make_unique<pugi::xml_document>();
        std::string text = stream.header();
        if (!parses(text, *summary.header))
            return std::nullopt;

        ShareBatch batch;
        while (batch.read(stream, kBatchBytes, kBatch)) {
            if (GpxText::findFault(batch.text().data(), batch.text().size()) || !batch.parse())
                return std::nullopt;
            summary.caches += qsizetype(batch.count());
            if (batch.holdsLast())
                break;
        }
        // After the root: comments and instructions, checked as the rest was.
        std::string rest;
        stream.finish(&rest);
        rest.insert(0, "<_/>");
        pugi::xml_document after;
        if (!parses(rest, after))
            return std::nullopt;
        return summary;
    } catch (const GpxStream::NotStreamable&) {
        return std::nullopt;
    }
}
