// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipRules.h"

#include "files/FileWriter.h"

#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace ZipRules {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Only the zip's file name goes into the message, never its folder: for "/downloads/pq.zip" and
// the reason "it is encrypted", the user reads: The zip file "pq.zip" cannot be extracted: it is
// encrypted.
QString refusal(const QString& zipPath, const QString& reason) {
    return QStringLiteral("The zip file %1 cannot be extracted: %2.")
        .arg(quoted(QFileInfo(zipPath).fileName()), reason);
}

// The source is made first, so a missing, unreadable or non-regular path is refused before libzip
// sees it. Once zip_open_from_source succeeds, the archive owns the source; if it fails, the
// source is still ours and is freed here.
Archive open(const QString& path, FileCalls& calls, QString& reason, ZipSource::Failure* failure) {
    const auto unreadable = [](const QString& why) {
        return QStringLiteral("it cannot be read (%1)").arg(why);
    };
    zip_source_t* source = ZipSource::open(path, calls, reason, failure);
    if (!source) {
        reason = unreadable(reason);
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_CHECKCONS has libzip check the archive's directory against its entries while opening, so
    // an inconsistent archive is refused here and never part-way through extraction.
    Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // A failure recorded by our own file calls comes first, since it is in the system's words.
    // Then a duplicate name, then libzip's own text.
    if (!archive) {
        // libzip's index of names finds a name twice before anything of ours can look, and
        // would only say "File already exists".
        reason = failure && !failure->reason.isEmpty() ? unreadable(failure->reason)
                 : zip_error_code_zip(&error) == ZIP_ER_EXISTS
                     ? QStringLiteral("it holds two entries of the same name")
                     : unreadable(QString::fromUtf8(zip_error_strerror(&error)));
        zip_source_free(source);
    }
    // The error's text has already been copied into `reason`, so it can be released on both paths.
    zip_error_fini(&error);
    return archive;
}

// `name` is taken by value because backslashes are rewritten below. `folderEntry` is set before
// any check, so it is valid even when a problem is returned. Examples: "a/" is a folder entry;
// "a/b.gpx" lies in a folder; "C:x" is absolute; "./x" and "" have no usable name.
QString nameProblem(QString name, bool& folderEntry) {
    folderEntry = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()))
        return QStringLiteral("has an absolute path");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Skipping empty parts makes "a//b" and the trailing slash of "a/" add no components.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QStringLiteral(".."))
            return QStringLiteral("leads out of the folder (\"..\")");
    if (parts.isEmpty() || parts.contains(QStringLiteral(".")))
        return QStringLiteral("has no usable name");
    // Only files must sit at the top level; a nested folder entry such as "a/b/" passes and is
    // later passed over.
    if (!folderEntry && parts.size() > 1)
        return QStringLiteral("lies in a folder; only files at the top level are extracted");
    return {};
}

QString entryProblem(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat,
                     bool& folderEntry) {
    const QString name = QString::fromUtf8(stat.name);
    if (QString problem = nameProblem(name, folderEntry); !problem.isEmpty())
        return problem;
    // The next run in the folder would take such a file for a leftover of its own and remove
    // it; refused now, the user learns of it while the zip is still at hand.
    if (!folderEntry && FileWriter::isTemporaryName(name))
        return QStringLiteral("is named like the program's own temporary files, which it removes");
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The high 16 bits of the external attributes hold a Unix mode only when the entry was made on
    // Unix. For example, 0100644 << 16 gives S_IFREG. From any other system the type stays 0, and
    // only the name and encryption decide.
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    const mode_t type = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) & S_IFMT : 0;
    if (type == S_IFLNK)
        return QStringLiteral("is a symbolic link");
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
        return QStringLiteral("is no regular file or folder");
    // A folder's mode on a name without a trailing slash would be extracted as a plain file, so it
    // is refused.
    if (type == S_IFDIR && !folderEntry)
        return QStringLiteral("is a folder");
    if (stat.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("is encrypted");
    return {};
}

} // namespace ZipRules
