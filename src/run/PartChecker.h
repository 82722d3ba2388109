// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"
#include "files/FileCalls.h"
#include "files/FileIdentity.h"
#include "gpx/PartReadBack.h"

#include <QByteArray>
#include <QString>
#include <future>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Reads the parts of a run back while the run goes on: on a thread of its own, each part as
// soon as it is in place, so that the check costs a run that deletes its source little more
// than the wait for its last part. Where no thread can be started, finish() checks them all.
class PartChecker {
public:
    // What the check of one part found.
    struct Verdict {
        // Empty when the part holds what was written; else why not (see PartReadBack::check).
        QString fault;
        // The file that was read, so that a later change under the part's name shows.
        FileIdentity seen;
    };

    PartChecker(const QString& folderPath, FileCalls& calls);
    // Waits for the checks asked for.
    ~PartChecker();
    PartChecker(const PartChecker&) = delete;
    PartChecker& operator=(const PartChecker&) = delete;

    // Queues a part that is in place under its name.
    void add(const PartReadBack::Written& part);

    // Waits until every part added has been checked; the verdicts by part name. Throws
    // std::bad_alloc when memory ran out in a check.
    std::map<QString, Verdict> finish();

private:
    // Checks one part through its own descriptor of the folder.
    Verdict check(const PartReadBack::Written& part);

    QString m_folderPath;
    FileCalls& m_calls;
    // Used by the checks alone, one after another.
    int m_folder = -1;
    // The bytes of the part being checked; kept from part to part, so that its memory is
    // not fresh (zeroed by the system) for every part.
    QByteArray m_bytes;
    // The checks asked for, in order, by part name.
    std::vector<std::pair<QString, std::future<Verdict>>> m_checks;
    // Goes first, so that no check is under way once the rest goes.
    std::unique_ptr<WorkQueue> m_queue = std::make_unique<WorkQueue>(1);
};
