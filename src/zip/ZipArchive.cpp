// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipArchive.h"

#include "files/FileWriter.h"
#include "zip/ZipRules.h"
#include "zip/ZipSource.h"

#include <QFileInfo>
#include <cerrno>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Reading an entry in pieces of this size lets the count of unpacked bytes stop a file that
// holds more than it declares before it fills the memory.
constexpr std::int64_t kPiece = 1 << 16;

using ZipRules::quoted;

// The files put in place so far, taken away again when the archive is refused after all.
class Placed {
public:
    explicit Placed(FileWriter& writer) : m_writer(writer) {}
    void add(const QString& name) { m_names << name; }
    const QStringList& names() const { return m_names; }
    // Removes every name added so far and then syncs. Any failures these steps leave in the writer
    // are taken and dropped, so the caller's refusal gives its own reason. The list is cleared, so
    // a second call removes nothing again.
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

// The first reason the writer knows, or `otherwise`.
QString firstFailure(FileWriter& writer, const QString& otherwise) {
    // Only the first reason is given; the other reasons in the taken list are dropped.
    const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
    return failures.empty() ? otherwise : failures.front().reason;
}

} // namespace

// Works in two passes. The first checks every entry against what the archive declares: its
// problems, the total and ratio limits, target names that repeat, and files that exist already. It
// writes nothing, so a refusal there needs no cleanup. The second pass unpacks the entries in
// kPiece pieces. Any failure there removes the files finished so far. On success, files lists the
// target names in entry order.
ZipArchive::Result ZipArchive::extract(const QString& zipPath, const QString& targetFolder,
                                       FileCalls& calls, const ZipLimits& limits,
                                       const NameMap& nameInFolder) {
    Result result;
    // Clears ok and files and sets the message, then returns a copy of result, so that each
    // failure can be a single "return refuse(...)".
    const auto refuse = [&](const QString& reason) {
        result.ok = false;
        result.files.clear();
        result.message = ZipRules::refusal(zipPath, reason);
        return result;
    };

    QString unreadable;
    ZipSource::Failure failure;
    // `failure` receives the reason for a failed read underneath the archive. The read loop below
    // prefers that reason to libzip's own text.
    const ZipRules::Archive archive = ZipRules::open(zipPath, calls, unreadable, &failure);
    if (!archive)
        return refuse(unreadable);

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

        // Declared sizes are clamped to INT64_MAX, so the conversion from unsigned can never give
        // a negative number.
        const std::int64_t size = std::int64_t(std::min<zip_uint64_t>(stat.size, INT64_MAX));
        const std::int64_t compressed =
            std::int64_t(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
        // Compared by subtraction so that the sum cannot overflow; total never exceeds totalBytes.
        // Example: totalBytes 100 MiB, total 90 MiB and an entry of 20 MiB gives 20 > 10, so the
        // zip is refused. The message gives MiB by shifting right by 20.
        if (size > limits.totalBytes - total)
            return refuse(
                QStringLiteral("it would unpack to more than %1 MiB").arg(limits.totalBytes >> 20));
        total += size;
        totalCompressed += compressed;
        // Only entries of at least ratioFrom bytes are tested. Dividing avoids multiplying
        // compressed by ratio, which could overflow. Example: ratio 100, a 10 MiB entry and 50 KiB
        // compressed gives 104857 > 51200, so the entry is refused. An entry that declares 0
        // compressed bytes is refused once size/ratio is above 0.
        if (size >= limits.ratioFrom && size / limits.ratio > compressed)
            return refuse(entry + QStringLiteral(" would unpack to more than %1 times its "
                                                 "compressed size")
                                      .arg(limits.ratio));
        // An empty nameInFolder leaves every name as the archive gives it.
        const QString target = nameInFolder ? nameInFolder(name) : name;
        // Names are compared after mapping. Two entries that map to one target are refused even
        // when their own names differ.
        if (!names.insert(target).second)
            return refuse(QStringLiteral("it holds two entries named ") + quoted(target));
        struct stat existing;
        // Only ENOENT lets the entry through. An existing target, or any other stat error, refuses
        // the whole archive before anything is written.
        if (const int error = writer.statOf(target, existing); error != ENOENT)
            return refuse(
                error == 0 ? quoted(target) + QStringLiteral(" exists in the folder already")
                           : quoted(target) + QStringLiteral(" cannot be checked in the folder (") +
                                 FileCalls::reasonOf(error) + QLatin1Char(')'));
        entries.push_back({zip_uint64_t(i), name, target, size});
    }
    // The same ratio test as above, applied to the whole archive by its summed sizes.
    if (total >= limits.ratioFrom && total / limits.ratio > totalCompressed)
        return refuse(
            QStringLiteral("it would unpack to more than %1 times its size").arg(limits.ratio));

    // The bytes actually unpacked are counted against what each entry declared, which the
    // limits were checked on: an archive that lies about its sizes is stopped there.
    Placed placed(writer);
    // One buffer is reused for every entry and every piece.
    std::vector<char> piece(kPiece);
    for (const Entry& e : entries) {
        const QString entry = QStringLiteral("its entry ") + quoted(e.name);
        const ZipRules::EntryFile file(zip_fopen_index(archive.get(), e.index, 0));
        if (!file) {
            // At this point no new file is open; only the finished ones are removed.
            placed.removeAll();
            return refuse(entry + QStringLiteral(" cannot be read (%1)")
                                      .arg(QString::fromUtf8(zip_strerror(archive.get()))));
        }
        // Each piece goes to the disk as it is unpacked: a file is never held whole.
        std::unique_ptr<FileWriter::NewFile> out = writer.beginNew(e.target);
        if (!out) {
            const QString reason = firstFailure(writer, QStringLiteral("it could not be made"));
            placed.removeAll();
            return refuse(quoted(e.target) + QStringLiteral(" could not be written (") + reason +
                          QLatin1Char(')'));
        }
        std::int64_t length = 0;
        for (;;) {
            const zip_int64_t read = zip_fread(file.get(), piece.data(), zip_uint64_t(kPiece));
            if (read < 0) {
                // The unfinished file is let go before the finished ones are removed.
                out.reset();
                placed.removeAll();
                return refuse(entry +
                              QStringLiteral(" cannot be read (%1)")
                                  .arg(failure.reason.isEmpty()
                                           ? QString::fromUtf8(zip_file_strerror(file.get()))
                                           : failure.reason));
            }
            if (read == 0)
                break;
            // Checked before writing, so no byte beyond the declared size reaches the disk.
            // Example: a size of 70000 with 65536 written leaves room for 4464. A second read of
            // 65536 is refused.
            if (read > e.size - length) {
                out.reset();
                placed.removeAll();
                return refuse(entry + QStringLiteral(" holds more data than it declares"));
            }
            // Each piece is written at the offset reached so far, so the pieces land one after
            // another.
            if (const int error = out->writeAt(piece.data(), read, length); error != 0) {
                out.reset();
                placed.removeAll();
                return refuse(quoted(e.target) + QStringLiteral(" could not be written (") +
                              FileCalls::reasonOf(error) + QLatin1Char(')'));
            }
            length += read;
        }
        // A short entry is refused as well, so every placed file has exactly its declared size.
        if (length != e.size) {
            out.reset();
            placed.removeAll();
            return refuse(entry + QStringLiteral(" holds less data than it declares"));
        }
        if (const QString reason = writer.finishNew(std::move(out)); !reason.isEmpty()) {
            placed.removeAll();
            return refuse(quoted(e.target) + QStringLiteral(" could not be written (") + reason +
                          QLatin1Char(')'));
        }
        // A name is added only once its file is finished. A file that failed to finish is not in
        // the list that removeAll works from.
        placed.add(e.target);
    }
    // One sync covers all files at the end. Its failures are taken before removeAll, whose own
    // failures are then dropped, so the message gives the sync's reason.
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

// First checks every member: a valid file name that is not a folder, unique, and a source that
// opens. Only then is the archive written through the writer's new file. Each member is deflated
// at level 9, marked as a Unix regular file with mode 0644, and keeps its modification time when
// its source has one.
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

    // Every member is looked at before anything is written, so that a missing one is told
    // first; each is read from the disk in pieces only while the archive is written.
    struct SourceFree {
        void operator()(zip_source_t* source) const { zip_source_free(source); }
    };
    // Each source is owned here until zip_file_add takes it, so an early return frees every source
    // not yet handed over.
    std::vector<std::unique_ptr<zip_source_t, SourceFree>> sources;
    std::set<QString> names;
    // The first call of a member's reading or of the archive's writing that failed.
    ZipSource::Failure failure;
    for (const Member& m : files) {
        bool folder = false;
        const QString problem = ZipRules::nameProblem(m.name, folder);
        if (!problem.isEmpty() || folder)
            return fail(quoted(m.name) + QLatin1Char(' ') +
                        (folder ? QStringLiteral("is the name of a folder") : problem));
        if (!names.insert(m.name).second)
            return fail(QStringLiteral("two files are named ") + quoted(m.name));
        QString unreadable;
        zip_source_t* source = ZipSource::open(m.path, calls, unreadable, &failure);
        if (!source)
            return fail(quoted(m.path) + QStringLiteral(" cannot be read (") + unreadable +
                        QLatin1Char(')'));
        sources.emplace_back(source);
    }

    // The archive goes straight into a new file of the folder under a temporary name, and
    // takes its name, without replacing anything, only once it is whole.
    FileWriter writer(target.absolutePath(), calls);
    std::unique_ptr<FileWriter::NewFile> file;
    zip_source_t* output = ZipSource::create(writer, target.fileName(), file, failure);
    if (!output)
        return fail(FileCalls::reasonOf(ENOMEM));
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_TRUNCATE starts an empty archive over the output source.
    ZipRules::Archive archive(zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // No archive took the output source, so it is freed here.
        zip_source_free(output);
        return fail(reason);
    }
    zip_error_fini(&error);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const QByteArray name = files[k].name.toUtf8();
        zip_stat_t member;
        const bool dated =
            zip_source_stat(sources[k].get(), &member) == 0 && (member.valid & ZIP_STAT_MTIME);
        const zip_int64_t index =
            zip_file_add(archive.get(), name.constData(), sources[k].get(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            return fail(QString::fromUtf8(zip_strerror(archive.get())));
        // The archive owns the source now.
        (void)sources[k].release();
        // Unix attributes go in the upper 16 bits: S_IFREG | 0644 shifted left by 16.
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | 0644) << 16) != 0 ||
            (dated && zip_file_set_mtime(archive.get(), zip_uint64_t(index), member.mtime, 0) != 0))
            return fail(QString::fromUtf8(zip_strerror(archive.get())));
    }
    // The data is written here. A failure recorded by a member's source names that member's path.
    // Otherwise libzip's own message is used.
    if (zip_close(archive.get()) != 0) {
        const QString reason =
            failure.reason.isEmpty() ? QString::fromUtf8(zip_strerror(archive.get()))
            : failure.path.isEmpty() ? failure.reason
                                     : quoted(failure.path) + QStringLiteral(" cannot be read (") +
                                           failure.reason + QLatin1Char(')');
        file.reset();
        return fail(reason);
    }
    (void)archive.release();
    if (!file)
        return fail(QStringLiteral("it would hold no files"));

    if (const QString reason = writer.finishNew(std::move(file)); !reason.isEmpty())
        return fail(reason);
    // The zip has just taken its name at this point, so a failed sync removes it again.
    if (!writer.syncWritten()) {
        const QString reason = firstFailure(writer, QString());
        writer.remove(target.fileName());
        return fail(QStringLiteral("it could not be synced to the disk (") + reason +
                    QLatin1Char(')'));
    }
    result.ok = true;
    // Files lists the member names in the order they were given.
    for (const Member& m : files)
        result.files << m.name;
    return result;
}
