// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {

// The first word of every request, so that a stranger on the socket is not obeyed.
constexpr quint32 kRequest = 0x4d4f5256; // "MORV"
// The answer to a request that was taken.
constexpr char kTaken = 'T';
// The answer to a request that the program refuses now (it is in the middle of a run).
constexpr char kBusy = 'B';
// How long a start waits for the lock, the connection and the answer.
constexpr int kLockMs = 10000;
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 10000;

enum class HandOver { NoProgram, Taken, Busy, NoAnswer };

HandOver handOver(const QString& name, const QStringList& folders) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return HandOver::NoProgram;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << kRequest << folders;
    socket.write(request);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return HandOver::NoAnswer;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return HandOver::NoAnswer;
    }
    char answer = 0;
    socket.getChar(&answer);
    if (answer == kBusy)
        return HandOver::Busy;
    return answer == kTaken ? HandOver::Taken : HandOver::NoAnswer;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("none");
    // A display name such as ":0" or "host:10.0" becomes part of a file name.
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QDir(folder).filePath(
        QStringLiteral("morvane-assistant-%1-%2").arg(uint(::getuid())).arg(display));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& folders) {
    const QString name = serverName();
    // Whoever holds the lock decides alone whether a program runs, so two starts at the same
    // moment cannot both remove the socket and listen. A lock left by a dead process is
    // taken over.
    QLockFile lock(name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(kLockMs);

    switch (handOver(name, folders)) {
    case HandOver::Taken:
        return Outcome::HandedOver;
    case HandOver::Busy:
        return Outcome::Busy;
    case HandOver::NoAnswer:
        return Outcome::NoAnswer;
    case HandOver::NoProgram:
        break;
    }
    // Nobody answers on the socket: a file left there by a program that crashed goes.
    if (locked)
        QLocalServer::removeServer(name);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        qWarning("Morvane Assistant: no hand-over from later starts (%s)",
                 qPrintable(m_server->errorString()));
    return Outcome::Primary;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 word = 0;
            QStringList folders;
            in >> word >> folders;
            if (!in.commitTransaction())
                return; // the rest of the request is still on its way
            if (word != kRequest) {
                socket->abort();
                return;
            }
            const bool taken = !m_handler || m_handler(folders);
            socket->putChar(taken ? kTaken : kBusy);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
