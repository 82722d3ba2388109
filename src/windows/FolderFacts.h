// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gpx/ScanFact.h"

#include <QString>

class QWidget;

// The facts of a project folder as the settings window shows them: each in its label, red
// where a file is missing, with the reason as its tip, and named with its caption for screen
// readers. The labels are found by their names in the window's content.
class FolderFacts {
public:
    explicit FolderFacts(QWidget* content) : m_content(content) {}

    // Every fact empty and plain.
    void clear();
    // The date's place says that the document is being read, until the date is known.
    void showReading();
    // What is still said in the date's place once the reading is over goes.
    void endReading();
    // Shows one fact the scan found.
    void show(const ScanFact& fact);

private:
    // Shows the fact `name` (with `reason` as its tip) and names it for screen readers.
    void set(const char* name, const QString& text, const QString& reason);

    QWidget* m_content;
};
