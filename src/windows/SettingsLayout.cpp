// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsLayout.h"

#include "windows/ElidedLabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SettingsLayout {

namespace {

// The row's text with its access letter marked, where it has one.
QString textWithAccessLetter(const ControlRow& row) {
    QString text = QString::fromUtf8(row.text);
    // Every entry with this row's name inserts "&" before the first, case-sensitive occurrence of
    // its letter. For example, 'S' turns "Split GPX File into Parts" into "&Split GPX File into
    // Parts". A letter absent from the text leaves it unchanged.
    for (const AccessLetter& access : kAccessLetters) {
        if (qstrcmp(access.name, row.name) != 0)
            continue;
        const qsizetype at = text.indexOf(QLatin1Char(access.letter));
        if (at >= 0)
            text.insert(at, u'&');
    }
    return text;
}

} // namespace

QWidget* createControl(const ControlRow& row, QWidget* parent) {
    const QString text = textWithAccessLetter(row);
    // Rows without AlignRight align left.
    const Qt::Alignment horizontal = (row.flags & AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    QWidget* w = nullptr;
    switch (row.kind) {
    case Kind::StaticText: {
        QLabel* label = nullptr;
        // Facts are elided labels. Whole wins over ElideMiddle, and a fact with neither flag
        // elides at its right end.
        if (row.flags & Fact) {
            auto* fact = new ElidedLabel(parent);
            fact->setElideMode((row.flags & Whole)         ? Qt::ElideNone
                               : (row.flags & ElideMiddle) ? Qt::ElideMiddle
                                                           : Qt::ElideRight);
            label = fact;
        } else {
            label = new QLabel(parent);
        }
        label->setText(text);
        // Wrapped text starts at the top of its rectangle, while single-line text is centred
        // vertically.
        label->setAlignment(horizontal | ((row.flags & Wrap) ? Qt::AlignTop : Qt::AlignVCenter));
        label->setWordWrap(row.flags & Wrap);
        w = label;
        break;
    }
    case Kind::EditField: {
        auto* field = new QLineEdit(text, parent);
        field->setAlignment(horizontal | Qt::AlignVCenter);
        // A folder dropped on the field must reach the window, not become text.
        field->setAcceptDrops(false);
        w = field;
        break;
    }
    case Kind::CheckBox: {
        auto* box = new QCheckBox(text, parent);
        box->setChecked(row.flags & Checked);
        w = box;
        break;
    }
    case Kind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(row.flags & DefaultButton);
        // With auto-default off, focus never makes a button the default. Only a row flagged
        // DefaultButton is the default.
        button->setAutoDefault(false);
        w = button;
        break;
    }
    case Kind::Separator: {
        auto* rule = new QFrame(parent);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        w = rule;
        break;
    }
    }
    // Each case of the switch sets w, since all five kinds are handled. The row's name becomes the
    // object name, through which the tab order, captions and access letters refer to the control.
    w->setObjectName(QString::fromLatin1(row.name));
    const QRect geometry(row.left, row.top, row.width, row.height);
    // An elided label receives its rectangle through its own place() instead of setGeometry.
    if (auto* fact = qobject_cast<ElidedLabel*>(w))
        fact->place(geometry);
    else
        w->setGeometry(geometry);
    if (row.flags & Bold) {
        QFont font = w->font();
        font.setBold(true);
        w->setFont(font);
    }
    if (row.helpTag)
        w->setToolTip(QString::fromUtf8(row.helpTag));
    // This enables every control whose row lacks Disabled, so the row alone decides the state.
    w->setEnabled(!(row.flags & Disabled));
    return w;
}

} // namespace SettingsLayout
