// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "files/FileIdentity.h"
#include "files/FolderItem.h"

#include <memory>
#include <optional>
#include <pugixml.hpp>

// What the scan needs of a GPX document, read through once a piece at a time: its header,
// the number of its caches, and that the whole of it is checked UTF-8 and well-formed XML, as
// the loader would have found it. The caches stay in the file.
struct GpxSummary {
    // The header as a document: the root with its children before the first cache.
    std::unique_ptr<pugi::xml_document> header;
    qsizetype caches = 0;
    // The file's identity when it was opened; it was the same when it was read through.
    FileIdentity identity;

    // Reads `file`. Nothing when the document is beyond what can be read a piece at a time
    // or is not a well-formed document of checked UTF-8: the loader, which reads it whole,
    // then reads it or says what is wrong. Throws Failure when the file cannot be read or
    // changes while it is, std::bad_alloc when memory runs out.
    static std::optional<GpxSummary> read(const FolderItem& file, FileCalls& calls);
};
