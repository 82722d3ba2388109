// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipSource.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <utility>
#include <zip.h>

namespace {

// What reading a file needs between libzip's calls.
struct Reading {
    // Every open, read and close goes through these calls, never the library's own.
    FileCalls& calls;
    QString path;
    QString name;
    // The size and time are taken from the stat made when the source was created. STAT answers
    // from them and never looks at the file again.
    zip_uint64_t size;
    time_t modified;
    // Open between libzip's opening of the source and its closing; -1 otherwise.
    int fd = -1;
    // May be null. When set, it is shared with the caller and keeps only the first failure.
    ZipSource::Failure* failure;
    // Position of the next read; READ, SEEK and TELL all work on it alone, and OPEN resets it to
    // 0.
    zip_uint64_t offset = 0;
    zip_error_t error{};

    // Fails the command with the system's `error`, kept for the caller as the first failure.
    zip_int64_t failed(int code, int error) {
        // Later failures leave the first one in place, so the user hears of the cause and not of
        // what followed from it.
        if (failure && failure->reason.isEmpty())
            *failure = {path, FileCalls::reasonOf(error)};
        zip_error_set(&this->error, code, error);
        return -1;
    }
};

zip_int64_t readFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* file = static_cast<Reading*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // openToRead gives a descriptor, or a negated system error. The exchange turns that error
        // into a positive number and puts -1 back into `fd`, so FREE does not try to close it. For
        // example, -2 becomes error 2.
        file->fd = file->calls.openToRead(file->path);
        if (file->fd < 0)
            return file->failed(ZIP_ER_OPEN, -std::exchange(file->fd, -1));
        file->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Each read names its offset, so a seek needs no system call and only moves `offset`.
        const qint64 read = file->calls.readAt(file->fd, static_cast<char*>(data), qint64(length),
                                               qint64(file->offset), file->name);
        if (read < 0)
            return file->failed(ZIP_ER_READ, int(-read));
        // A short read advances by the bytes actually read. A read of 0 at the end leaves the
        // offset unchanged.
        file->offset += zip_uint64_t(read);
        return read;
    }
    case ZIP_SOURCE_CLOSE:
        file->calls.close(file->fd);
        file->fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* status = static_cast<zip_stat_t*>(data);
        zip_stat_init(status);
        status->size = file->size;
        status->mtime = file->modified;
        status->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        // Returning the struct's size tells libzip that the stat was filled in.
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_SEEK: {
        // The target is computed from the current offset or the size, as libzip's seek arguments
        // ask. A target outside 0..size fails with `error` set.
        const zip_int64_t to =
            zip_source_seek_compute_offset(file->offset, file->size, data, length, &file->error);
        if (to < 0)
            return -1;
        file->offset = zip_uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(file->offset);
    // Answering 0 makes libzip refuse an empty file as no zip, rather than open it as an empty
    // archive.
    case ZIP_SOURCE_ACCEPT_EMPTY:
        // An empty file is no archive, as it is not for libzip's own files.
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the list of commands given to the bitmap.
        return ZIP_SOURCE_SUPPORTS_SEEKABLE |
               zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    case ZIP_SOURCE_FREE:
        // libzip may free the source without closing it first, so a descriptor still open is
        // closed here. The state was allocated in ZipSource::open and ends with this command.
        if (file->fd >= 0)
            file->calls.close(file->fd);
        zip_error_fini(&file->error);
        delete file;
        return 0;
    default:
        zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// What writing a new archive needs between libzip's calls.
struct Writing {
    FileWriter& writer;
    QString name;
    // A reference to the caller's pointer, so the new file outlives this state, which libzip
    // deletes on FREE.
    std::unique_ptr<FileWriter::NewFile>& file;
    ZipSource::Failure& failure;
    zip_uint64_t offset = 0;
    // The highest offset written so far, which is the archive's length; it never shrinks when
    // libzip seeks back to rewrite.
    zip_uint64_t size = 0;
    zip_error_t error{};
};

zip_int64_t writeArchive(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* out = static_cast<Writing*>(state);
    switch (command) {
    case ZIP_SOURCE_STAT:
        // Before BEGIN_WRITE, the pointer is null, so STAT reports the archive as missing.
        if (!out->file) {
            // Nothing there yet: libzip makes a new archive.
            zip_error_set(&out->error, ZIP_ER_READ, ENOENT);
            return -1;
        } else {
            auto* status = static_cast<zip_stat_t*>(data);
            zip_stat_init(status);
            status->size = out->size;
            status->valid = ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
    case ZIP_SOURCE_BEGIN_WRITE:
        out->file = out->writer.beginNew(out->name);
        if (!out->file) {
            // The writer's own failures are taken here, so that the first one's reason reaches the
            // caller; the path stays empty, since the file is the archive being written.
            const std::vector<FileWriter::NotWritten> failures = out->writer.takeFailures();
            if (out->failure.reason.isEmpty() && !failures.empty())
                out->failure = {QString(), failures.front().reason};
            zip_error_set(&out->error, ZIP_ER_TMPOPEN, 0);
            return -1;
        }
        // A new write starts from an empty file.
        out->offset = out->size = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        // writeAt answers 0, or the system's error number.
        if (const int failed = out->file->writeAt(static_cast<const char*>(data), qint64(length),
                                                  qint64(out->offset));
            failed != 0) {
            if (out->failure.reason.isEmpty())
                out->failure = {QString(), FileCalls::reasonOf(failed)};
            zip_error_set(&out->error, ZIP_ER_WRITE, failed);
            return -1;
        }
        // For example, writing 100 bytes gives offset 100 and size 100. Seeking to 10 and writing
        // 4 then gives offset 14, and the size stays 100.
        out->offset += length;
        out->size = std::max(out->size, out->offset);
        return zip_int64_t(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(out->offset, out->size, data, length, &out->error);
        if (to < 0)
            return -1;
        out->offset = zip_uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(out->offset);
    case ZIP_SOURCE_COMMIT_WRITE:
        // Nothing is renamed or synced here; the finished file stays in `file` for the caller.
        return 0;
    // libzip opens an archive to look at what it holds before writing it; a new one holds
    // nothing.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
        return 0;
    case ZIP_SOURCE_SEEK:
        // A new archive is empty, so only a seek to offset 0 succeeds.
        return zip_source_seek_compute_offset(0, 0, data, length, &out->error) < 0 ? -1 : 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        // Resetting the caller's pointer makes a later STAT report no archive again.
        out->file.reset();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&out->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        // libzip's writable set includes the read and write commands handled above.
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_FREE:
        zip_error_fini(&out->error);
        delete out;
        return 0;
    default:
        // A new archive is only written, never read back through here.
        zip_error_set(&out->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

namespace ZipSource {

// The stat comes first, so a missing file, a folder or any other non-regular path is refused
// before a source exists. Its size and time are what the source later reports.
zip_source_t* open(const QString& path, FileCalls& calls, QString& reason, Failure* failure) {
    struct stat status;
    if (const int failed = calls.statPath(path, true, status); failed != 0) {
        reason = FileCalls::reasonOf(failed);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        // A folder gets the system's own words for EISDIR; any other kind of file gets words of
        // our own.
        reason = S_ISDIR(status.st_mode) ? FileCalls::reasonOf(EISDIR)
                                         : QStringLiteral("it is not a regular file");
        return nullptr;
    }
    // The fields are in their declared order: calls, path, name, size, time, fd, failure.
    auto* file = new Reading{
        calls, path,   QFileInfo(path).fileName(), zip_uint64_t(status.st_size), status.st_mtime,
        -1,    failure};
    zip_error_init(&file->error);
    // If the source cannot be made, libzip never sends FREE, so the state is released here.
    zip_source_t* source = zip_source_function_create(&readFile, file, nullptr);
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
        reason = FileCalls::reasonOf(ENOMEM);
    }
    return source;
}

zip_source_t* create(FileWriter& writer, const QString& name,
                     std::unique_ptr<FileWriter::NewFile>& file, Failure& failure) {
    // There is no `reason` to fill here: a null result alone tells the caller that the source
    // could not be made.
    auto* out = new Writing{writer, name, file, failure};
    zip_error_init(&out->error);
    zip_source_t* source = zip_source_function_create(&writeArchive, out, nullptr);
    if (!source) {
        zip_error_fini(&out->error);
        delete out;
    }
    return source;
}

} // namespace ZipSource
