// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A folder for files that are this user's alone, such as the hand-over socket: whoever can
// enter it could take the place of the running program or read what later starts send it.
struct RuntimeFolder {
    QString path;
    // Empty when the folder can be used; else why not, for a warning.
    QString refusal;

    // XDG_RUNTIME_DIR when it is an absolute path to a folder of this user that no one else
    // may enter; otherwise "morvane-assistant-UID" in the temporary folder, made when it is
    // missing, and refused unless it is a real folder of this user with mode 0700.
    static RuntimeFolder find();

    // Empty when `path` itself (not what a symbolic link there points to) is a folder of this
    // user that no one else may enter, with exactly mode 0700 if `exactly0700`; else why not.
    static QString whyNotPrivate(const QString& path, bool exactly0700);
};
