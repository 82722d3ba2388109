// SPDX-License-Identifier: GPL-3.0-or-later
// The socket by which a later start hands its folders to the running program: it lives only
// in a folder no other user may enter, neither side talks to another user's process, and a
// start that sends too much, too little, too slowly or nonsense is dropped without keeping the
// running program from serving the next one.

#include "app/RuntimeFolder.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr uid_t kNobody = 65534;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "hand_over_socket_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Every warning while it lives, from any thread.
class Warnings {
public:
    Warnings() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&Warnings::record);
    }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    QStringList lines() const {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        QMutexLocker lock(&s_mutex);
        s_lines << text;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Runs `work` on a thread of its own while this thread's event loop serves the running
// program; a start blocks while it waits for the answer.
template <class Work> auto whileServing(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    QElapsedTimer timer;
    timer.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

// Another start of the program, handing over `folders`.
SingleInstance::Outcome anotherStart(const QStringList& folders) {
    return whileServing([folders] { return SingleInstance().claim(folders); });
}

QByteArray word(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray folderBytes(const QString& folder) {
    QByteArray text(folder.size() * 2, Qt::Uninitialized);
    qToBigEndian<quint16>(folder.utf16(), folder.size(), text.data());
    return word(quint32(text.size())) + text;
}

const QByteArray kWord = word(0x4d4f5256);

// A request as a start writes it.
QByteArray request(const QStringList& folders) {
    QByteArray bytes = kWord + word(quint32(folders.size()));
    for (const QString& folder : folders)
        bytes += folderBytes(folder);
    return bytes;
}

// What a client sends: `head`, then `zeros` zero bytes, written `chunk` bytes at a time.
struct Payload {
    QByteArray head;
    qint64 zeros = 0;
    qint64 chunk = 64 * 1024;
};

// What a client saw: whether it connected, how much the program took before it stopped
// reading, its answer and whether and when it closed the connection.
struct Exchange {
    bool connected = false;
    qint64 sent = 0;
    QByteArray answer;
    bool closed = false;
    qint64 closedAfterMs = -1;
};

// A client that speaks to the socket at `path` without any of the program's code, waiting at
// most `waitMs` for the program to close the connection. Only system calls, so that it may
// also run in a child process after fork.
Exchange talk(const QByteArray& path, const Payload& payload, int waitMs) {
    Exchange seen;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return seen;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min(sizeof address.sun_path - 1, size_t(path.size())));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return seen;
    }
    seen.connected = true;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count());
    };
    // A program that stops reading must not hang the test.
    timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    const QByteArray zeros(payload.chunk, '\0');
    const qint64 total = payload.head.size() + payload.zeros;
    while (seen.sent < total) {
        const qint64 size = std::min(payload.chunk, total - seen.sent);
        const char* from = seen.sent < payload.head.size() ? payload.head.constData() + seen.sent
                                                           : zeros.constData();
        const qint64 length = seen.sent < payload.head.size()
                                  ? std::min(size, payload.head.size() - seen.sent)
                                  : size;
        const ssize_t written = ::send(fd, from, size_t(length), MSG_NOSIGNAL);
        if (written <= 0)
            break;
        seen.sent += written;
    }
    char buffer[256];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const qint64 left = waitMs - elapsedMs();
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
            break;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            seen.closed = got == 0 || errno == ECONNRESET;
            seen.closedAfterMs = elapsedMs();
            break;
        }
        seen.answer.append(buffer, got);
    }
    ::close(fd);
    return seen;
}

// The sockets below `folder`, without following links.
QStringList socketsBelow(const QString& folder) {
    QStringList sockets;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            sockets << path;
    }
    return sockets;
}

