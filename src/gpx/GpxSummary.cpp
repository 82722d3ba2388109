// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxSummary.h"

#include "async/WorkQueue.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxStream.h"
#include "gpx/GpxText.h"
#include "gpx/ShareBatch.h"

#include <deque>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bytes and caches parsed at a time.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
constexpr std::size_t kBatch = 256;
// Batches checked at a time.
constexpr std::size_t kInFlight = 2;
// Whether a batch is well-formed, without what only changes its text: references decoded, line
// ends and white space in attributes normalized. None of these can fail (a reference the
// library does not know stays as it is), and decoding the escaped HTML of descriptions moves
// most of their bytes.
constexpr unsigned kCheckOptions =
    kGpxParseOptions & ~(pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute);

// Whether `text` is checked UTF-8 and, parsed as the loader parses, a well-formed document.
bool parses(std::string& text, pugi::xml_document& doc) {
    if (GpxText::findFault(text.data(), text.size()))
        return false;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), kGpxParseOptions, pugi::encoding_utf8);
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

        // Checked and parsed on two threads while the file is read on. A batch checked comes
        // back to be read into again: fresh memory for each would cost the kernel's zeroing
        // of its pages and the copies of its growth, on the thread that reads.
        using Checked = std::pair<bool, std::unique_ptr<ShareBatch>>;
        WorkQueue queue(2);
        std::deque<std::future<Checked>> checks;
        std::vector<std::unique_ptr<ShareBatch>> spare;
        bool sound = true;
        const auto collect = [&] {
            Checked checked = checks.front().get();
            checks.pop_front();
            sound = checked.first && sound;
            spare.push_back(std::move(checked.second));
        };
        for (;;) {
            std::unique_ptr<ShareBatch> batch;
            if (spare.empty()) {
                batch = std::make_unique<ShareBatch>();
            } else {
                batch = std::move(spare.back());
                spare.pop_back();
            }
            if (!batch->read(stream, kBatchBytes, kBatch))
                break;
            summary.caches += qsizetype(batch->count());
            const bool last = batch->holdsLast();
            checks.push_back(queue.submit([b = std::move(batch)]() mutable {
                const bool ok = !GpxText::findFault(b->text().data(), b->text().size()) &&
                                b->parse(kCheckOptions);
                return Checked(ok, std::move(b));
            }));
            while (checks.size() > kInFlight)
                collect();
            if (last || !sound)
                break;
        }
        while (!checks.empty())
            collect();
        if (!sound)
            return std::nullopt;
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
