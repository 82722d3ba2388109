// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

// The system calls with which files are written into a folder, one virtual function each,
// and the checks and listings a run makes there before it changes a name. The base class
// makes them for real; a test derives from it to record their order or to make one of them
// fail, and calls the base for the rest. Every call names the file it concerns (a name inside
// the folder, or for the checks and listings the path the run knows it by) so that a record
// reads as what happened. Calls that can fail return 0 or the system's error number (errno);
// those that open return a descriptor, or minus the error number.
class FileCalls {
public:
    virtual ~FileCalls() = default;

    // The calls as the system makes them.
    static FileCalls& system();

    // Opens a folder for the calls below; follows a link to it (the user chose it so).
    virtual int openFolder(const QString& path);
    // A new empty file in the folder that has no name yet (O_TMPFILE), open to read too, so
    // that its bytes can be copied where it cannot be given a name; EOPNOTSUPP and similar
    // where the file system has no such files. Locked (flock) while it is open.
    virtual int createAnonymous(int folder);
    // A new empty file under `name`, which must not exist yet; never follows a link. Locked
    // (flock) while it is open.
    virtual int createNamed(int folder, const QString& name);
    // Opens the existing file `name` to read, never following a link nor waiting on a fifo.
    virtual int openExisting(int folder, const QString& name);
    // Whether the open file is a regular file, not a fifo, device or socket.
    virtual bool isRegularFile(int fd, const QString& name);
    // Takes a written file's lock without waiting; EWOULDBLOCK while another run holds it.
    virtual int tryLock(int fd, const QString& name);
    // Writes all of `data` to the file.
    virtual int write(int fd, const QByteArray& data, const QString& name);
    // Writes all `size` bytes of `data` at `offset` of the file (pwrite).
    virtual int writeAt(int fd, const char* data, qint64 size, qint64 offset, const QString& name);
    // Gives a file made by createAnonymous the name `name`; EEXIST when the name is taken.
    virtual int link(int fd, int folder, const QString& name);
    // Renames `from` to `to`, replacing a file (never a folder) named `to`.
    virtual int rename(int folder, const QString& from, const QString& to);
    // Renames `from` to `to`; EEXIST when anything is named `to` already.
    virtual int renameNoReplace(int folder, const QString& from, const QString& to);
    // Renames `fromPath` to `toPath`, the same file's name in another case; 0 or the error.
    virtual int renameChangingCase(const QString& fromPath, const QString& toPath);
    // Starts writing the file's data back to the disk without waiting for it: only a hint,
    // whose outcome the file's sync learns.
    virtual void startWriteback(int fd, const QString& name);
    // Waits until the file's data and size are on the disk (fdatasync) and says whether that
    // failed. Its name is durable only after the next syncFolder.
    virtual int sync(int fd, const QString& name);
    // Waits until the folder's names are on the disk (fsync of the folder).
    virtual int syncFolder(int folder);
    // Removes the name `name` from the folder.
    virtual int unlink(int folder, const QString& name);
    // Makes the folder `name` in the folder; EEXIST when anything has that name.
    virtual int makeFolder(int folder, const QString& name);
    // Removes the empty folder `name` from the folder.
    virtual int removeFolder(int folder, const QString& name);
    // Reads the open file `name` from its start to its end into `data`, reusing its memory;
    // 0 or the error.
    virtual int readAll(int fd, QByteArray& data, const QString& name);
    // The status of `name` in the folder, never following a link (fstatat); 0 or the error.
    virtual int statAt(int folder, const QString& name, struct stat& status);
    // Closes a descriptor.
    virtual void close(int fd);

    // Opens the file at `path` to read, following a link (the user may keep a query's files
    // so) and never waiting on a fifo; a descriptor, or minus the error number.
    virtual int openToRead(const QString& path);
    // Reads up to `size` bytes at `offset` of the open file `name`; the bytes read (0 at its
    // end), or minus the error number.
    virtual qint64 readAt(int fd, char* into, qint64 size, qint64 offset, const QString& name);
    // The status of the open file `name` (fstat); 0 or the error.
    virtual int statOpen(int fd, const QString& name, struct stat& status);
    // The status of what is at `path`, following a link or not (stat, lstat); 0 or the error.
    virtual int statPath(const QString& path, bool followLink, struct stat& status);
    // Whether the user's trash can take a file now.
    virtual bool trashUsable();
    // Moves the file at `path` to the user's trash; false when it could not.
    virtual bool moveToTrash(const QString& path);

    // Whether `name` in the folder is a symbolic link (a dangling one too).
    virtual bool isLink(int folder, const QString& name);
    // Whether anything, a file, folder or link (even a dangling one), is at `path` now.
    virtual bool exists(const QString& path);
    // Whether two paths name one and the same file (as on a file system that ignores case).
    virtual bool sameFile(const QString& a, const QString& b);
    // The names of the files in the folder, hidden and special ones too, no folders or links.
    virtual QStringList listFiles(const QString& folderPath);

    // The system's text for an error number, such as "Permission denied".
    static QString reasonOf(int error);
};
