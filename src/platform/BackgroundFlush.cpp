// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundFlush.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

BackgroundFlush::BackgroundFlush(QString folderPath) : m_folderPath(std::move(folderPath)) {}

BackgroundFlush::~BackgroundFlush() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    if (m_folder >= 0)
        ::close(m_folder);
}

void BackgroundFlush::request() {
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        // Most writers never write enough to ask: the thread starts with the first request.
        // The flush is only a hint: without a thread (none left to the process, or no memory
        // for one) the final sync writes everything back alone.
        if (!m_thread.joinable() && !m_unavailable) {
            // The descriptor is opened here, where running out of memory for the folder's name
            // is caught: an exception on the thread would end the process.
            try {
                // A descriptor of its own: syncfs reports a writeback error once per
                // descriptor, and the writer's own sync of the folder must still learn of it.
                m_folder = ::open(QFile::encodeName(m_folderPath).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                m_thread = std::thread(&BackgroundFlush::loop, this);
            } catch (...) {
                m_unavailable = true;
            }
        }
    }
    m_wake.notify_one();
}

void BackgroundFlush::loop() {
    const int folder = m_folder;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            break;
        m_requested = false;
        lock.unlock();
        if (folder >= 0)
            ::syncfs(folder);
        lock.lock();
    }
}
