// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

// The About panel: name, version, date and purpose of the program. It hides itself as soon
// as it stops being the active window or is clicked; closing it (also by Esc) destroys it.
class windowAbout : public QWidget {
    Q_OBJECT
public:
    // The application keeps one at a time.
    explicit windowAbout(QWidget* parent = nullptr);

    // The six lines of the text, separated by carriage returns.
    static QString aboutText();

    // The size at the font the window was drawn for; a larger font makes it grow.
    static constexpr int kWidth = 310;
    static constexpr int kHeight = 183;

    // The width a title bar needs to show `title` whole beside its icon and buttons, at the
    // desktop's font.
    static int titleBarWidth(const QString& title, const QFont& desktop);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
