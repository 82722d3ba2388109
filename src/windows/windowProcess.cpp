// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windowProcess.h"

#include "run/ProcessLog.h"

#include "control/Controller.h"
#include "run/ProcessingRun.h"
#include "windows/MessageBox.h"
#include "windows/ReadableText.h"
#include "windows/TextFit.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <vector>

namespace {

enum class Kind { Caption, Log, Progress, Button };

// One control of the window as laid out at creation.
struct ControlRow {
    const char* name;
    Kind kind;
    const char* text;
    int left, top, width, height;
};

// How long the window thread spends appending the log in one turn. A long run's log (a line
// per cache) can come faster than the field takes it; what is left waits for the next turn,
// so that input and painting never wait on the log for longer than this.
constexpr int kLogTurnMs = 10;
// Lines appended to the field at once, between looks at the clock.
constexpr int kLinesPerAppend = 64;

// The window's size, with the controls below.
constexpr QSize kWindowSize(585, 256);

constexpr ControlRow kControls[] = {
    {"StaticText1", Kind::Caption, "Process Information:", 20, 14, 165, 20},
    {"fldLog", Kind::Log, "", 20, 47, 545, 157},
    {"progressBar", Kind::Progress, "", 20, 216, 141, 20},
    {"btnDone", Kind::Button, "Done", 485, 216, 80, 20},
};

// A run's output on its way from the run's thread to the window, in the order made. Nothing
// reaches the window once it is gone; a message waits until the user has dismissed it.
class PostedOutput : public RunOutput {
public:
    PostedOutput(Async::Task& task, windowProcess& window) : m_task(task), m_window(window) {}

    void startLog(const QString& line) override {
        m_task.post([w = &m_window, line] { w->startLog(line); });
    }
    void appendLine(const QString& line) override {
        m_task.post([w = &m_window, line] { w->appendLine(line); });
    }
    void scrollToEnd(int line) override {
        m_task.post([w = &m_window, line] { w->scrollToEnd(line); });
    }
    void progress(int percent) override {
        m_task.post([w = &m_window, percent] { w->progress(percent); });
    }
    // The window paints itself on its own thread; nothing to ask for.
    void redraw() override {}
    void message(const QString& text) override {
        m_task.postAndWait([w = &m_window, &text] { w->message(text); });
    }
    void finished() override {
        m_task.post([w = &m_window] { w->finished(); });
    }

private:
    Async::Task& m_task;
    windowProcess& m_window;
};

} // namespace

windowProcess::windowProcess(Controller& controller, ProjectPtr project,
                             const ProcessOptions& options, QWidget* settings)
    : QWidget(nullptr, Qt::Window), m_controller(controller), project(std::move(project)),
      options(options), wSettings(settings) {
    setWindowTitle(QStringLiteral("Untitled"));
    // Minimise only: a run cannot be stopped, and the window closes through "Done".
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint);
    // A processing window serves one run; closing it ends it for good.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

windowProcess::~windowProcess() = default;

void windowProcess::buildControls() {
    std::vector<TextFit::Placement> placements;
    for (const ControlRow& row : kControls) {
        QWidget* control = nullptr;
        switch (row.kind) {
        case Kind::Caption: {
            auto* label = new QLabel(QString::fromLatin1(row.text), this);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_caption = label;
            control = label;
            break;
        }
        case Kind::Log: {
            auto* log = new QPlainTextEdit(this);
            log->setReadOnly(true);
            log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            log->setTabChangesFocus(true);
            // A read-only log has nothing to undo; recording every appended line would only
            // cost memory on a long run.
            log->setUndoRedoEnabled(false);
            m_fldLog = log;
            control = log;
            break;
        }
        case Kind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            m_progressBar = bar;
            control = bar;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(QString::fromLatin1(row.text), this);
            button->setEnabled(false);
            button->setDefault(true);
            m_btnDone = button;
            control = button;
            break;
        }
        }
        control->setObjectName(QLatin1String(row.name));
        placements.push_back({control, QRect(row.left, row.top, row.width, row.height)});
    }
    // The table's geometry, grown by one factor where the desktop's font needs more room.
    const double factor = TextFit::factor(placements);
    setFixedSize(TextFit::scaled(kWindowSize, factor));
    for (const TextFit::Placement& p : placements)
        p.control->setGeometry(TextFit::scaled(p.table, factor));
    // The caption, the log and "Done" read on a dark theme as on a light one.
    ReadableText::keep(this);

    m_showMore = new QTimer(this);
    m_showMore->setSingleShot(true);
    m_showMore->setInterval(0);

    // Handlers last, once every attribute is in place. A plain widget has no default-button
    // handling of its own, so Return and Enter are bound to "Done" here, and so is Escape, the
    // key that closes a finished dialog everywhere on the desktop.
    connect(m_btnDone, &QPushButton::clicked, this, &windowProcess::btnDone_Action);
    connect(m_showMore, &QTimer::timeout, this, [this] { showPendingLines(false); });
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_btnDone->isEnabled())
                m_btnDone->click();
        });
    }
}

