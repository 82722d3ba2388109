// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

bool ElidedLabel::isElided() const {
    // The whole text at the label's font is measured against the area inside its margins; a text
    // exactly as wide still shows whole.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    // Only the painted copy is shortened; text() keeps the whole string.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    // The label's alignment, palette, enabled state and foreground role are kept, as QLabel would
    // paint them.
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // Only a shortened text needs its whole form on hover; a tooltip that repeats what is
    // shown would be noise.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A tooltip set on the label is left to QLabel, since the test above skips it.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Marking the event handled keeps QLabel from showing a tooltip of its own.
        return true;
    }
    return QLabel::event(event);
}
