// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ReadableText.h"

#include "windows/Contrast.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

namespace {

// The property that holds a control's tone.
constexpr char kToneProperty[] = "readableTextTone";
// The object name of a window's follower, so that a window gets one only.
constexpr char kFollowerName[] = "readableTextFollower";

// The palette roles a control draws its text with and the background behind that text, as
// the styles draw them.
struct Roles {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};

// False for a widget that shows no text of its own.
bool rolesOf(const QWidget* control, Roles& roles) {
    if (qobject_cast<const QLineEdit*>(control) ||
        qobject_cast<const QAbstractScrollArea*>(control))
        roles = {QPalette::Text, QPalette::Base};
    else if (qobject_cast<const QCheckBox*>(control) ||
             qobject_cast<const QRadioButton*>(control) || qobject_cast<const QLabel*>(control))
        roles = {QPalette::WindowText, QPalette::Window};
    else if (qobject_cast<const QPushButton*>(control))
        roles = {QPalette::ButtonText, QPalette::Button};
    else if (qobject_cast<const QMenuBar*>(control))
        roles = {QPalette::ButtonText, QPalette::Window};
    else
        return false;
    return true;
}

void colour(QWidget* control, const QPalette& theme) {
    Roles roles;
    if (!rolesOf(control, roles))
        return;
    const bool warning =
        control->property(kToneProperty).toInt() == int(ReadableText::Tone::Warning);
    // A fresh palette sets only the text roles; everything else follows the theme, also
    // after it changes.
    QPalette own;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor background = theme.color(group, roles.background);
        own.setColor(group, roles.text,
                     warning ? Contrast::warningText(background)
                             : Contrast::plainText(background, theme.color(group, roles.text)));
    }
    control->setPalette(own);
}

void colourAll(QWidget* window) {
    const QPalette theme = window->palette();
    // Dialogs the window owns keep their own colours.
    for (QWidget* control : window->findChildren<QWidget*>())
        if (control->window() == window)
            colour(control, theme);
}

// Colours a window's controls again whenever the window's palette changes: the theme was
// switched, or the application's palette was replaced.
class PaletteFollower : public QObject {
public:
    explicit PaletteFollower(QWidget* window) : QObject(window), m_window(window) {
        setObjectName(QLatin1String(kFollowerName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && (event->type() == QEvent::PaletteChange ||
                                    event->type() == QEvent::ApplicationPaletteChange))
            colourAll(m_window);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

void ReadableText::keep(QWidget* window) {
    if (!window->findChild<QObject*>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly))
        new PaletteFollower(window);
    colourAll(window);
}

void ReadableText::setTone(QWidget* control, Tone tone) {
    control->setProperty(kToneProperty, int(tone));
    colour(control, control->window()->palette());
}
