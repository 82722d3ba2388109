// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

// One program per user and display: a start while the program runs hands its folders to the
// running one over a local socket and ends. A socket file left by a program that crashed is
// removed; a lock file next to it makes two starts at the same moment end with one program.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Primary,    // no program ran: this one listens and goes on
        HandedOver, // the running program took the folders: this start ends with 0
        Busy,       // the running program refused them for now: this start ends with 1
        NoAnswer,   // a program runs but did not answer: this start ends with 1
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user and display: in XDG_RUNTIME_DIR, else in the temporary folder.
    static QString serverName();

    // Hands `folders` (absolute paths; none: a new, empty window) to the running program, or
    // starts listening when there is none.
    Outcome claim(const QStringList& folders);

    // Opens the folders another start asks for (none: a new, empty window); false when the
    // program refuses them now. The answer goes back to that start.
    using Handler = std::function<bool(const QStringList& folders)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void acceptConnection();

    Handler m_handler;

    QLocalServer* m_server;
};
