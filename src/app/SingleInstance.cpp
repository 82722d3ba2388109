// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "app/RuntimeFolder.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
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
// Pinned, so that a program built with another Qt still understands a start's request.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// The user of the process at the other end of a connected local socket, as it was when that
// process connected or started to listen; none when the system does not say.
std::optional<uid_t> peerUid(qintptr descriptor) {
    const int fd = int(descriptor);
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return std::nullopt;
    return uid;
#endif
}

// One request as its bytes arrive: the word, the number of folders, then each folder as its
// length in bytes and its UTF-16 text, the way QDataStream writes them. Only the lengths are
// looked at on the way, each once, so that a long request costs time in proportion to its
// length; the folders are decoded once, when all is there.
class RequestReader {
public:
    enum class State { Incomplete, Complete, Malformed, TooLong };

    explicit RequestReader(qint64 limit) : m_limit(limit) {}

    State read(QIODevice* device) {
        // One byte more than the limit is enough to know the request is too long.
        const qint64 room = m_limit + 1 - m_bytes.size();
        m_bytes += device->read(std::min(device->bytesAvailable(), room));
        if (m_bytes.size() > m_limit)
            return State::TooLong;
        return scan();
    }

    QStringList folders() const {
        QDataStream in(m_bytes);
        in.setVersion(kStreamVersion);
        quint32 word = 0;
        QStringList folders;
        in >> word >> folders;
        return folders;
    }

private:
    quint32 wordAt(qsizetype at) const { return qFromBigEndian<quint32>(m_bytes.constData() + at); }

    State scan() {
        constexpr qsizetype kWord = sizeof(quint32);
        if (m_next == 0) {
            if (m_bytes.size() < 2 * kWord)
                return State::Incomplete;
            if (wordAt(0) != kRequest)
                return State::Malformed;
            m_foldersLeft = wordAt(kWord);
            m_next = 2 * kWord;
            // Each folder takes its length at least.
            if (m_next + qint64(m_foldersLeft) * kWord > m_limit)
                return State::TooLong;
        }
        while (m_foldersLeft > 0 && m_bytes.size() - m_next >= kWord) {
            quint32 length = wordAt(m_next);
            // All ones stands for a null string, with no text.
            if (length == 0xffffffff)
                length = 0;
            // An odd length is no UTF-16.
            if (length % 2 != 0)
                return State::Malformed;
            if (m_next + kWord + qint64(length) > m_limit)
                return State::TooLong;
            m_next += kWord + length;
            --m_foldersLeft;
        }
        if (m_foldersLeft > 0 || m_bytes.size() < m_next)
            return State::Incomplete;
        // A start sends its request and waits for the answer: anything after it is not ours.
        return m_bytes.size() == m_next ? State::Complete : State::Malformed;
    }

    const qint64 m_limit;
    QByteArray m_bytes;
    // Where the next folder's length is, once the word and the number of folders are read.
    qsizetype m_next = 0;
    quint32 m_foldersLeft = 0;
};

enum class HandOver { NoProgram, Taken, Busy, NoAnswer };

HandOver handOver(const QString& name, const QStringList& folders) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return HandOver::NoProgram;
    // Whoever listens there gets the folders: it must be this user's own program.
    const std::optional<uid_t> peer = peerUid(socket.socketDescriptor());
    if (peer != ::getuid()) {
        const QString who = peer ? QStringLiteral("user %1").arg(uint(*peer))
                                 : QStringLiteral("a user that cannot be told");
        qWarning("morvane-assistant: %s is held by %s, not by this user: it is not handed "
                 "anything",
                 qPrintable(name), qPrintable(who));
        socket.abort();
        return HandOver::NoProgram;
    }
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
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

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(Limits{}, parent) {}

SingleInstance::SingleInstance(const Limits& limits, QObject* parent)
    : QObject(parent), m_limits(limits), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(QString* refusal) {
    const RuntimeFolder folder = RuntimeFolder::find();
    if (!folder.refusal.isEmpty()) {
        if (refusal)
            *refusal = folder.path + QLatin1Char(' ') + folder.refusal;
        return {};
    }
    if (refusal)
        refusal->clear();
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("none");
    // A display name such as ":0" or "host:10.0" becomes part of a file name.
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QDir(folder.path)
        .filePath(QStringLiteral("morvane-assistant-%1-%2").arg(uint(::getuid())).arg(display));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& folders) {
    QString refusal;
    const QString name = serverName(&refusal);
    if (name.isEmpty()) {
        qWarning("morvane-assistant: no hand-over between starts: %s", qPrintable(refusal));
        return Outcome::Primary;
    }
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
        if (peerUid(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, drop);
    deadline->start(m_limits.requestMs);

    auto reader = std::make_shared<RequestReader>(m_limits.requestBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline, reader, drop] {
        switch (reader->read(socket)) {
        case RequestReader::State::Incomplete:
            return;
        case RequestReader::State::Malformed:
        case RequestReader::State::TooLong:
            drop();
            return;
        case RequestReader::State::Complete:
            break;
        }
        deadline->stop();
        socket->disconnect(this);
        // The handler opens windows; the socket may be gone by the time it returns.
        const QPointer<QLocalSocket> guard(socket);
        const bool taken = !m_handler || m_handler(reader->folders());
        if (!guard)
            return;
        socket->putChar(taken ? kTaken : kBusy);
        socket->flush();
        socket->disconnectFromServer();
    });
}