// Each test in a folder of its own that stands for XDG_RUNTIME_DIR and one that stands for
// the temporary folder, so that no test meets a real program or another test.
class HandOverSocket : public testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(m_base.isValid());
        m_runtime = m_base.filePath(QStringLiteral("runtime"));
        m_temp = m_base.filePath(QStringLiteral("tmp"));
        ASSERT_EQ(::mkdir(QFile::encodeName(m_runtime).constData(), 0700), 0);
        ASSERT_TRUE(QDir().mkdir(m_temp));
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("TMPDIR", QFile::encodeName(m_temp));
        m_workingFolder = QDir::currentPath();
    }
    void TearDown() override {
        QDir::setCurrent(m_workingFolder);
        for (const auto& [name, value, set] : m_saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

    // The folder made in the temporary folder when XDG_RUNTIME_DIR is not fit.
    QString fallback() const {
        return m_temp + QStringLiteral("/morvane-assistant-%1").arg(uint(::getuid()));
    }

    // The running program, with a handler that records what it is handed.
    std::unique_ptr<SingleInstance> runningProgram(const SingleInstance::Limits& limits = {},
                                                   bool take = true) {
        auto program = std::make_unique<SingleInstance>(limits);
        program->setHandler([this, take](const QStringList& folders) {
            m_handed << folders;
            return take;
        });
        EXPECT_EQ(program->claim({}), SingleInstance::Outcome::Primary);
        return program;
    }

    // A start that sends `payload`, served by the running program meanwhile.
    Exchange rawStart(const Payload& payload, int waitMs) {
        const QByteArray path = QFile::encodeName(SingleInstance::serverName());
        return whileServing([path, payload, waitMs] { return talk(path, payload, waitMs); });
    }

    // The program took nothing so far and still serves a well-formed start.
    void expectNothingTakenAndStillServing() {
        EXPECT_TRUE(m_handed.isEmpty());
        const QStringList folders = {QStringLiteral("/next/start")};
        EXPECT_EQ(anotherStart(folders), SingleInstance::Outcome::HandedOver);
        EXPECT_EQ(m_handed, QList<QStringList>{folders});
    }

    QTemporaryDir m_base;
    QString m_runtime, m_temp, m_workingFolder;
    QList<QStringList> m_handed;
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

// ---- Where the socket lives ----------------------------------------------------------------

enum class Lands { InRuntime, InFallback, Refused };

struct FolderCase {
    const char* name;
    // Prepares the folders; returns XDG_RUNTIME_DIR for the start, or "" for none.
    QString (*arrange)(const QString& base, const QString& fallback);
    bool needsRoot;
    Lands lands;
    // A part of the warning and of the refusal, for refused folders.
    const char* why;
};

bool makeFolder(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool makeLinkToPrivateFolder(const QString& path, const QString& base) {
    const QString target = base + QStringLiteral("/elsewhere");
    return makeFolder(target, 0700) && ::symlink(QFile::encodeName(target).constData(),
                                                 QFile::encodeName(path).constData()) == 0;
}

bool giveAway(const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

QString xdg(const QString& base) {
    return base + QStringLiteral("/xdg");
}

const FolderCase kFolderCases[] = {
    {"RuntimePrivate", [](auto& b, auto&) { return makeFolder(xdg(b), 0700) ? xdg(b) : QString(); },
     false, Lands::InRuntime, ""},
    {"RuntimeGroupMayRead",
     [](auto& b, auto&) { return makeFolder(xdg(b), 0750) ? xdg(b) : QString(); }, false,
     Lands::InFallback, ""},
    {"RuntimeOthersMayEnter",
     [](auto& b, auto&) { return makeFolder(xdg(b), 0701) ? xdg(b) : QString(); }, false,
     Lands::InFallback, ""},
    {"RuntimeIsALink",
     [](auto& b, auto&) { return makeLinkToPrivateFolder(xdg(b), b) ? xdg(b) : QString(); }, false,
     Lands::InFallback, ""},
    {"RuntimeIsAFile", [](auto& b, auto&) { return makeFile(xdg(b)) ? xdg(b) : QString(); }, false,
     Lands::InFallback, ""},
    {"RuntimeMissing", [](auto& b, auto&) { return xdg(b); }, false, Lands::InFallback, ""},
    {"RuntimeRelative",
     [](auto& b, auto&) {
         QDir::setCurrent(b);
         return makeFolder(xdg(b), 0700) ? QStringLiteral("xdg") : QString();
     },
     false, Lands::InFallback, ""},
    {"RuntimeOfAnotherUser",
     [](auto& b, auto&) {
         return makeFolder(xdg(b), 0700) && giveAway(xdg(b)) ? xdg(b) : QString();
     },
     true, Lands::InFallback, ""},
    {"FallbackMade", [](auto&, auto&) { return QString(); }, false, Lands::InFallback, ""},
    {"FallbackOpenToOthers",
     [](auto&, auto& f) {
         makeFolder(f, 0755);
         return QString();
     },
     false, Lands::Refused, "has mode 0755, not 0700"},
    {"FallbackReadOnly",
     [](auto&, auto& f) {
         makeFolder(f, 0500);
         return QString();
     },
     false, Lands::Refused, "has mode 0500, not 0700"},
    {"FallbackIsALink",
     [](auto& b, auto& f) {
         makeLinkToPrivateFolder(f, b);
         return QString();
     },
     false, Lands::Refused, "is a symbolic link"},
    {"FallbackIsAFile",
     [](auto&, auto& f) {
         makeFile(f);
         return QString();
     },
     false, Lands::Refused, "is not a folder"},
    {"FallbackOfAnotherUser",
     [](auto&, auto& f) {
         makeFolder(f, 0700) && giveAway(f);
         return QString();
     },
     true, Lands::Refused, "belongs to user 65534"},
    {"FallbackCannotBeMade",
     [](auto& b, auto&) {
         qputenv("TMPDIR", QFile::encodeName(b + QStringLiteral("/missing")));
         return QString();
     },
     false, Lands::Refused, "cannot be made"},
};

// Failures name the row rather than dump its bytes.
void PrintTo(const FolderCase& row, std::ostream* out) {
    *out << row.name;
}

class SocketFolder : public HandOverSocket, public testing::WithParamInterface<FolderCase> {};

TEST_P(SocketFolder, OnlyAPrivateFolderHoldsTheSocket) {
    const FolderCase& row = GetParam();
    if (row.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root; this test runs as user "
                     << ::geteuid();
    const QString base = m_base.path();
    const QString runtime = row.arrange(base, fallback());
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString fallbackFolder = qEnvironmentVariable("TMPDIR") +
                                   QStringLiteral("/morvane-assistant-%1").arg(uint(::getuid()));

    Warnings warnings;
    QString refusal;
    const QString name = SingleInstance::serverName(&refusal);
    auto program = runningProgram();

    if (row.lands == Lands::Refused) {
        EXPECT_TRUE(name.isEmpty()) << qPrintable(name);
        EXPECT_TRUE(refusal.contains(fallbackFolder)) << qPrintable(refusal);
        EXPECT_TRUE(refusal.contains(QLatin1String(row.why))) << qPrintable(refusal);
        const QStringList said = warnings.lines();
        ASSERT_EQ(said.size(), 1) << qPrintable(said.join(u'\n'));
        EXPECT_TRUE(said[0].contains(fallbackFolder) && said[0].contains(QLatin1String(row.why)))
            << qPrintable(said[0]);
        // Nothing listens anywhere: a later start goes on alone as well.
        EXPECT_EQ(socketsBelow(base), QStringList());
        EXPECT_EQ(anotherStart({QStringLiteral("/a")}), SingleInstance::Outcome::Primary);
        EXPECT_TRUE(m_handed.isEmpty());
        return;
    }
    const QString folder = row.lands == Lands::InRuntime ? runtime : fallbackFolder;
    EXPECT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
    EXPECT_EQ(QFileInfo(name).path(), folder);
    EXPECT_EQ(RuntimeFolder::whyNotPrivate(folder, row.lands == Lands::InFallback), QString());
    EXPECT_EQ(warnings.lines(), QStringList());
    // The one socket is there, and a later start hands over to it.
    EXPECT_EQ(socketsBelow(base), QStringList{name});
    const QStringList folders = {QStringLiteral("/pq/1"), QStringLiteral("/pq/2")};
    EXPECT_EQ(anotherStart(folders), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(m_handed, QList<QStringList>{folders});
}

INSTANTIATE_TEST_SUITE_P(Table, SocketFolder, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder made under a umask that takes the owner's bits away is still made with 0700.
TEST_F(HandOverSocket, FallbackIsMadePrivateWhateverTheUmask) {
    qunsetenv("XDG_RUNTIME_DIR");
    const mode_t previous = ::umask(0277);
    QString refusal;
    const QString name = SingleInstance::serverName(&refusal);
    ::umask(previous);
    EXPECT_EQ(refusal, QString());
    EXPECT_EQ(QFileInfo(name).path(), fallback());
    EXPECT_EQ(RuntimeFolder::whyNotPrivate(fallback(), true), QString());
}

// ---- What the running program answers ------------------------------------------------------

struct AnswerCase {
    const char* name;
    QStringList folders;
    bool take;
    SingleInstance::Outcome outcome;
};

void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class Answers : public HandOverSocket, public testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, TheStartLearnsWhatBecameOfItsFolders) {
    const AnswerCase& row = GetParam();
    auto program = runningProgram({}, row.take);
    EXPECT_EQ(anotherStart(row.folders), row.outcome);
    EXPECT_EQ(m_handed, QList<QStringList>{row.folders});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Answers,
    testing::Values(
        AnswerCase{"NewWindow", {}, true, SingleInstance::Outcome::HandedOver},
        AnswerCase{"Folders",
                   {QStringLiteral("/home/ü/PQ 1"), QStringLiteral("/c/\u6f22"), QString()},
                   true,
                   SingleInstance::Outcome::HandedOver},
        AnswerCase{"Busy", {QStringLiteral("/pq")}, false, SingleInstance::Outcome::Busy}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Requests that are dropped -------------------------------------------------------------

struct DropCase {
    const char* name;
    Payload payload;
};

void PrintTo(const DropCase& row, std::ostream* out) {
    *out << row.name;
}

class Dropped : public HandOverSocket, public testing::WithParamInterface<DropCase> {};

// Too long: dropped as soon as the program knows, whatever the start goes on sending.
TEST_P(Dropped, TooLongRequest) {
    auto program = runningProgram();
    QElapsedTimer timer;
    timer.start();
    const Exchange seen = rawStart(GetParam().payload, 20000);
    std::printf("[ time     ] %s: dropped after %lld ms, %lld bytes sent\n", GetParam().name,
                qint64(timer.elapsed()), seen.sent);
    ASSERT_TRUE(seen.connected);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.answer, QByteArray());
    // What the system buffers is far less than 100 MiB: the rest was never read.
    if (GetParam().payload.zeros > 10 * kMiB) {
        EXPECT_LT(seen.sent, GetParam().payload.zeros);
    }
    expectNothingTakenAndStillServing();
}

QByteArray manyFolders(int count, int chars) {
    return request(QStringList(count, QString(chars, u'x')));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dropped,
    testing::Values(
        // One folder whose length makes the request 2 bytes longer than 1 MiB.
        DropCase{"JustOver1MiB", {kWord + word(1) + word(kMiB + 2 - 12), kMiB + 2 - 12}},
        DropCase{"OneFolderOf100MiB", {kWord + word(1) + word(100 * kMiB), 100 * kMiB}},
        // Each folder short, together too long.
        DropCase{"ManyFolders", {manyFolders(1100, 500), 0}},
        // More folders than their lengths alone could fit into 1 MiB.
        DropCase{"CountTooHigh", {kWord + word(300000) + folderBytes(QStringLiteral("/a")), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class Malformed : public HandOverSocket, public testing::WithParamInterface<DropCase> {};

// Nonsense is dropped at once, long before the time a request may take.
TEST_P(Malformed, RequestIsDroppedAtOnce) {
    auto program = runningProgram({kMiB, 60000});
    const Exchange seen = rawStart(GetParam().payload, 10000);
    ASSERT_TRUE(seen.connected);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.answer, QByteArray());
    expectNothingTakenAndStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    testing::Values(DropCase{"WrongWord", {word(0x12345678) + word(0), 0}},
                    DropCase{"OddLength", {kWord + word(1) + word(3) + QByteArray("abc"), 0}},
                    DropCase{"MoreThanTheRequest",
                             {request({QStringLiteral("/a")}) + QByteArray("more"), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class Idle : public HandOverSocket, public testing::WithParamInterface<DropCase> {};

// A start that stops before its request is complete is dropped once its time is up.
TEST_P(Idle, ConnectionIsDroppedAfterTheTimeLimit) {
    constexpr int kLimitMs = 300;
    auto program = runningProgram({kMiB, kLimitMs});
    const Exchange seen = rawStart(GetParam().payload, 10000);
    std::printf("[ time     ] %s: dropped after %lld ms\n", GetParam().name, seen.closedAfterMs);
    ASSERT_TRUE(seen.connected);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.answer, QByteArray());
    // Not taken for nonsense before its time: a timer may fire a little early.
    EXPECT_GE(seen.closedAfterMs, kLimitMs * 2 / 3);
    expectNothingTakenAndStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Idle,
    testing::Values(DropCase{"Silent", {}}, DropCase{"HalfTheWord", {kWord.left(2), 0}},
                    DropCase{"HalfAFolder", {request({QStringLiteral("/a/b/c")}).chopped(3), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A request of the largest size ---------------------------------------------------------

// Exactly 1 MiB is taken, whole, however the start cuts it up; the time is printed.
TEST_F(HandOverSocket, RequestOf1MiBIsTaken) {
    // 64 folders of equal length, the last one shorter, to make up exactly 1 MiB.
    QStringList folders(64, QString(8000, u'f'));
    const qint64 rest = kMiB - request(folders).size() - 4;
    ASSERT_GT(rest, 0);
    ASSERT_EQ(rest % 2, 0);
    folders << QString(rest / 2, u'l');
    folders[0][0] = u'/';
    const QByteArray bytes = request(folders);
    ASSERT_EQ(bytes.size(), kMiB);

    auto program = runningProgram();
    for (const qint64 chunk : {kMiB, qint64(1024), qint64(100)}) {
        m_handed.clear();
        QElapsedTimer timer;
        timer.start();
        const Exchange seen = rawStart({bytes, 0, chunk}, 20000);
        std::printf("[ time     ] 1 MiB in pieces of %lld bytes: answered after %lld ms\n", chunk,
                    qint64(timer.elapsed()));
        EXPECT_EQ(seen.sent, kMiB);
        EXPECT_EQ(seen.answer, QByteArray("T"));
        ASSERT_EQ(m_handed.size(), 1);
        EXPECT_TRUE(m_handed[0] == folders);
    }
}

// ---- Other users -----------------------------------------------------------------------------

// The outcome of a child process that works for another user, through a pipe.
struct Child {
    pid_t pid = -1;
    int fromChild = -1;
};

// Waits for the child while the running program serves; its report, or -1.
qint64 reportOf(const Child& child) {
    qint64 report = -1;
    const bool ended = whileServing([&child] {
        int status = 0;
        return ::waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    });
    if (ended && ::read(child.fromChild, &report, sizeof report) != sizeof report)
        report = -1;
    ::close(child.fromChild);
    return report;
}

void becomeNobody() {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(2);
}

// Another user listens on the socket first: a start sends it nothing and goes on alone.
TEST_F(HandOverSocket, StartSendsNothingToAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "listening as another user needs root; this test runs as user "
                     << ::geteuid();
    const QByteArray path = QFile::encodeName(SingleInstance::serverName());
    int toParent[2];
    int ready[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The socket is bound where only root may, then listens as nobody: the user a
        // connecting start sees is the one that called listen.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        becomeNobody();
        if (::listen(fd, 4) != 0)
            ::_exit(4);
        ::write(ready[1], "r", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        qint64 received = 0;
        char buffer[4096];
        for (;;) {
            pollfd in{peer, POLLIN, 0};
            if (::poll(&in, 1, 5000) <= 0)
                break;
            const ssize_t got = ::read(peer, buffer, sizeof buffer);
            if (got <= 0)
                break;
            received += got;
        }
        ::write(toParent[1], &received, sizeof received);
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);

    Warnings warnings;
    SingleInstance start;
    start.setHandler([this](const QStringList& folders) {
        m_handed << folders;
        return true;
    });
    EXPECT_EQ(start.claim({QStringLiteral("/private/pq")}), SingleInstance::Outcome::Primary);
    EXPECT_EQ(reportOf({pid, toParent[0]}), 0);
    const QStringList said = warnings.lines();
    ASSERT_EQ(said.size(), 1) << qPrintable(said.join(u'\n'));
    EXPECT_TRUE(said[0].contains(QFile::decodeName(path)) && said[0].contains(u"user 65534"))
        << qPrintable(said[0]);
    // It went on as the program that later starts hand over to.
    expectNothingTakenAndStillServing();
}

// Another user connects: the program takes nothing from it and answers nothing.
TEST_F(HandOverSocket, ProgramTurnsAnotherUserAway) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root; this test runs as user "
                     << ::geteuid();
    auto program = runningProgram({kMiB, 60000});
    const QByteArray path = QFile::encodeName(SingleInstance::serverName());
    // Only so that the other user can reach the socket at all.
    ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    const QByteArray sent = request({QStringLiteral("/not/yours")});

    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        becomeNobody();
        const Exchange seen = talk(path, {sent, 0, 4096}, 10000);
        // Connected and closed without an answer: 0; anything else says what went otherwise.
        const qint64 report = !seen.connected ? 1 : !seen.closed ? 2 : seen.answer.size() * 10;
        ::write(toParent[1], &report, sizeof report);
        ::_exit(0);
    }
    ::close(toParent[1]);
    EXPECT_EQ(reportOf({pid, toParent[0]}), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0700), 0);
    expectNothingTakenAndStillServing();
}

} // namespace
