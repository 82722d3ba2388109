// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/PocketQueryZip.h"

#include "files/FolderLock.h"
#include "zip/ZipRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Names tried before giving up; far more than a folder of downloads ever holds.
constexpr int kMaxCandidates = 10000;

using ZipRules::quoted;
using ZipRules::refusal;

QString candidateName(const QString& base, int n) {
    return n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
}

// What marks a query's additional waypoints beside its document: "1234567-wpts.gpx".
const QString kWaypointsTail = QStringLiteral("-wpts.gpx");

// A folder opens only with files named like it, so in "1234567 (2)" the zip's "1234567.gpx",
// "1234567.prc" and "1234567-wpts.gpx" are "1234567 (2).gpx", "1234567 (2).prc" and
// "1234567 (2)-wpts.gpx". Any other name stays as it is.
ZipArchive::NameMap namesFor(const QString& base, const QString& folderName) {
    return [base, folderName](const QString& name) {
        if (folderName == base || !name.startsWith(base))
            return name;
        const QString tail = name.mid(base.size());
        const bool extension =
            tail.startsWith(QLatin1Char('.')) && tail.indexOf(QLatin1Char('.'), 1) < 0;
        return extension || tail == kWaypointsTail ? folderName + tail : name;
    };
}

// The name of the query a zip holds: the stem of its one GPX document ("1234567" of
// "1234567.gpx"; its additional waypoints' file is none). Today's site names the zip after
// it, but a browser saves a second download as "1234567 (1).zip" and users rename zips. When
// the archive cannot be read, the zip's own name, so that the extraction says why; empty with
// `refusal` set when it holds no document or several.
QString queryNameIn(const QString& zipPath, const QString& zipBase, FileCalls& calls,
                    QString& refusal) {
    QString unreadable;
    const ZipRules::Archive archive = ZipRules::open(zipPath, calls, unreadable);
    if (!archive)
        return zipBase;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QStringList documents;
    bool files = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!entry)
            return zipBase;
        const QString name = QString::fromUtf8(entry);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        files = true;
        // An entry in a folder is refused by the extraction, which says so; its file name
        // counts here, so that it is that refusal the user reads.
        const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        const QString stem = file.chopped(std::min<qsizetype>(4, file.size()));
        // "..gpx" and "...gpx" would name no folder beside the zip but the zip's own or its
        // parent.
        if (file.endsWith(QLatin1String(".gpx")) && !file.endsWith(kWaypointsTail) &&
            !stem.isEmpty() && stem != QLatin1String(".") && stem != QLatin1String(".."))
            documents << file;
    }
    // A zip without files is refused by the extraction in its own words.
    if (!files)
        return zipBase;
    if (documents.size() == 1)
        return documents.front().chopped(4);
    if (documents.isEmpty()) {
        refusal = QStringLiteral("it holds no Pocket Query (no .gpx file)");
    } else {
        QStringList shown;
        for (const QString& d : documents.mid(0, 3))
            shown << quoted(d);
        refusal = QStringLiteral("it holds %1 Pocket Queries (%2%3), not one")
                      .arg(documents.size())
                      .arg(shown.join(QStringLiteral(", ")),
                           documents.size() > 3 ? QStringLiteral(", …") : QString());
    }
    return {};
}

// Whether `entry` of the archive is a plain file of the zip's top level whose bytes are those
// of `path`, a regular file (a link never counts). Only as many bytes as the file holds are
// unpacked, so that a bomb costs no more than reading the file.
bool sameFile(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const QString& path,
              FileCalls& calls) {
    struct stat existing;
    if (calls.statPath(path, false, existing) != 0 || !S_ISREG(existing.st_mode) ||
        !(stat.valid & ZIP_STAT_SIZE) || zip_uint64_t(existing.st_size) != stat.size)
        return false;
    const int fd = calls.openToRead(path);
    if (fd < 0)
        return false;
    const auto closeFile = qScopeGuard([&] { calls.close(fd); });
    const ZipRules::EntryFile entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return false;
    QByteArray packed(1 << 16, '\0');
    QByteArray held(packed.size(), '\0');
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), packed.data(), zip_uint64_t(packed.size()));
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (total + zip_uint64_t(read) > stat.size)
            return false;
        // The file's bytes at the same place, all of them.
        for (qint64 got = 0; got < read;) {
            const qint64 n =
                calls.readAt(fd, held.data() + got, read - got, qint64(total) + got, path);
            if (n <= 0)
                return false;
            got += n;
        }
        if (std::memcmp(held.constData(), packed.constData(), std::size_t(read)) != 0)
            return false;
        total += zip_uint64_t(read);
    }
    // Nothing more in the file than in the entry.
    char more = 0;
    return total == stat.size && calls.readAt(fd, &more, 1, qint64(total), path) == 0;
}