QString windowProcess::platformReturn() {
    return QString(QChar(13));
}

void windowProcess::processProject() {
    // A processing window serves one run.
    if (runUnderWay())
        return;
    if (!project) {
        finished();
        return;
    }
    m_runScope.emplace(m_controller);
    emit runUnderWayChanged(true);
    // The worker shares the record with this window and reaches the window only through the
    // calls it posts: whatever becomes of the window, the run ends as it would have.
    m_controller.async().start<RunResult>(
        this,
        [this, record = project, chosen = options](Async::Task& task) {
            PostedOutput out(task, *this);
            return ProcessingRun::run(*record, chosen, out);
        },
        [this](RunResult result) { runEnded(std::move(result)); });
}

void windowProcess::runEnded(RunResult result) {
    m_result = std::move(result);
    m_runScope.reset();
    emit runUnderWayChanged(false);
    enableDoneWhenOver();
}

void windowProcess::startLog(const QString& line) {
    const QString clean = ProcessLog::withoutControls(line);
    m_log = clean;
    m_fldLog->clear();
    m_pendingLines = clean;
    m_pendingFrom = 0;
    if (!m_showMore->isActive())
        m_showMore->start();
}

void windowProcess::appendLine(const QString& line) {
    const QString clean = ProcessLog::withoutControls(line);
    m_log += clean;
    m_pendingLines += clean;
    // The field takes the lines on the next turn of the window thread, as many as one turn
    // allows, so that a fast run's log comes in pieces rather than a line at a time.
    if (!m_showMore->isActive())
        m_showMore->start();
}

void windowProcess::scrollToEnd(int) {
    m_scrollPending = true;
}

void windowProcess::progress(int percent) {
    m_progressBar->setValue(percent);
}

void windowProcess::redraw() {
    showPendingLines(false);
}

void windowProcess::message(const QString& text) {
    // Everything logged before the message is on screen when it appears.
    showPendingLines(true);
    MessageBox::show(this, text);
}

void windowProcess::finished() {
    m_outputEnded = true;
    showPendingLines(false);
}

void windowProcess::showPendingLines(bool all) {
    QElapsedTimer turn;
    turn.start();
    const QChar lineEnd(13);
    while (m_pendingFrom < m_pendingLines.size()) {
        qsizetype end = m_pendingFrom;
        for (int n = 0; n < kLinesPerAppend && end < m_pendingLines.size(); ++n) {
            const qsizetype at = m_pendingLines.indexOf(lineEnd, end);
            end = at < 0 ? m_pendingLines.size() : at + 1;
        }
        // The field holds one paragraph per line; the log's carriage returns stay in m_log.
        QString shown = m_pendingLines.mid(m_pendingFrom, end - m_pendingFrom);
        if (shown.endsWith(lineEnd))
            shown.chop(1);
        shown.replace(lineEnd, QChar(10));
        m_fldLog->appendPlainText(shown);
        m_pendingFrom = end;
        if (!all && turn.elapsed() >= kLogTurnMs)
            break;
    }
    if (m_scrollPending) {
        QScrollBar* bar = m_fldLog->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    if (m_pendingFrom < m_pendingLines.size()) {
        m_showMore->start();
        return;
    }
    // Asked to show the end: it stays asked until the field has caught up with the log.
    m_scrollPending = false;
    m_pendingLines.clear();
    m_pendingFrom = 0;
    enableDoneWhenOver();
}

void windowProcess::enableDoneWhenOver() {
    if (!m_outputEnded || runUnderWay() || m_pendingFrom < m_pendingLines.size() ||
        m_btnDone->isEnabled())
        return;
    // A run that split nothing moved the bar never; full says it is over all the same.
    m_progressBar->setValue(m_progressBar->maximum());
    m_btnDone->setEnabled(true);
    m_btnDone->setFocus();
}

void windowProcess::btnDone_Action() {
    close();
    emit newProjectWanted();
}

void windowProcess::btnDone_Close() {
    if (wSettings)
        wSettings->close();
}

void windowProcess::closeEvent(QCloseEvent* event) {
    btnDone_Close();
    QWidget::closeEvent(event);
}
