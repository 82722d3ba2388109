// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "control/Controller.h"
#include "gpx/project.h"
#include "run/ProcessOptions.h"
#include "run/RunOutput.h"
#include "run/RunResult.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The window in which one processing run takes place: a caption, the live log, a progress
// bar and "Done". The run goes on a worker thread; what it reports reaches the window through
// queued calls, so the window stays painted and its log scrolls while the run goes.
class windowProcess : public QWidget, public RunOutput {
    Q_OBJECT
public:
    // A window for the run of `options` on `project`, the same record as that of the settings
    // window `settings` that starts it, which closes when this window closes. The run goes
    // through the helper of `controller`, which counts it as under way.
    explicit windowProcess(Controller& controller, ProjectPtr project = {},
                           const ProcessOptions& options = {}, QWidget* settings = nullptr);
    ~windowProcess() override;

    // Starts the run with `options` and returns; runUnderWayChanged tells when it is over,
    // result() then what it did.
    void processProject();
    // What the run did; meaningful once it has ended.
    const RunResult& result() const { return m_result; }
    // The log's line end: one carriage return.
    static QString platformReturn();

    // "Done": closes this window and asks (newProjectWanted) for a fresh, empty settings
    // window.
    void btnDone_Action();
    // Runs whenever this window closes: closes the settings window of the run.
    void btnDone_Close();

    // The log as the run wrote it, with its carriage returns.
    QString logText() const { return m_log; }
    // True from the start of processProject until the run has ended.
    bool runUnderWay() const { return m_runScope.has_value(); }

    // RunOutput
    void startLog(const QString& line) override;
    void appendLine(const QString& line) override;
    void scrollToEnd(int line) override;
    void progress(int percent) override;
    void redraw() override;
    void message(const QString& text) override;
    void finished() override;

signals:
    // The run of this window has started or ended.
    void runUnderWayChanged(bool underWay);
    // "Done" was pressed: a new, empty settings window is wanted.
    void newProjectWanted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Brings the field up to date: all of it, or as much as one turn of the window thread
    // allows, leaving the rest to the next turn.
    void showPendingLines(bool all);
    // "Done" becomes usable once the run has ended and its log is all in the field.
    void enableDoneWhenOver();
    void runEnded(RunResult result);

    QString m_log;
    QString m_pendingLines;      // lines logged since the field was last brought up to date
    qsizetype m_pendingFrom = 0; // where the lines not in the field yet start
    bool m_scrollPending = false;
    bool m_outputEnded = false;   // the run has reported its end
    QTimer* m_showMore = nullptr; // the next turn of showPendingLines
    QLabel* m_caption = nullptr;
    QPlainTextEdit* m_fldLog = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_btnDone = nullptr;
    Controller& m_controller;
    // The record of the run: the same record as the settings window's.
    const ProjectPtr project;
    // The options of the run, as the settings window's rules gave them.
    const ProcessOptions options;
    // The settings window that started the run; closed when this window closes.
    const QPointer<QWidget> wSettings;
    // Marks the program as running a run for as long as this window's run lasts.
    std::optional<Controller::RunMark> m_runScope;
    RunResult m_result;
};