// Whether `folder` holds every file of the zip with its bytes; what else it holds (parts of
// a run, a log) does not matter. An archive that ZipArchive would refuse never matches: its
// entries are not looked up at all.
bool holdsTheFiles(const QString& zipPath, const QString& folder,
                   const ZipArchive::NameMap& nameInFolder, FileCalls& calls) {
    QString unreadable;
    const ZipRules::Archive archive = ZipRules::open(zipPath, calls, unreadable);
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    int files = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME))
            return false;
        bool folderEntry = false;
        if (!ZipRules::entryProblem(archive.get(), zip_uint64_t(i), stat, folderEntry).isEmpty())
            return false;
        if (folderEntry)
            continue;
        const QString name = QString::fromUtf8(stat.name);
        if (!sameFile(archive.get(), zip_uint64_t(i), stat,
                      folder + QLatin1Char('/') + nameInFolder(name), calls))
            return false;
        ++files;
    }
    return files > 0;
}

// The path of `name` in `parent`. Not QDir::absoluteFilePath: a name that a zip's document
// gives may begin with ':', which Qt takes for a path of its own resources.
QString inFolder(const QDir& parent, const QString& name) {
    return parent.absolutePath() + QLatin1Char('/') + name;
}

// Removes the regular files in the folder `name` of `parentFd`'s folder `parent`, then the
// folder; one that holds anything else stays.
void removeFolderOfFiles(const QDir& parent, int parentFd, const QString& name, FileCalls& calls) {
    const QString path = inFolder(parent, name);
    const int folderFd = calls.openFolder(path);
    if (folderFd >= 0) {
        for (const QString& file : calls.listFiles(path))
            calls.unlink(folderFd, file);
        calls.close(folderFd);
    }
    calls.removeFolder(parentFd, name);
}

// The hidden folders of extractions that a kill or a power cut ended: named as only this
// program names them (a zip's entries land inside a folder, never beside the zip), and not
// held by an extraction going on now, which holds the lock on its folder throughout.
// Whether `name` is one that the opening gives a folder of ours: ".morvane-zip-" and eight
// lower-case hexadecimal digits. Told without a regular expression: the first match on a
// thread registers a destructor with the C library, which ends the program when memory has
// run out then.
bool isOurs(const QString& name) {
    static const QString prefix = QStringLiteral(".morvane-zip-");
    if (name.size() != prefix.size() + 8 || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!((name[i] >= u'0' && name[i] <= u'9') || (name[i] >= u'a' && name[i] <= u'f')))
            return false;
    return true;
}

void removeAbandonedExtractions(const QDir& parent, int parentFd, FileCalls& calls) {
    // Listed without a name filter, which Qt matches by regular expression (see isOurs).
    const QStringList names =
        parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isOurs(name))
            continue;
        const FolderLock lock(inFolder(parent, name), calls);
        if (!lock.heldByAnother())
            removeFolderOfFiles(parent, parentFd, name, calls);
    }
}

} // namespace

