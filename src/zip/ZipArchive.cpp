// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipArchive.h"

#include "files/FileWriter.h"
#include "zip/ZipRules.h"

#include <QFileInfo>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Reading an entry in pieces of this size lets the count of unpacked bytes stop a file that
// holds more than it declares before it fills the memory.
constexpr std::int64_t kPiece = 1 << 16;

using ZipRules::quoted;

// The whole file at `path`, read through the seam, and its modification time; `reason` says
// why it could not be read, in the system's words.
QByteArray readWhole(const QString& path, FileCalls& calls, time_t& modified, QString& reason) {
    QByteArray data;
    const int fd = calls.openToRead(path);
    if (fd < 0) {
        reason = FileCalls::reasonOf(-fd);
        return data;
    }
    struct stat status {};
    int error = calls.statOpen(fd, path, status);
    if (error == 0 && S_ISREG(status.st_mode))
        error = calls.readAll(fd, data, path);
    calls.close(fd);
    if (error != 0)
        reason = FileCalls::reasonOf(error);
    else if (!S_ISREG(status.st_mode))
        reason = QStringLiteral("it is not a regular file");
    modified = status.st_mtime;
    return data;
}

// The files put in place so far, taken away again when the archive is refused after all.
class Placed {
public:
    explicit Placed(FileWriter& writer) : m_writer(writer) {}
    void add(const QString& name) { m_names << name; }
    const QStringList& names() const { return m_names; }
    void removeAll() {
        for (const QString& name : m_names)
            m_writer.remove(name);
        m_names.clear();
        m_writer.noteChange();
        m_writer.syncWritten();
        m_writer.takeFailures();
    }

private:
    FileWriter& m_writer;
    QStringList m_names;
};

// Writes `data` as `name` in the writer's folder without replacing anything there: under a
// temporary name first, then renamed only if the name is free. Empty, or the reason.
QString writeNew(FileWriter& writer, const QString& name, const QByteArray& data) {
    const QString temporary = FileWriter::newTemporaryName();
    if (!writer.write(temporary, data)) {
        const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
        return failures.empty() ? QStringLiteral("it could not be written")
                                : failures.front().reason;
    }
    const QString reason = writer.rename(temporary, name);
    if (!reason.isEmpty())
        writer.remove(temporary);
    return reason;
}

} // namespace

ZipArchive::Result ZipArchive::extract(const QString& zipPath, const QString& targetFolder,
                                       FileCalls& calls, const ZipLimits& limits,
                                       const NameMap& nameInFolder) {
    Result result;
    const auto refuse = [&](const QString& reason) {
        result.ok = false;
        result.files.clear();
        result.message = ZipRules::refusal(zipPath, reason);
        return result;
    };

    QString unreadable;
    const ZipRules::Archive archive = ZipRules::open(zipPath, calls, unreadable);
    if (!archive)
        return refuse(QStringLiteral("it cannot be read (%1)").arg(unreadable));

    // Every entry is checked by what the archive declares before anything is written.
    struct Entry {
        zip_uint64_t index;
        QString name;
        // Its name in the folder.
        QString target;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::set<QString> names;
    FileWriter writer(targetFolder, calls);
    std::int64_t total = 0;
    std::int64_t totalCompressed = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0)
            return refuse(QStringLiteral("its entry %1 cannot be read (%2)")
                              .arg(i + 1)
                              .arg(QString::fromUtf8(zip_strerror(archive.get()))));
        const QString name = QString::fromUtf8(stat.name);
        const QString entry = QStringLiteral("its entry ") + quoted(name);
        bool folder = false;
        const QString problem =
            ZipRules::entryProblem(archive.get(), zip_uint64_t(i), stat, folder);
        if (!problem.isEmpty())
            return refuse(entry + QLatin1Char(' ') + problem);
        if (folder)
            continue;

        const std::int64_t size = std::int64_t(std::min<zip_uint64_t>(stat.size, INT64_MAX));
        const std::int64_t compressed =
            std::int64_t(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
        if (size > limits.totalBytes - total)
            return refuse(
                QStringLiteral("it would unpack to more than %1 MiB").arg(limits.totalBytes >> 20));
        total += size;
        totalCompressed += compressed;
        if (size >= limits.ratioFrom && size / limits.ratio > compressed)
            return refuse(entry + QStringLiteral(" would unpack to more than %1 times its "
                                                 "compressed size")
                                      .arg(limits.ratio));
        const QString target = nameInFolder ? nameInFolder(name) : name;
        if (!names.insert(target).second)
            return refuse(QStringLiteral("it holds two entries named ") + quoted(target));
        struct stat existing;
        if (const int error = writer.statOf(target, existing); error != ENOENT)
            return refuse(
                error == 0 ? quoted(target) + QStringLiteral(" exists in the folder already")
                           : quoted(target) + QStringLiteral(" cannot be checked in the folder (") +
                                 FileCalls::reasonOf(error) + QLatin1Char(')'));
        entries.push_back({zip_uint64_t(i), name, target, size});
    }
    if (total >= limits.ratioFrom && total / limits.ratio > totalCompressed)
        return refuse(
            QStringLiteral("it would unpack to more than %1 times its size").arg(limits.ratio));

    // The bytes actually unpacked are counted against what each entry declared, which the
    // limits were checked on: an archive that lies about its sizes is stopped there.
    Placed placed(writer);
    QByteArray data;
    for (const Entry& e : entries) {
        const QString entry = QStringLiteral("its entry ") + quoted(e.name);
        const ZipRules::EntryFile file(zip_fopen_index(archive.get(), e.index, 0));
        if (!file) {
            placed.removeAll();
            return refuse(entry + QStringLiteral(" cannot be read (%1)")
                                      .arg(QString::fromUtf8(zip_strerror(archive.get()))));
        }
        data.resize(qsizetype(std::min<std::int64_t>(e.size + 1, kPiece)));
        std::int64_t length = 0;
        for (;;) {
            if (length == data.size())
                data.resize(qsizetype(std::min<std::int64_t>(e.size + 1, length + kPiece)));
            const zip_int64_t read =
                zip_fread(file.get(), data.data() + length, zip_uint64_t(data.size() - length));
            if (read < 0) {
                placed.removeAll();
                return refuse(entry + QStringLiteral(" cannot be read (%1)")
                                          .arg(QString::fromUtf8(zip_file_strerror(file.get()))));
            }
            if (read == 0)
                break;
            length += read;
            if (length > e.size) {
                placed.removeAll();
                return refuse(entry + QStringLiteral(" holds more data than it declares"));
            }
        }
        if (length != e.size) {
            placed.removeAll();
            return refuse(entry + QStringLiteral(" holds less data than it declares"));
        }
        data.resize(qsizetype(length));
        const QString reason = writeNew(writer, e.target, data);
        if (!reason.isEmpty()) {
            placed.removeAll();
            return refuse(quoted(e.target) + QStringLiteral(" could not be written (") + reason +
                          QLatin1Char(')'));
        }
        placed.add(e.target);
    }
    if (!writer.syncWritten()) {
        const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
        placed.removeAll();
        return refuse(QStringLiteral("its files could not be synced to the disk (") +
                      (failures.empty() ? QString() : failures.front().reason) + QLatin1Char(')'));
    }
    result.ok = true;
    result.files = placed.names();
    return result;
}

