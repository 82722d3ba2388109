// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/FocusRingStyle.h"

#include "windows/Contrast.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

namespace {

// What a focus indicator keeps against what surrounds it (WCAG, non-text contrast).
constexpr double kRingContrast = 3.0;
constexpr int kRingWidth = 2;

} // namespace

FocusRingStyle::FocusRingStyle() : QProxyStyle() {}

QColor FocusRingStyle::ringColour(const QPalette& palette) {
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    if (Contrast::ratio(highlight, background) >= kRingContrast)
        return highlight;
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return Contrast::isLight(background) ? Contrast::darkenedToRead(text, background)
                                         : Contrast::lightenedToRead(text, background);
}

void FocusRingStyle::drawRing(const QRect& rect, const QStyleOption* option, QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ringColour(option->palette), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const int inset = kRingWidth / 2;
    painter->drawRect(rect.adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Only once the keyboard has moved the focus, as the style itself does; a push button's
    // ring is drawn with the button.
    if ((option->state & State_KeyboardFocusChange) && !qobject_cast<const QPushButton*>(widget))
        drawRing(option->rect, option, painter);
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // A push button is outlined whole, at its edge against the window.
    if (element == CE_PushButton && (option->state & State_HasFocus) &&
        (option->state & State_KeyboardFocusChange))
        drawRing(option->rect, option, painter);
}
