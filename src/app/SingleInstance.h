// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One program per user and display: a start while the program runs hands its folders to the
// running one over a local socket and ends. The socket lives in a folder no other user may
// enter, and each side checks that the other runs as the same user, as the folders a start
// names are nobody else's business. A socket file left by a program that crashed is removed;
// a lock file next to it makes two starts at the same moment end with one program.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Primary,    // no program ran: this one listens and goes on
        HandedOver, // the running program took the folders: this start ends with 0
        Busy,       // the running program refused them for now: this start ends with 1
        NoAnswer,   // a program runs but did not answer: this start ends with 1
    };

    // What the running program puts up with from a start before it drops the connection.
    struct Limits {
        // Far more than the folders of any command line; the request is held in memory whole.
        qint64 requestBytes = 1 << 20;
        // Counted from the connection: a start that stays silent or stops half-way must not
        // keep its connection, and the memory it took, for good.
        int requestMs = 3000;
    };

    explicit SingleInstance(QObject* parent = nullptr);
    // Tests shorten the limits; the installed program always uses the defaults.
    explicit SingleInstance(const Limits& limits, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user and display: in XDG_RUNTIME_DIR, else in a folder of this user
    // in the temporary folder. Empty when that folder is not private, with the folder and why
    // in `refusal`.
    static QString serverName(QString* refusal = nullptr);

    // Hands `folders` (absolute paths; none: a new, empty window) to the running program, or
    // starts listening when there is none. Without a private folder for the socket, this
    // start goes on alone, without hand-over, and says so on stderr.
    Outcome claim(const QStringList& folders);

    // Opens the folders another start asks for (none: a new, empty window); false when the
    // program refuses them now. The answer goes back to that start.
    using Handler = std::function<bool(const QStringList& folders)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void acceptConnection();
    void serve(QLocalSocket* socket);

    Handler m_handler;
    Limits m_limits;

    QLocalServer* m_server;
};
