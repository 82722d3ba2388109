// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"
#include "files/FileCalls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

// Every file the program writes into a folder goes through here. A file is written to a
// temporary file in the folder (one without a name where the file system allows it) and
// put under its name only when all of it was written, so a failure or a crash never leaves
// a truncated file under the target's name. Files are not synced as they are written, which
// would make the run wait for the disk between them: each file's writeback starts when it is
// written, and syncWritten() then waits for the data of all of them and the folder's names.
// Where many files are written, the oldest are synced on a thread of the writer's own while
// the next are written, and a sync that failed there is told with the next batch handed to
// it. Only the files written are synced, never the rest of the file system.
class FileWriter {
public:
    // A file that did not reach the disk, and why, in the system's words.
    struct NotWritten {
        // The file's name in the folder; empty for the folder itself.
        QString name;
        QString reason;
    };

    explicit FileWriter(const QString& folderPath, FileCalls& calls = FileCalls::system());
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Whether `name` has the shape of a temporary file this program writes where the file
    // system has no files without a name: ".morvane-" + ten letters or digits + ".tmp".
    static bool isTemporaryName(const QString& name);
    // Whether `name` is one this program gave: of that shape, its last four letters or digits
    // a check of the six before them, which a name someone chose hardly ever passes.
    static bool isOwnTemporaryName(const QString& name);
    // The temporary name this program gives with the random part `random` (six lowercase
    // letters or digits).
    static QString temporaryNameFrom(const QString& random);

    // Removes the temporary files of ours that an interrupted run left in the folder (files
    // only, under names this program gave, never anything else, nor those another run is
    // writing); returns their names.
    QStringList removeLeftovers();

    // Writes `data` as the file `name`, replacing a file of that name but never a folder or
    // a symbolic link. False when the file could not be put in place; takeFailures() then
    // says why. The data is not durable before syncWritten().
    bool write(const QString& name, const QByteArray& data);

    // A file written from its start to its end in pieces, so that a file too large to hold is
    // never held: put in place under its name by finishAppending(), as write() puts a file,
    // only once all of it was written. Its temporary file is gone again when it goes
    // unfinished or a piece could not be written.
    class Appending {
    public:
        ~Appending();
        Appending(const Appending&) = delete;
        Appending& operator=(const Appending&) = delete;

    private:
        friend class FileWriter;
        Appending(int fd, QString temporary, QString name);
        // Closes the file and removes its temporary name, if it has one.
        void discard();

        // -1 once the file is in place or discarded.
        int m_fd;
        // Empty for a file without a name.
        QString m_temporary;
        QString m_name;
        FileCalls* m_calls = nullptr;
        int m_folder = -1;
    };

    // Begins the file `name`, replacing a file of that name when it is finished, but never a
    // folder or a symbolic link. Null when it cannot be written; takeFailures() then says why.
    std::unique_ptr<Appending> beginAppending(const QString& name);
    // Appends `data` to the file; false when that failed, and then the file is discarded and
    // takeFailures() says why.
    bool append(Appending& file, const QByteArray& data);
    // Puts the file in place under its name, its data to be synced with the other files
    // written; false when that failed, and takeFailures() says why (the file is gone then).
    bool finishAppending(std::unique_ptr<Appending> file);

    // A new file written in pieces, at any offset, under a temporary name of ours in the
    // folder, so that a file too large to hold is never held; finishNew() gives it its name.
    // Removed again when it goes unfinished.
    class NewFile {
    public:
        ~NewFile();
        NewFile(const NewFile&) = delete;
        NewFile& operator=(const NewFile&) = delete;

        // Writes the `size` bytes of `data` at `offset` of the file; 0 or the error.
        int writeAt(const char* data, qint64 size, qint64 offset);

    private:
        friend class FileWriter;
        NewFile(FileWriter& writer, int fd, QString temporary, QString name);

        FileWriter& m_writer;
        // Closed and handed to the writer once the file is in place; -1 then.
        int m_fd;
        QString m_temporary;
        QString m_name;
    };

