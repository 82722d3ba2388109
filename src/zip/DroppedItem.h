// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QString>
#include <QUrl>

// What an item dropped on a settings window opens: a folder, a Pocket Query zip, or, for a
// query's own document NAME.gpx in its folder NAME, that folder. Anything else is answered
// with words that say what can be dropped, so that no drop goes without an answer.
struct DroppedItem {
    // The folder or zip to open; empty when the item opens nothing.
    QString path;
    // Why not, for the user; empty when there is something to open.
    QString refusal;

    // What the item at `url` opens.
    static DroppedItem of(const QUrl& url, FileCalls& calls = FileCalls::system());
};
