// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/Failure.h"
#include "files/FileCalls.h"
#include "files/FileIdentity.h"
#include "files/FolderItem.h"

#include <memory>
#include <pugixml.hpp>
#include <sys/stat.h>

// Loads a Pocket Query GPX document: comments and processing instructions stay children,
// whitespace-only text between elements is dropped, character and entity references are
// resolved. Entities declared in a DTD are never expanded.
//
// Only a regular file is read, through one descriptor opened without blocking, and only when
// its first bytes open markup. Its text is turned into UTF-8 before parsing: UTF-16 and UTF-32
// by the byte-order mark or the pattern of the first character, any other encoding by the XML
// declaration (UTF-8 without one). Bytes that are not valid in that encoding, characters that
// XML 1.0 does not allow and character references to them refuse the document.
//
// Throws Failure with a message that names the file and says what is wrong (with the line and
// column when it is something in the text). On success, `identity`, when given, receives the
// identity of the file the bytes were read from, taken before reading; a file that changed
// while it was read is refused. Every call on the file goes through `calls`.
// How the XML library parses a GPX document, whole or in pieces: comments and instructions
// are nodes, and text that opens an element is kept in the element itself (see NodeChildren.h).
inline constexpr unsigned kGpxParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_embed_pcdata;

// Opens `file` for reading as the loader does, its status in `status`, and returns the
// descriptor, which the caller closes through `calls`. A file that is missing, a folder or
// not a regular file is refused in the loader's words. Throws Failure.
int openGpxFile(const FolderItem& file, FileCalls& calls, struct stat& status);
// The loader's words for a read of the file shown as `shown` that failed with `error`.
Failure gpxReadFailure(const QString& shown, int error);
// The loader's words for a file that changed while it was read.
Failure gpxChangedFailure(const QString& shown);

std::unique_ptr<pugi::xml_document> loadGpxDocument(const FolderItem& file,
                                                    FileIdentity* identity = nullptr,
                                                    FileCalls& calls = FileCalls::system());
