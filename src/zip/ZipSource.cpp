// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipSource.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <zip.h>

namespace {

// What the callback reads from: the open file, where it stands, and the last error.
struct File {
    FileCalls& calls;
    int fd;
    QString name;
    zip_uint64_t size;
    time_t modified;
    zip_uint64_t offset = 0;
    zip_error_t error;
};

zip_int64_t readFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* file = static_cast<File*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        file->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 read = file->calls.readAt(file->fd, static_cast<char*>(data), qint64(length),
                                               qint64(file->offset), file->name);
        if (read < 0) {
            zip_error_set(&file->error, ZIP_ER_READ, int(-read));
            return -1;
        }
        file->offset += zip_uint64_t(read);
        return read;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* status = static_cast<zip_stat_t*>(data);
        zip_stat_init(status);
        status->size = file->size;
        status->mtime = file->modified;
        status->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(file->offset, file->size, data, length, &file->error);
        if (to < 0)
            return -1;
        file->offset = zip_uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(file->offset);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        // An empty file is no archive, as it is not for libzip's own files.
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE |
               zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    case ZIP_SOURCE_FREE:
        file->calls.close(file->fd);
        zip_error_fini(&file->error);
        delete file;
        return 0;
    default:
        zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

namespace ZipSource {

zip_source_t* open(const QString& path, FileCalls& calls, QString& reason) {
    const QString name = QFileInfo(path).fileName();
    const int fd = calls.openToRead(path);
    if (fd < 0) {
        reason = FileCalls::reasonOf(-fd);
        return nullptr;
    }
    struct stat status;
    if (const int failed = calls.statOpen(fd, name, status); failed != 0) {
        calls.close(fd);
        reason = FileCalls::reasonOf(failed);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        calls.close(fd);
        reason = S_ISDIR(status.st_mode) ? FileCalls::reasonOf(EISDIR)
                                         : QStringLiteral("it is not a regular file");
        return nullptr;
    }
    auto* file = new File{calls, fd, name, zip_uint64_t(status.st_size), status.st_mtime, 0, {}};
    zip_error_init(&file->error);
    zip_error_t made;
    zip_error_init(&made);
    zip_source_t* source = zip_source_function_create(&readFile, file, &made);
    zip_error_fini(&made);
    if (!source) {
        calls.close(fd);
        zip_error_fini(&file->error);
        delete file;
        reason = FileCalls::reasonOf(ENOMEM);
    }
    return source;
}

} // namespace ZipSource
