// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gpx/ScanFact.h"
#include "gpx/project.h"
#include "run/OptionRules.h"
#include "run/ProcessOptions.h"
#include "windows/FolderFacts.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class Controller;

// The per-project window: the drop hint, the facts of the project folder, the processing
// options and "Process...". Its controls are found by their object names.
class windowSettings : public QWidget {
    Q_OBJECT
public:
    // The window shows the menus of `controller` and runs its long work through it.
    explicit windowSettings(Controller& controller, QWidget* parent = nullptr);
    ~windowSettings() override;

    // The size of the area that holds the controls, below the menu bar, at the font the layout
    // was drawn for; at a larger font it grows with everything in it.
    static constexpr int kContentWidth = 557;
    static constexpr int kContentHeight = 657;

    // The window's project; null until a folder has been opened in it.
    ProjectPtr project;

    // Scans the folder of `project` (name and path set) on a worker thread into a record of
    // its own, shows its facts as they come and, once the document is read, makes that record
    // the window's project and applies the option rules; loadFinished then tells. A folder that
    // cannot be read is reported in a message box. Until then the window shows that it is busy and
    // its controls take no input.
    void initProject();
    // True from initProject until the scan has ended, and while setBusy holds it.
    bool isLoading() const { return m_loading; }
    // The window shows that it is busy (a document read, a zip extracted for it) and its
    // controls take no input, nor drops, until it is no longer.
    void setBusy(bool busy);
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
    // A folder or a zip was dropped on the window, to be opened in it.
    void folderDropped(const QString& path);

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
    // What a scan hands back: the record it filled and, when it failed, why.
    struct ScanOutcome {
        ProjectPtr record;
        std::optional<QString> failure;
    };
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

    Controller& m_controller;
    QWidget* m_content = nullptr;
    // The folder's facts in their labels of the content.
    FolderFacts m_facts{nullptr};
    // "Cancel" and "Process..." below the scrolling options on a short screen; else null.
    QWidget* m_buttonBar = nullptr;
    bool m_loading = false;
    // The control that had the focus when the load began.
    QPointer<QWidget> m_focusBeforeLoad;
};
