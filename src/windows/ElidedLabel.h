// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A one-line fact of the settings window. A name wider than the label shows shortened with
// "…" at its middle or end, with the whole text as a tooltip and accessible description; a
// number or a date is never cut: its label widens to the right, over free room, until the
// whole text shows. The text itself stays whole: what the program reads back from the label is
// what it put there.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Where a text too wide is shortened; Qt::ElideNone: never, the label widens instead.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_mode; }

    // Shows `text` (empty: nothing) as the fact, with `tip` as its tooltip when not empty.
    void setFact(const QString& text, const QString& tip = {});

    // Places the label as the window lays it out; a whole text may take more width later.
    void place(const QRect& geometry);

    // Whether the text is wider than the label, so that it shows shortened.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitText();

    Qt::TextElideMode m_mode = Qt::ElideRight;
    // The width the window laid the label out with; a whole text may take more.
    int m_laidOutWidth = -1;
};
