// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

// The bytes of a GPX file before the XML parser sees them. The parser reads UTF-8 without
// checking it and knows no legacy encoding but Latin-1: left to it, a windows-1252 query comes
// out as broken UTF-8 in every part, and a control character slips into parts that GPS
// programs then refuse. So every document is turned into checked UTF-8 first.
namespace GpxText {

// How the characters of a document are stored, as its first bytes tell.
enum class Units { Bytes, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// What the first bytes of a file say about it.
struct Head {
    Units units = Units::Bytes;
    // Length of the byte-order mark; 0 without one.
    std::size_t bomLength = 0;
    // Whether the first character after the mark and any white space opens markup ('<'):
    // false refuses the file at once. Unknown while the examined bytes are all white space.
    std::optional<bool> opensMarkup;
    // The name in the XML declaration's encoding attribute, as written; empty without one.
    // Read only when the units are bytes: otherwise the byte-order mark or the pattern of the
    // first character decides.
    QByteArray declaredEncoding;
};

// Examines the first bytes of a file.
Head examineHead(const char* data, std::size_t size);

// How to read a document whose head is known.
struct Reading {
    // Already UTF-8: only checked, never copied.
    bool isUtf8 = true;
    // The name iconv converts from otherwise ("UTF-16LE", "windows-1252", ...).
    QByteArray fromEncoding;
    // The name the messages give the encoding ("UTF-8", "windows-1252" as declared, ...).
    QString shownEncoding;
};

// The reading for a head. A byte-order mark wins over the declaration; a UTF-16 or UTF-32
// name declared in a file of single bytes is taken as UTF-8, since its declaration could be
// read byte by byte. Returns nothing when the declared name is no encoding name at all.
std::optional<Reading> readingFor(const Head& head);

// Something in UTF-8 text that XML 1.0 does not allow.
struct Fault {
    enum class Kind {
        // Bytes that are no UTF-8 (overlong forms and surrogates included).
        InvalidUtf8,
        // A character outside XML's Char production, written as it is.
        ForbiddenCharacter,
        // A character reference to such a character (or to no character at all).
        ForbiddenReference,
    };
    Kind kind = Kind::InvalidUtf8;
    // Byte offset of the fault in the text.
    std::size_t offset = 0;
    // The character concerned, for the kinds that have one.
    char32_t character = 0;
};

// The first fault of UTF-8 text, in one pass. Character references are checked as the parser
// would decode them, wrap-around of long numbers included; inside comments, CDATA sections and
// processing instructions they are plain text and are not checked.
std::optional<Fault> findFault(const char* data, std::size_t size);

// Line and column (both from 1) of a byte offset in UTF-8 text, counting characters in the
// column; a byte-order mark at the start takes no column.
struct Position {
    qint64 line = 1;
    qint64 column = 1;
};
Position positionOf(const char* data, std::size_t offset);

// What a fault is, as a message names it ("the control character U+001B", ...).
QString describe(const Fault& fault, const QString& encoding);

} // namespace GpxText