ZipArchive::Result ZipArchive::create(const QString& zipPath, const std::vector<Member>& files,
                                      FileCalls& calls) {
    Result result;
    const QFileInfo target(zipPath);
    const auto fail = [&](const QString& reason) {
        result.ok = false;
        result.files.clear();
        result.message = QStringLiteral("The zip file %1 cannot be written: %2.")
                             .arg(quoted(target.fileName()), reason);
        return result;
    };
    if (calls.exists(zipPath))
        return fail(QStringLiteral("it exists already"));

    // The sources are read first, so that the archive holds them as they were at one moment
    // and a missing one is told before anything is written.
    std::vector<QByteArray> contents;
    std::vector<time_t> modified;
    std::set<QString> names;
    for (const Member& m : files) {
        bool folder = false;
        const QString problem = ZipRules::nameProblem(m.name, folder);
        if (!problem.isEmpty() || folder)
            return fail(quoted(m.name) + QLatin1Char(' ') +
                        (folder ? QStringLiteral("is the name of a folder") : problem));
        if (!names.insert(m.name).second)
            return fail(QStringLiteral("two files are named ") + quoted(m.name));
        QString unreadable;
        contents.push_back(readWhole(m.path, calls, modified.emplace_back(), unreadable));
        if (!unreadable.isEmpty())
            return fail(quoted(m.path) + QStringLiteral(" cannot be read (") + unreadable +
                        QLatin1Char(')'));
    }

    // The archive is made in memory and then written as any other file of the program.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return fail(QString::fromUtf8(zip_error_strerror(&error)));
    zip_source_keep(buffer);
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keptBuffer(buffer,
                                                                               &zip_source_free);
    ZipRules::Archive archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
    if (!archive) {
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return fail(reason);
    }
    zip_error_fini(&error);
    for (std::size_t k = 0; k < files.size(); ++k) {
        zip_source_t* data = zip_source_buffer(archive.get(), contents[k].constData(),
                                               zip_uint64_t(contents[k].size()), 0);
        const QByteArray name = files[k].name.toUtf8();
        const zip_int64_t index =
            data ? zip_file_add(archive.get(), name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            return fail(QString::fromUtf8(zip_strerror(archive.get())));
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | 0644) << 16) != 0 ||
            zip_file_set_mtime(archive.get(), zip_uint64_t(index), modified[k], 0) != 0)
            return fail(QString::fromUtf8(zip_strerror(archive.get())));
    }
    if (zip_close(archive.get()) != 0)
        return fail(QString::fromUtf8(zip_strerror(archive.get())));
    (void)archive.release();

    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0)
        return fail(QString::fromUtf8(zip_error_strerror(zip_source_error(buffer))));
    bytes.resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(buffer);
    if (read != zip_int64_t(bytes.size()))
        return fail(QString::fromUtf8(zip_error_strerror(zip_source_error(buffer))));

    FileWriter writer(target.absolutePath(), calls);
    if (const QString reason = writeNew(writer, target.fileName(), bytes); !reason.isEmpty())
        return fail(reason);
    if (!writer.syncWritten()) {
        const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
        writer.remove(target.fileName());
        return fail(QStringLiteral("it could not be synced to the disk (") +
                    (failures.empty() ? QString() : failures.front().reason) + QLatin1Char(')'));
    }
    result.ok = true;
    for (const Member& m : files)
        result.files << m.name;
    return result;
}
