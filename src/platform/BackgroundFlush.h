// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// Asks the file system that holds a folder to write what it holds back to the disk, in a
// thread of its own, so that the disk works while the run builds its next files and the sync
// at the end finds little left to do. On disks that only persist data when the system flushes
// them (many virtual and USB disks) that flush is most of a sync's time. Only a hint: the
// outcome is ignored, since every file and the folder are synced, and their errors learnt,
// through descriptors of their own.
class BackgroundFlush {
public:
    explicit BackgroundFlush(QString folderPath);
    // Waits for a flush under way; a flush only asked for is dropped.
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Asks for a flush without waiting; requests made while one is under way make one more.
    void request();

private:
    void loop();

    QString m_folderPath;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    // The thread could not be started: no more attempts, no flushes.
    bool m_unavailable = false;
    // The folder, opened for the thread before it starts; -1 when it could not be.
    int m_folder = -1;
    std::thread m_thread;
};
