// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

// The program's one way to ask the user for a folder. Tests install a hook that answers
// instead of a dialog, as with MessageBox.
class FolderChooser {
public:
    // Shows a modal chooser of folders, opened in `startFolder`; the absolute path chosen, or
    // empty when the user cancels. `startFolder` becomes the folder that holds the one chosen.
    static QString choose(QWidget* parent, QString& startFolder);

    // Called instead of showing a dialog while set; pass an empty function to remove it.
    using Hook = std::function<QString()>;
    static void setHook(Hook hook);
};
