// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "files/FileIdentity.h"
#include "files/FolderItem.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Reads a GPX document from its file a piece at a time: the header (what stands before the
// first wpt element) and then each cache's share, told apart by the nesting of the markup
// alone. The XML library parses the pieces in small documents of their own (see ShareBatch),
// so that a query of any size takes the memory of a few caches.
//
// It reads what Pocket Queries and other GPX programs write: UTF-8 (with or without its
// byte-order mark), an XML declaration, comments and instructions around one root element.
// What it cannot place (another encoding, a document type declaration, markup that does not
// close) throws NotStreamable: the document is then loaded whole, which reads every encoding
// and says exactly what is wrong with a malformed one. A failed read throws Failure in the
// loader's words. Every call on the file goes through `calls`.
class GpxStream {
public:
    // The document is beyond what the stream reads.
    struct NotStreamable {};

    // Opens the file as the loader does (the same refusals).
    GpxStream(const FolderItem& file, FileCalls& calls);
    // Reads the file open as `fd`, whose status is `status`, leaving the descriptor to its
    // owner; `shown` names the file in messages.
    GpxStream(int fd, const struct stat& status, const QString& shown, FileCalls& calls);
    ~GpxStream();
    GpxStream(const GpxStream&) = delete;
    GpxStream& operator=(const GpxStream&) = delete;

    // The file's identity, taken when it was opened.
    const FileIdentity& identity() const { return m_identity; }

    // Hands each piece of the file to `observe` as it is read, every byte once, in order.
    void observeReads(std::function<void(std::string_view)> observe) {
        m_observe = std::move(observe);
    }

    // The header as a document of its own: the file's bytes up to the first cache (or to
    // the root's end), then the root's end tag. Asked for once, first.
    std::string header();

    // Appends the next cache's share to `into`: what stands between the previous cache (or
    // the header) and the end of this cache's element, and for the last cache what follows
    // it up to the root's end tag. Sets `last` for that one. False when there is none left.
    bool nextShare(std::string& into, bool& last);

    // After the last share: the rest of the file holds nothing but comments, instructions
    // and white space (appended to `rest` when given), and the file is still the one opened.
    void finish(std::string* rest = nullptr);

    // The start of a document that holds shares: the root's start tag and an empty element,
    // after which text that opens a share is a node of its own, as in the file.
    std::string wrapStart() const;
    // What closes such a document.
    std::string wrapEnd() const;

private:
    // Reads the next piece of the file after what the buffer holds; false at its end.
    bool fill();
    // Whether index `i` of the buffer holds a byte, reading as needed.
    bool have(std::size_t i) { return i < m_buffer.size() || haveAfterReading(i); }
    bool haveAfterReading(std::size_t i);
    // The index of `token` from `from` on, reading as needed; throws NotStreamable without.
    std::size_t find(std::size_t from, std::string_view token);
    // The index after the '>' that ends the tag whose name starts at `from`; sets `empty` for
    // an empty-element tag.
    std::size_t tagEnd(std::size_t from, bool& empty);
    // The index after the markup (comment, instruction, CDATA) starting at `at`, a '<';
    // npos when none starts there.
    std::size_t skipMarkup(std::size_t at);
    // The index after the element whose start tag opens at `at`.
    std::size_t elementEnd(std::size_t at);
    // The same, found by the element's end tag alone; npos when a comment, instruction or
    // CDATA section, or an element of the same name, stands before it.
    std::size_t plainElementEnd(std::size_t at);
    // The index of the first byte from `from` on that is no white space; reads as needed and
    // returns the buffer's size at the end of the file.
    std::size_t skipSpace(std::size_t from);

    // What the root holds at `at`, between its children.
    enum class Node { Element, Other, Text, RootEnd };
    Node nodeAt(std::size_t at);
    // The index after the node at `at` of the kind `kind`, on the root's level.
    std::size_t nodeEnd(std::size_t at, Node kind);
    // Whether the element starting at `at` is a waypoint (named wpt, any prefix).
    bool isWaypoint(std::size_t at);
    // Drops the bytes before `at` from the buffer; returns the new index of `at`.
    std::size_t dropBefore(std::size_t at);

    // Bytes held in a string that keeps the room it once had, so that a read into it does
    // not first fill that room with zeros, as growing a string would each time.
    class Bytes {
    public:
        std::size_t size() const { return m_size; }
        const char* data() const { return m_store.data(); }
        char operator[](std::size_t i) const { return m_store[i]; }
        std::string_view view() const { return {m_store.data(), m_size}; }
        // Room for `n` bytes after those held, which grow() then counts in.
        char* room(std::size_t n);
        void grow(std::size_t n) { m_size += n; }
        // Drops the first `n` bytes held.
        void dropFront(std::size_t n);

    private:
        std::string m_store;
        std::size_t m_size = 0;
    };

    FileCalls& m_calls;
    QString m_shown;
    int m_fd = -1;
    bool m_ownsFd = true;
    FileIdentity m_identity;
    std::function<void(std::string_view)> m_observe;
    // Bytes of the file not yet used up, as far as read.
    Bytes m_buffer;
    // Where the next read starts in the file.
    qint64 m_readOffset = 0;
    bool m_atEnd = false;
    // The root's start tag and qualified name.
    std::string m_rootTag;
    std::string m_rootName;
    // Where the share after the last one given starts, and where its element starts when
    // the look past the previous share found it already (npos otherwise).
    std::size_t m_next = 0;
    // The root's end tag has been reached: at m_next.
    bool m_done = false;
};
