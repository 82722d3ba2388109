// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// One hook is shared by every call, created empty on first use.
MessageBox::Hook& hook() {
    static MessageBox::Hook h;
    return h;
}
} // namespace

void MessageBox::setHook(Hook h) {
    hook() = std::move(h);
}

void MessageBox::show(QWidget* parent, const QString& text) {
    // With a hook set, it gets the text and no dialog is built.
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}
