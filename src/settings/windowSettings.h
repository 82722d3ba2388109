// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/OptionRules.h"
#include "processing/ProcessOptions.h"
#include "project/ScanFact.h"
#include "project/project.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenuBar;

// The per-project window: the drop hint, the facts of the project folder, the processing
// options and "Process...". Its controls are found by their object names.
class windowSettings : public QWidget {
    Q_OBJECT
public:
    explicit windowSettings(QWidget* parent = nullptr);
    ~windowSettings() override;

    // The first window of the program: the existing one, or a new one, shown.
    static windowSettings* defaultInstance();

    // Fills a QMenuBar with the application's menus. The application installs it before it
    // opens any window; without one a window shows no menu bar.
    using MenuInstaller = std::function<void(QMenuBar*)>;
    static void setMenuInstaller(MenuInstaller installer);

    // The size of the area that holds the controls, below the menu bar, at the font the layout
    // was drawn for; at a larger font it grows with everything in it.
    static constexpr int kContentWidth = 557;
    static constexpr int kContentHeight = 627;
    // Where the band of "Cancel" and "Process..." starts in the table: below the last rule.
    static constexpr int kButtonBandTop = 575;

    // The window's project; null until a folder has been opened in it.
    ProjectPtr project;

    // Scans the folder of `project` (name and path set) on a worker thread, shows its facts as
    // they come and, once the document is read, applies the option rules; loadFinished then
    // tells. A folder that cannot be read is reported in a message box. Until then the window
    // shows that it is busy and its controls take no input.
    void initProject();
    // True from initProject until the scan has ended.
    bool isLoading() const { return m_loading; }
    // Enables the options and "Process..." that the project and the other options allow.
    void refreshInterface();
    // The options a run started now would have, by the rules and the check marks.
    ProcessOptions runOptions() const;

    void btnProcess_Action();
    void fldMaxFileSIzeKB_GotFocus();
    void fldMaxFileSIzeKB_TextChange();
    void boxRenameGPX_Action();
    void boxSplitGPX_Action();
    void boxRenamePRC_Action();
    void boxDeleteSourceGPX_Action();
    void btnCancel_Action();

signals:
    // The scan started by initProject has ended and the rules have run.
    void loadFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void connectHandlers();
    void Open();
    // Sets the order in which Tab reaches the controls, and names the size field for screen
    // readers.
    void makeKeyboardReachable();
    void showFact(const ScanFact& fact);
    // Shows the fact `name` (with `reason` as its tip) and names it for screen readers.
    void setFact(const char* name, const QString& text, const QString& reason);
    // Shows the facts the scans' workers have queued, each in its window while it loads.
    static void deliverFacts();
    // On the window thread, once the worker's scan has ended; `failure` is its message.
    void scanEnded(const std::optional<QString>& failure);
    // The option rules; `projectOpened` when a project has just been opened in the window.
    void applyRules(bool projectOpened);
    // Keeps the focus off "Cancel" while there is no run to start, so that a stray Return or
    // Space closes nothing.
    void keepStrayKeysHarmless();
    // On a screen too short for the grown window: the options in a scroll area, the buttons
    // in a bar below it.
    void fitScreen(double factor);
    // Scrolls options that scroll back to the facts at their top.
    void showFactsFirst();
    // The controls take input, or not while a document is read.
    void setControlsEnabled(bool enabled);
    // What the rules look at: the project's files and the controls' marks, text and states.
    OptionRules::Inputs ruleInputs(bool projectOpened) const;

    template <class T> T* control(const char* name) const;

    QWidget* m_content = nullptr;
    // "Cancel" and "Process..." below the scrolling options on a short screen; else null.
    QWidget* m_buttonBar = nullptr;
    bool m_loading = false;
    // The control that had the focus when the load began.
    QPointer<QWidget> m_focusBeforeLoad;
};