bool PocketQueryZip::isZip(const QString& path, FileCalls& calls) {
    struct stat status;
    if (QFileInfo(path).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0 ||
        calls.statPath(path, true, status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int fd = calls.openToRead(path);
    if (fd < 0)
        return false;
    // A local file header, or the end record that is all an archive without files holds.
    char start[4] = {};
    const bool read = calls.readAt(fd, start, 4, 0, path) == 4;
    calls.close(fd);
    return read &&
           (std::memcmp(start, "PK\x03\x04", 4) == 0 || std::memcmp(start, "PK\x05\x06", 4) == 0);
}

PocketQueryZip::Result PocketQueryZip::open(const QString& zipPath, FileCalls& calls,
                                            const ZipLimits& limits,
                                            const std::function<bool()>& stopRequested) {
    // Made while there is memory to make it: wherever memory runs out, the refusal names the
    // zip. Only the extraction leaves a folder of ours, and it removes that itself.
    const QString ranOut = outOfMemoryText(zipPath);
    try {
        return openZip(zipPath, calls, limits, stopRequested);
    } catch (const std::bad_alloc&) {
        Result result;
        result.message = ranOut;
        return result;
    }
}

QString PocketQueryZip::outOfMemoryText(const QString& zipPath) {
    return refusal(zipPath, QStringLiteral("the memory ran out"));
}

PocketQueryZip::Result PocketQueryZip::openZip(const QString& zipPath, FileCalls& calls,
                                               const ZipLimits& limits,
                                               const std::function<bool()>& stopRequested) {
    Result result;
    const QFileInfo zip(zipPath);
    QString notOne;
    const QString base = queryNameIn(zipPath, zip.completeBaseName(), calls, notOne);
    if (!notOne.isEmpty()) {
        result.message = refusal(zipPath, notOne);
        return result;
    }
    if (base.isEmpty()) {
        result.message = refusal(zipPath, QStringLiteral("its name leaves none for a folder"));
        return result;
    }
    const QDir parent = zip.absoluteDir();
    const int parentFd = calls.openFolder(parent.absolutePath());
    if (parentFd < 0) {
        result.message = refusal(
            zipPath,
            QStringLiteral("its folder cannot be opened (%1)").arg(FileCalls::reasonOf(-parentFd)));
        return result;
    }
    const auto closeParent = qScopeGuard([&] { calls.close(parentFd); });
    removeAbandonedExtractions(parent, parentFd, calls);
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const QString folderName = candidateName(base, n);
        const ZipArchive::NameMap names = namesFor(base, folderName);
        const QString folder = inFolder(parent, folderName);
        const QFileInfo candidate(folder);
        struct stat status;
        if (calls.statPath(folder, false, status) == 0 && S_ISDIR(status.st_mode) &&
            holdsTheFiles(zipPath, folder, names, calls)) {
            result.folder = QDir::cleanPath(folder);
            return result;
        }
        if (calls.exists(folder))
            continue;
        // The files go into a hidden folder of our own first: an extraction that fails, is
        // abandoned or is cut short by a crash never leaves a folder under the name the user
        // looks for with only some of the files in it.
        QString temporary;
        for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
            const QString name =
                QStringLiteral(".morvane-zip-%1")
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            const int error = calls.makeFolder(parentFd, name);
            if (error == 0)
                temporary = name;
            else if (error != EEXIST) {
                result.message = refusal(
                    zipPath, QStringLiteral("the folder %1 cannot be made (%2)")
                                 .arg(quoted(candidate.fileName()), FileCalls::reasonOf(error)));
                return result;
            }
        }
        // Held until the folder has its name or is gone, so that another start's cleanup of
        // abandoned extractions leaves it alone.
        const FolderLock held(inFolder(parent, temporary), calls);
        // Everything in it is ours: the folder was made empty a moment ago under a name no
        // one else uses.
        const auto removeTemporary = [&] {
            removeFolderOfFiles(parent, parentFd, temporary, calls);
        };
        ZipArchive::Result extracted;
        try {
            extracted =
                ZipArchive::extract(zipPath, inFolder(parent, temporary), calls, limits, names);
        } catch (const std::bad_alloc&) {
            removeTemporary();
            result.message = outOfMemoryText(zipPath);
            return result;
        }
        // An archive of no files would open as an empty folder, which helps nobody.
        if (!extracted.ok || extracted.files.isEmpty()) {
            removeTemporary();
            result.message = extracted.ok ? refusal(zipPath, QStringLiteral("it holds no files"))
                                          : extracted.message;
            return result;
        }
        if (stopRequested && stopRequested()) {
            removeTemporary();
            return result;
        }
        // Whole, under its name, never over anything that took the name meanwhile.
        const int renamed = calls.renameNoReplace(parentFd, temporary, folderName);
        if (renamed == EEXIST || renamed == ENOTEMPTY) {
            removeTemporary();
            continue;
        }
        if (renamed != 0) {
            removeTemporary();
            result.message = refusal(
                zipPath, QStringLiteral("the folder %1 cannot be made (%2)")
                             .arg(quoted(candidate.fileName()), FileCalls::reasonOf(renamed)));
            return result;
        }
        // The files are on the disk already; this puts the folder's name there too. Should it
        // fail, the folder is still whole and opens, and nothing of the user's depends on it.
        calls.sync(parentFd, parent.absolutePath());
        result.folder = QDir::cleanPath(folder);
        result.extracted = true;
        return result;
    }
    result.message = refusal(zipPath, QStringLiteral("every folder name for it is taken"));
    return result;
}
