// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>

class QPushButton;
class QWidget;

// A window that fits the screen it opens on, whatever the desktop's font.
namespace ScreenFit {

// At a large desktop font a grown window can be taller than a laptop's screen, with its
// buttons below the screen's edge. Then `content` (laid out in `window`'s box layout, below
// its menu bar) scrolls in an area of its own ("optionsArea") and `buttons`, which stand in
// its band from `bandTop` down, move into a bar below it ("buttonBar"), always in view.
// Returns the bar; null where the window fits and stays as its table draws it.
QWidget* scrollWhereTooTall(QWidget* window, QWidget* content, int bandTop,
                            std::initializer_list<QPushButton*> buttons);

// A window manager may place a window lower than its screen has room for: its bottom, with
// the buttons, comes back onto the screen. Called once the window is shown.
void keepBottomOnScreen(QWidget* window);

} // namespace ScreenFit
