// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ScreenFit.h"

#include <QFrame>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace ScreenFit {

QWidget* scrollWhereTooTall(QWidget* window, QWidget* content, int bandTop,
                            std::initializer_list<QPushButton*> buttons) {
    // Without a screen there is nothing to measure against, so the window is left as it is and
    // null is returned.
    const QScreen* shown = window->screen();
    if (!shown)
        return nullptr;
    // The window's layout must be a QVBoxLayout, because the cast is not checked.
    auto* box = static_cast<QVBoxLayout*>(window->layout());
    const QRect available = shown->availableGeometry();
    const int menu = box->menuBar() ? box->menuBar()->sizeHint().height() : 0;
    // The window manager's title bar and borders are not known before the window is shown;
    // they take about two lines of the desktop's font.
    const int frame = 2 * window->fontMetrics().height() + 8;
    // The content's current size is the table's size already grown by the font, so the test is
    // whether menu plus content plus frame fits the screen's height, and whether content plus 8
    // pixels fits its width.
    const QSize size = content->size();
    if (menu + size.height() + frame <= available.height() && size.width() + 8 <= available.width())
        return nullptr;

    auto* bar = new QWidget(window);
    bar->setObjectName(QStringLiteral("buttonBar"));
    // The bar takes the band from bandTop to the content's bottom. For example, content 560×650
    // with bandTop 605 gives a bar of 560×45.
    bar->setFixedSize(size.width(), size.height() - bandTop);
    for (QPushButton* button : buttons) {
        // The geometry is read before the button is reparented, then shifted up by bandTop, so
        // each button keeps its place within the band.
        const QRect at = button->geometry().translated(0, -bandTop);
        button->setParent(bar);
        button->setGeometry(at);
    }
    // The content is cut at bandTop, so the area scrolls only what lies above the buttons.
    content->setFixedSize(size.width(), bandTop);

    auto* options = new QScrollArea(window);
    options->setObjectName(QStringLiteral("optionsArea"));
    options->setFrameShape(QFrame::NoFrame);
    options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    options->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content leaves the box layout before the scroll area takes it over.
    box->removeWidget(content);
    options->setWidget(content);
    const int scrollBar = options->verticalScrollBar()->sizeHint().width();
    // This is the height left for the scrolling area once frame, menu bar and button bar are set
    // aside.
    const int room = available.height() - frame - menu - bar->height();
    // The area is never shorter than the bar, even when the room is smaller or negative.
    options->setFixedSize(size.width() + scrollBar, std::max(room, bar->height()));
    // The bar is widened by the scroll bar so it lines up with the area above it.
    bar->setFixedWidth(size.width() + scrollBar);
    box->addWidget(options);
    box->addWidget(bar);
    return bar;
}

void keepBottomOnScreen(QWidget* window) {
    const QScreen* shown = window->screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    const QRect outer = window->frameGeometry();
    // The window moves up only when its bottom is off the screen and it is not taller than the
    // screen. It moves by the overhang: with an available bottom of 767 and a frame bottom of 800,
    // it rises 33 pixels.
    if (outer.bottom() > available.bottom() && outer.height() <= available.height())
        window->move(window->x(), window->y() - (outer.bottom() - available.bottom()));
}

} // namespace ScreenFit
