// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"

#include <QString>
#include <atomic>
#include <memory>

// Asks the file system that holds a folder to write what it holds back to the disk, in a
// thread of its own, so that the disk works while the run builds its next files and the sync
// at the end finds little left to do. On disks that only persist data when the system flushes
// them (many virtual and USB disks) that flush is most of a sync's time. Only a hint: the
// outcome is ignored, since every file and the folder are synced, and their errors learnt,
// through descriptors of their own.
class BackgroundFlush {
public:
    explicit BackgroundFlush(QString folderPath);
    // Waits for the flush asked for.
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Asks for a flush without waiting; requests made while one is under way make one more.
    void request();

private:
    QString m_folderPath;
    // No thread or no descriptor could be had: no more attempts, no flushes.
    bool m_unavailable = false;
    // The folder, opened for the flushes with the first request; -1 before.
    int m_folder = -1;
    // A flush is asked for and has not begun yet: further requests are covered by it.
    std::atomic<bool> m_asked{false};
    // Made with the first request; goes before the descriptor it uses.
    std::unique_ptr<WorkQueue> m_queue;
};
