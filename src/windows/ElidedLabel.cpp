// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_mode = mode;
    fitText();
}

void ElidedLabel::setFact(const QString& text, const QString& tip) {
    setText(text);
    setToolTip(tip);
    fitText();
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::place(const QRect& geometry) {
    m_laidOutWidth = geometry.width();
    setGeometry(geometry);
    fitText();
}

void ElidedLabel::fitText() {
    if (m_mode == Qt::ElideNone && m_laidOutWidth >= 0) {
        // "20000" shortened to "200…" would show a wrong number. The label takes the room it
        // needs to its right, where the window keeps free space beside a number or a date, and
        // is drawn over the empty end of its neighbour.
        const int margins = width() - contentsRect().width();
        const int needed = fontMetrics().horizontalAdvance(text()) + margins + 1;
        int wanted = std::max(m_laidOutWidth, needed);
        if (parentWidget())
            wanted = std::min(wanted, parentWidget()->width() - x());
        if (wanted != width())
            resize(wanted, height());
        if (wanted > m_laidOutWidth)
            raise();
    }
    // A screen reader hears the whole of a shortened text.
    setAccessibleDescription(isElided() ? text() : QString());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const Qt::TextElideMode mode = m_mode == Qt::ElideNone ? Qt::ElideRight : m_mode;
    const QString shown = fontMetrics().elidedText(text(), mode, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // Only a shortened text needs its whole form on hover; a tooltip that repeats what is
    // shown would be noise. A tooltip of its own (why a file is not found) always shows.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
