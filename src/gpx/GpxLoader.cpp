// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxLoader.h"

#include "files/Failure.h"
#include "files/FileCalls.h"
#include "files/RegularFile.h"
#include "gpx/GpxText.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Enough for the byte-order mark, an XML declaration and some white space: what decides
// whether the rest is worth reading.
constexpr std::size_t kHeadBytes = 4096;

// A block from the XML library's allocator, so that a document can take it over.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t capacity)
        : m_data(static_cast<char*>(pugi::get_memory_allocation_function()(capacity))),
          m_capacity(capacity) {}
    Buffer(Buffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_capacity(other.m_capacity) {}
    Buffer& operator=(Buffer&& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (m_data)
            pugi::get_memory_deallocation_function()(m_data);
    }

    char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    char* release() { return std::exchange(m_data, nullptr); }

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
};

class Descriptor {
public:
    Descriptor(FileCalls& calls, int fd) : m_calls(calls), m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            m_calls.close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    FileCalls& m_calls;
    int m_fd;
};

class Converter {
public:
    explicit Converter(const QByteArray& from) : m_cd(iconv_open("UTF-8", from.constData())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (isOpen())
            iconv_close(m_cd);
    }
    bool isOpen() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Checked UTF-8 text followed by a zero byte, in a block a document can own.
struct Utf8Text {
    Buffer buffer;
    std::size_t size = 0;
};

// What stands in the messages about one file.
struct Source {
    FileCalls& calls;
    int fd;
    QString shown;
};

Failure readFailure(const Source& source, int error) {
    return gpxReadFailure(source.shown, error);
}

Failure changedFailure(const Source& source) {
    return gpxChangedFailure(source.shown);
}

Failure tooLargeFailure(const Source& source) {
    return Failure(
        QStringLiteral("The GPX file %1 is too large to be loaded into memory.").arg(source.shown));
}

Failure noDocumentFailure(const Source& source) {
    return Failure(QStringLiteral("The GPX file %1 holds no XML document: it is empty or has no "
                                  "root element.")
                       .arg(source.shown));
}

Failure unknownEncodingFailure(const Source& source, const QByteArray& name) {
    QString shown = QString::fromUtf8(name.left(40));
    if (name.size() > 40)
        shown += QChar(0x2026);
    return Failure(QStringLiteral("The GPX file %1 declares the encoding \"%2\", which this "
                                  "program cannot read.")
                       .arg(source.shown, shown));
}

Failure textFailure(const Source& source, const QString& what, GpxText::Position at) {
    return Failure(QStringLiteral("The GPX file %1 holds %2 (line %3, column %4).")
                       .arg(source.shown, what)
                       .arg(at.line)
                       .arg(at.column));
}

// Fills `into` with `size` bytes from `offset`; false when the file ends before.
bool readAt(const Source& source, char* into, std::size_t size, off_t offset) {
    while (size > 0) {
        const qint64 n =
            source.calls.readAt(source.fd, into, qint64(size), qint64(offset), source.shown);
        if (n < 0)
            throw readFailure(source, int(-n));
        if (n == 0)
            return false;
        into += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// Converts `size` bytes at `in` to UTF-8 text; bytes the encoding does not define refuse the
// file with their place. Legacy encodings take up to three bytes a character in UTF-8, so
// the block starts that large (pages never written cost no memory) and grows if a multi-byte
// encoding needs more.
Utf8Text convert(const Source& source, const Converter& converter, char* in, std::size_t size,
                 GpxText::Units units, const QString& encoding) {
    const std::size_t factor = units == GpxText::Units::Bytes     ? 3
                               : units == GpxText::Units::Utf32LE ? 1
                               : units == GpxText::Units::Utf32BE ? 1
                                                                  : 2;
    if (size > (std::numeric_limits<std::size_t>::max() - 64) / 4)
        throw tooLargeFailure(source);
    Utf8Text out;
    out.buffer = Buffer(size * factor + 64);
    if (!out.buffer.data())
        throw tooLargeFailure(source);
    char* to = out.buffer.data();
    std::size_t room = out.buffer.capacity() - 1; // the closing zero byte
    const auto grow = [&]() {
        const std::size_t used = std::size_t(to - out.buffer.data());
        const std::size_t capacity = out.buffer.capacity();
        if (capacity > std::numeric_limits<std::size_t>::max() / 2)
            throw tooLargeFailure(source);
        Buffer bigger(capacity + capacity / 2);
        if (!bigger.data())
            throw tooLargeFailure(source);
        std::memcpy(bigger.data(), out.buffer.data(), used);
        out.buffer = std::move(bigger);
        to = out.buffer.data() + used;
        room = out.buffer.capacity() - 1 - used;
    };

    iconv_t cd = converter.get();
    std::size_t left = size;
    for (;;) {
        if (iconv(cd, &in, &left, &to, &room) != std::size_t(-1))
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // What was converted ends where the bad bytes start.
        const std::size_t done = std::size_t(to - out.buffer.data());
        const GpxText::Fault fault{GpxText::Fault::Kind::InvalidUtf8, done, 0};
        throw textFailure(source, GpxText::describe(fault, encoding),
                          GpxText::positionOf(out.buffer.data(), done));
    }
    // The shift state of a stateful encoding ends the text.
    while (iconv(cd, nullptr, nullptr, &to, &room) == std::size_t(-1) && errno == E2BIG)
        grow();
    out.size = std::size_t(to - out.buffer.data());
    out.buffer.data()[out.size] = '\0';
    return out;
}

// The file's text as checked UTF-8. Only the head is read before the file is judged, so that
// a large file of something else is refused at once.
Utf8Text readText(const Source& source, const struct stat& before) {
    const std::size_t size = std::size_t(before.st_size);
    if (before.st_size < 0 ||
        std::uint64_t(before.st_size) >= std::numeric_limits<std::size_t>::max())
        throw tooLargeFailure(source);

    char head[kHeadBytes];
    const std::size_t headSize = std::min(size, kHeadBytes);
    if (!readAt(source, head, headSize, 0))
        throw changedFailure(source);
    const GpxText::Head examined = GpxText::examineHead(head, headSize);
    if (!examined.opensMarkup.value_or(headSize < size))
        throw noDocumentFailure(source);
    const std::optional<GpxText::Reading> reading = GpxText::readingFor(examined);
    if (!reading)
        throw unknownEncodingFailure(source, examined.declaredEncoding);
    std::optional<Converter> converter;
    if (!reading->isUtf8) {
        converter.emplace(reading->fromEncoding);
        if (!converter->isOpen())
            throw unknownEncodingFailure(source, examined.declaredEncoding);
    }

    Utf8Text text;
    text.buffer = Buffer(size + 1);
    if (!text.buffer.data())
        throw tooLargeFailure(source);
    std::memcpy(text.buffer.data(), head, headSize);
    if (!readAt(source, text.buffer.data() + headSize, size - headSize, off_t(headSize)))
        throw changedFailure(source);
    struct stat after;
    if (const int error = source.calls.statOpen(source.fd, source.shown, after); error != 0)
        throw readFailure(source, error);
    if (!(FileIdentity::of(after) == FileIdentity::of(before)))
        throw changedFailure(source);
    text.size = size;
    text.buffer.data()[size] = '\0';

    if (converter) {
        const std::size_t skip = examined.bomLength;
        Utf8Text converted = convert(source, *converter, text.buffer.data() + skip, size - skip,
                                     examined.units, reading->shownEncoding);
        text = std::move(converted);
        // A declaration that its own encoding does not read back was not written in it.
        const GpxText::Head again =
            GpxText::examineHead(text.buffer.data(), std::min(text.size, kHeadBytes));
        const bool declared = examined.units == GpxText::Units::Bytes;
        if (declared && (again.units != GpxText::Units::Bytes || !again.opensMarkup.value_or(true)))
            throw unknownEncodingFailure(source, examined.declaredEncoding);
    }

    if (const auto fault = GpxText::findFault(text.buffer.data(), text.size))
        throw textFailure(source, GpxText::describe(*fault, reading->shownEncoding),
                          GpxText::positionOf(text.buffer.data(), fault->offset));
    return text;
}

// Where a parse error lies: the parser works on the text in place and leaves it changed, so
// the text is read once more; nothing is known when that fails.
GpxText::Position positionAfterReading(const Source& source, const struct stat& st,
                                       std::size_t offset) {
    try {
        const Utf8Text text = readText(source, st);
        return GpxText::positionOf(text.buffer.data(), std::min(offset, text.size));
    } catch (const Failure&) {
        return {0, 0};
    }
}

} // namespace

Failure gpxReadFailure(const QString& shown, int error) {
    return Failure(QStringLiteral("The GPX file %1 could not be read: %2.")
                       .arg(shown, FileCalls::reasonOf(error)));
}

Failure gpxChangedFailure(const QString& shown) {
    return Failure(QStringLiteral("The GPX file %1 changed while it was being read; open the "
                                  "folder again.")
                       .arg(shown));
}

int openGpxFile(const FolderItem& file, FileCalls& calls, struct stat& status) {
    const QString shown = file.displayName();
    // Non-blocking: a FIFO put there since the scan must not hang the loading; reads of a
    // regular file do not heed the flag.
    const int fd = calls.openToRead(file.absolutePath());
    if (fd < 0) {
        const int error = -fd;
        if (error == ENOENT || error == ENOTDIR)
            throw Failure(
                QStringLiteral("The GPX file %1 could not be found any more.").arg(shown));
        throw gpxReadFailure(shown, error);
    }
    Descriptor owned(calls, fd);
    if (const int error = calls.statOpen(fd, shown, status); error != 0)
        throw gpxReadFailure(shown, error);
    if (S_ISDIR(status.st_mode))
        throw Failure(
            QStringLiteral("The GPX file %1 could not be read: it is a folder.").arg(shown));
    if (!S_ISREG(status.st_mode))
        throw Failure(QStringLiteral("The GPX file %1 could not be read: it is %2, not a regular "
                                     "file.")
                          .arg(shown, kindOfEntry(status.st_mode)));
    return owned.release();
}

std::unique_ptr<pugi::xml_document> loadGpxDocument(const FolderItem& file, FileIdentity* identity,
                                                    FileCalls& calls) {
    const QString shown = file.displayName();
    struct stat st;
    const Descriptor fd(calls, openGpxFile(file, calls, st));
    Source source{calls, fd.get(), shown};

    Utf8Text text = readText(source, st);
    auto doc = std::make_unique<pugi::xml_document>();
    // The text is UTF-8 now, whatever the declaration still says; the declaration is no node
    // of the tree (parse_declaration is off), so nothing written later repeats it.
    const std::size_t length = text.size + 1; // with the zero byte, as the library's own reader
    const pugi::xml_parse_result result = doc->load_buffer_inplace_own(
        text.buffer.release(), length, kGpxParseOptions, pugi::encoding_utf8);

    switch (result.status) {
    case pugi::status_ok:
        if (identity)
            *identity = FileIdentity::of(st);
        return doc;
    case pugi::status_out_of_memory:
        throw tooLargeFailure(source);
    case pugi::status_no_document_element:
        throw noDocumentFailure(source);
    default: {
        const QString description = QString::fromUtf8(result.description());
        doc.reset();
        const GpxText::Position at = positionAfterReading(
            source, st, std::size_t(std::max<std::ptrdiff_t>(result.offset, 0)));
        throw Failure(QStringLiteral("The GPX file %1 is not a well-formed XML document: %2 "
                                     "(line %3, column %4).")
                          .arg(shown, description)
                          .arg(at.line)
                          .arg(at.column));
    }
    }
}
