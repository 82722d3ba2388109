// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipArchive.h"

#include "files/FileWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Reading an entry in pieces of this size lets the count of unpacked bytes stop a file that
// holds more than it declares before it fills the memory.
constexpr std::int64_t kPiece = 1 << 16;

struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipClose>;

struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString libzipReason(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return reason;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A name as FileWriter's temporary files have, so that one a crash leaves behind is removed
// by the next run in the folder.
QString temporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".morvane-");
    for (int i = 0; i < 10; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(36)]);
    return name + QStringLiteral(".tmp");
}

// Why `name` cannot be a file of its own at the top of a folder; empty when it can.
// `folderEntry` is set when the name is that of a folder ("x/").
QString nameProblem(QString name, bool& folderEntry) {
    folderEntry = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()))
        return QStringLiteral("has an absolute path");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QStringLiteral(".."))
            return QStringLiteral("leads out of the folder (\"..\")");
    if (parts.isEmpty() || parts.contains(QStringLiteral(".")))
        return QStringLiteral("has no usable name");
    if (!folderEntry && parts.size() > 1)
        return QStringLiteral("lies in a folder; only files at the top level are extracted");
    return {};
}

// An archive's refusal, for the user.
QString refusal(const QString& zipPath, const QString& reason) {
    return QStringLiteral("The zip file %1 cannot be extracted: %2.")
        .arg(quoted(QFileInfo(zipPath).fileName()), reason);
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
    const QString temporary = temporaryName();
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
        result.message = refusal(zipPath, reason);
        return result;
    };

    int openError = 0;
    const Archive archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive)
        return refuse(QStringLiteral("it cannot be read (%1)").arg(libzipReason(openError)));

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
        const QString problem = nameProblem(name, folder);
        if (!problem.isEmpty())
            return refuse(entry + QLatin1Char(' ') + problem);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), zip_uint64_t(i), 0, &system, &attributes);
        const mode_t type = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) & S_IFMT : 0;
        if (type == S_IFLNK)
            return refuse(entry + QStringLiteral(" is a symbolic link"));
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            return refuse(entry + QStringLiteral(" is no regular file or folder"));
        if (type == S_IFDIR && !folder)
            return refuse(entry + QStringLiteral(" is a folder"));
        if (stat.encryption_method != ZIP_EM_NONE)
            return refuse(entry + QStringLiteral(" is encrypted"));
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
        const std::unique_ptr<zip_file_t, ZipFileClose> file(
            zip_fopen_index(archive.get(), e.index, 0));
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
    std::set<QString> names;
    for (const Member& m : files) {
        bool folder = false;
        const QString problem = nameProblem(m.name, folder);
        if (!problem.isEmpty() || folder)
            return fail(quoted(m.name) + QLatin1Char(' ') +
                        (folder ? QStringLiteral("is the name of a folder") : problem));
        if (!names.insert(m.name).second)
            return fail(QStringLiteral("two files are named ") + quoted(m.name));
        QFile source(m.path);
        if (!source.open(QIODevice::ReadOnly))
            return fail(quoted(m.path) + QStringLiteral(" cannot be read (") +
                        source.errorString() + QLatin1Char(')'));
        contents.push_back(source.readAll());
        if (source.error() != QFileDevice::NoError)
            return fail(quoted(m.path) + QStringLiteral(" cannot be read (") +
                        source.errorString() + QLatin1Char(')'));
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
    Archive archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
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
        const QDateTime modified = QFileInfo(files[k].path).lastModified();
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | 0644) << 16) != 0 ||
            (modified.isValid() && zip_file_set_mtime(archive.get(), zip_uint64_t(index),
                                                      time_t(modified.toSecsSinceEpoch()), 0) != 0))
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
