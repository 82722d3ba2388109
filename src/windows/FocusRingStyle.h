// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The desktop's style, with a keyboard focus that can be seen: where a style marks the focus
// with a faint line (or not at all, as on check boxes and push buttons), this draws a solid
// outline two pixels wide that stands out at least 3 : 1 against the window's background, on
// a light theme and a dark one. As before, it shows once the keyboard has moved the focus.
class FocusRingStyle : public QProxyStyle {
public:
    // Over the application's current style.
    FocusRingStyle();

    // The outline's colour in `palette`: the theme's highlight where it stands out enough from
    // the window's background, else its text colour, made to read there.
    static QColor ringColour(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    // The outline, two pixels wide, just inside `rect`.
    static void drawRing(const QRect& rect, const QStyleOption* option, QPainter* painter);
};
