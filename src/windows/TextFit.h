// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// The windows place their controls at the pixel geometry of their layout tables, drawn for a
// desktop font of about 9 points. With a larger font a text would be cut; then the whole
// window grows by one factor, positions and sizes alike, until every text shows whole. Where
// every text fits, the factor is 1 and the tables' geometry stays exactly as it is.
namespace TextFit {

// A control and the rectangle its window's table gives it.
struct Placement {
    QWidget* control;
    QRect table;
};

// The smallest factor, 1 or more, at which every text of `controls` shows whole in its
// table's rectangle grown by that factor, at each control's own font.
double factor(const std::vector<Placement>& controls);

// Whether `control` shows its text whole at `size`: the text's width and height by the
// control's font metrics plus what the style draws around it (a check box's indicator, a
// button's margins and frame). Controls without a text always fit.
bool fits(const QWidget* control, const QSize& size);

// A table's rectangle grown by `factor`: its edges scaled, so that neighbours stay apart as
// in the table.
QRect scaled(const QRect& table, double factor);
QSize scaled(const QSize& table, double factor);

} // namespace TextFit
