// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windowAbout.h"

#include "Version.h"
#include "windows/ReadableText.h"
#include "windows/TextFit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

QString windowAbout::aboutText() {
    const QChar cr(13);
    return QStringLiteral("Morvane Assistant " MORVANE_VERSION) + cr + QStringLiteral("23.9.2005") +
           cr + cr +
           QStringLiteral("Utility prepare downloaded PocketQuery files from the geocaching web "
                          "site for easier import into the Series 60 GPS Application Morvane.") +
           cr + cr;
}

int windowAbout::titleBarWidth(const QString& title, const QFont& desktop) {
    // Title bars commonly set the title in bold, a little larger than the desktop's font, with
    // an icon on one side and up to four buttons on the other, each about a line high.
    QFont bold = desktop;
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(title) + 6 * (metrics.height() + 4);
}

windowAbout::windowAbout(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Morvane Assistant"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("StaticText1"));
    // A label breaks lines at line feeds only; the carriage returns stay in aboutText().
    text->setText(aboutText().replace(QChar(13), QChar(10)));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text covers most of the window: a press on it is a press in the window.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window and its text as drawn for a font of about 9 points, grown by one factor where
    // the desktop's font needs more room.
    const QRect table(20, 14, 270, 149);
    const double factor = TextFit::factor({{text, table}});
    QSize size = TextFit::scaled(QSize(kWidth, kHeight), factor);
    // The window manager writes the title in its title bar beside an icon and the buttons;
    // the window is made wide enough for all of it to show whole.
    size.setWidth(std::max(size.width(), titleBarWidth(windowTitle(), font())));
    setFixedSize(size);
    text->setGeometry(TextFit::scaled(table, factor));
    // Black on a light theme, as the window was drawn; the theme's own readable colours on a
    // dark one, like every other window of the program.
    ReadableText::keep(this);
}

bool windowAbout::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QWidget::event(event);
}

void windowAbout::mousePressEvent(QMouseEvent* event) {
    event->accept();
    hide();
}

void windowAbout::keyPressEvent(QKeyEvent* event) {
    // Esc closes the panel as its title bar's close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