    // Begins the new file `name`; null when no temporary file could be made there, and
    // takeFailures() then says why.
    std::unique_ptr<NewFile> beginNew(const QString& name);

    // Gives `file` its name without replacing anything there, its data to be synced with the
    // other files written; empty, or why it could not (the file is gone again then).
    QString finishNew(std::unique_ptr<NewFile> file);

    // Waits until the data of every file written since the last call and then the folder's
    // names are on the disk. A file whose data could not be synced counts as not written
    // and is removed again. A failed sync of the folder is the folder's failure (a NotWritten
    // with an empty name): the files stay under their names, only not known to be durable.
    // False when anything could not be synced; takeFailures() says what.
    bool syncWritten();

    // The files (and the folder) that could not be written or synced since the last call,
    // in the order in which this was found.
    std::vector<NotWritten> takeFailures();

    // Removes the file `name`; the system's reason when that failed, otherwise empty.
    QString remove(const QString& name);

    // Renames `from` to `to`, never replacing anything; the system's reason when that
    // failed, otherwise empty.
    QString rename(const QString& from, const QString& to);

    // The status of `name` in the folder, never following a link; 0 or the error.
    int statOf(const QString& name, struct stat& status);

    // Tells that a name in the folder was changed by other means, so that the next
    // syncWritten() syncs the folder.
    void noteChange() { m_folderChanged = true; }

    // The calls this writer makes, through which the other file actions on its folder go too.
    FileCalls& calls() const { return m_calls; }

    // Writes a whole file and syncs it and its folder at once; false when any step failed.
    static bool writeWhole(const QString& path, const QByteArray& data,
                           FileCalls& calls = FileCalls::system());

private:
    // A file put in place whose data is not known to be on the disk yet.
    struct Pending {
        int fd;
        QString name;
    };

    // A new name of the kind isTemporaryName() knows, its random part drawn afresh.
    static QString newTemporaryName();
    bool openFolder();
    void fail(const QString& name, int error);
    void fail(const QString& name, const QString& reason);
    // A new temporary file: its descriptor, or minus the error; `tempName` is set when it
    // has a name.
    int createTemporary(QString& tempName);
    // Puts a written temporary file under `name`; 0 or the error. `tempName` is set when
    // the file has a temporary name that must be removed should this fail.
    int putInPlace(int fd, QString& tempName, const QString& name);
    // Copies the file without a name `fd` into a new named temporary file, for a system on
    // which it cannot be given a name: that file's descriptor (`tempName` set), or minus the
    // error.
    int copyToNamed(int fd, QString& tempName, const QString& name);
    // A file synced on the writer's thread whose sync failed, and why.
    struct NotSynced {
        QString name;
        int error;
    };

    // Hands the pending files to the writer's thread to be synced, once the batch before
    // them is done.
    void syncInBackground();
    // Waits for the batch being synced on the writer's thread, if any, and removes and
    // reports the files whose sync failed (syncWritten() is then false).
    void collectSynced();
    // Syncs the data of the oldest pending file; false when that failed.
    bool syncOldest();
    // Syncs the data of every pending file; false when any failed.
    bool syncPending();
    // Counts the file put in place with `fd` as written, its data to be synced.
    void addPending(int fd, const QString& name);

    QString m_folderPath;
    FileCalls& m_calls;
    int m_folder = -1;
    int m_folderError = 0;
    bool m_anonymousFiles = true;
    std::deque<Pending> m_pending;
    // The batch of files being synced on the writer's thread (which m_syncer starts with the
    // first), its failures to come.
    std::optional<std::future<std::vector<NotSynced>>> m_syncing;
    std::unique_ptr<WorkQueue> m_syncer;
    // A sync on the writer's thread failed since the last syncWritten().
    bool m_unsynced = false;
    // Whether names changed since the folder was last synced.
    bool m_folderChanged = false;
    std::vector<NotWritten> m_failures;
};
