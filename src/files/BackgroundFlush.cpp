// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BackgroundFlush.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

BackgroundFlush::BackgroundFlush(QString folderPath) : m_folderPath(std::move(folderPath)) {}

BackgroundFlush::~BackgroundFlush() {
    m_queue.reset();
    if (m_folder >= 0)
        ::close(m_folder);
}

void BackgroundFlush::request() {
    if (m_unavailable || m_asked.exchange(true))
        return;
    // Most writers never write enough to ask: the thread starts with the first request. The
    // flush is only a hint: without a thread (none left to the process, or no memory for
    // one) the final sync writes everything back alone.
    try {
        if (!m_queue) {
            // A descriptor of its own: syncfs reports a writeback error once per descriptor,
            // and the writer's own sync of the folder must still learn of it.
            m_folder = ::open(QFile::encodeName(m_folderPath).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            m_queue = std::make_unique<WorkQueue>(1);
        }
        const int folder = m_folder;
        m_queue->submit([this, folder] {
            m_asked = false;
            if (folder >= 0)
                ::syncfs(folder);
        });
        if (!m_queue->hasThreads())
            m_unavailable = true;
    } catch (...) {
        m_unavailable = true;
    }
}
