// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "windows/myMenuBar.h"
#include "windows/windowAbout.h"
#include "windows/windowSettings.h"

#include <QAction>
#include <QClipboard>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using driver::child;

namespace {

// Looks up the one shared menu action by its object name. The same action is used by every window.
QAction* item(const char* name) {
    return App::instance()->menus()->item(QString::fromLatin1(name));
}

// topLevelWidgets also lists hidden widgets, so this counts About windows that still exist, shown
// or not.
int aboutWindows() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        count += qobject_cast<windowAbout*>(top) ? 1 : 0;
    return count;
}

} // namespace

// QTest runs the slots in the order they are declared, so the first slot sees the window that main
// opened. `cleanup` then closes every window after each test, so each later test starts with no
// window.
class AppTest : public QObject {
    Q_OBJECT

    App* app() const { return App::instance(); }

    windowSettings* newWindow() { return driver::newSettingsWindow(); }

private slots:
    // Runs first, on the window that start-up opened.
    void startUpOpensOneEmptyWindow() {
        QCOMPARE(app()->windowCount(), 1);
        auto* first = qobject_cast<windowSettings*>(app()->windowAt(0));
        QVERIFY(first);
        // The window that start-up opened must be the one the application keeps as its first
        // window.
        QCOMPARE(first, App::instance()->firstWindow());
        QCOMPARE(first->windowTitle(), QStringLiteral("Untitled Project"));
        // No project is loaded, so the window has nothing to show yet.
        QVERIFY(!first->project);
        QVERIFY(item("menuItemCloseWindow")->isEnabled());
        // Where no menu bar stays on screen without windows, closing the last one ends the
        // program.
        QCOMPARE(QGuiApplication::quitOnLastWindowClosed(),
                 QSysInfo::productType() != QStringLiteral("macos"));

        // The menus sit above the content, which keeps its size.
        auto* bar = child<QMenuBar>(first, "menuBar");
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QWidget* content = child<QWidget>(first, "contentArea");
        QCOMPARE(content->size(), QSize(557, 657));
        QVERIFY(content->y() >= bar->geometry().bottom());

        QPointer<windowSettings> closed = first;
        // Cancel closes the window with a deferred delete. The pointer only becomes null once the
        // posted DeferredDelete events have been delivered.
        QTest::mouseClick(child<QPushButton>(first, "btnCancel"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(closed.isNull());
        QCOMPARE(app()->windowCount(), 0);
        // With no window left, Close Window has nothing to act on and is disabled.
        QVERIFY(!item("menuItemCloseWindow")->isEnabled());
    }

    // Runs after each test function and after each data row, so every test begins with no window
    // open.
    void cleanup() { driver::closeAllWindows(); }

    void menusHoldTheItemsOfTheTable_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("menuText");
        // name|text|shortcut per item, "-" for a separator.
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "FileMenu"
                              << "&File"
                              << QStringList{
                                     "menuItemOpenFolder|&Open Folder...|Ctrl+O",
                                     "menuItemOpenZip|Open &Pocket Query Zip...|Ctrl+Shift+O",
                                     "menuItemNewWindow|&New Window|Ctrl+N",
                                     "menuItemCloseWindow|&Close Window|Ctrl+W",
                                     "menuItemAbout|&About...|",
                                     "FileQuit|&Quit|Ctrl+Q"};
        QTest::newRow("Edit") << "EditMenu"
                              << "&Edit"
                              << QStringList{
                                     "EditUndo|&Undo|Ctrl+Z",   "UntitledMenu1|-|",
                                     "EditCut|Cu&t|Ctrl+X",     "EditCopy|&Copy|Ctrl+C",
                                     "EditPaste|&Paste|Ctrl+V", "EditClear|C&lear|",
                                     "UntitledMenu0|-|",        "EditSelectAll|Select &All|Ctrl+A"};
    }

    // Each row is checked against the one bar: exactly File then Edit, then each action of the
    // row's menu in order, by name, separator, text and shortcut.
    void menusHoldTheItemsOfTheTable() {
        QFETCH(QString, menu);
        QFETCH(QString, menuText);
        QFETCH(QStringList, items);
        windowSettings* w = newWindow();
        auto* bar = child<QMenuBar>(w, "menuBar");
        QCOMPARE(bar->actions().size(), 2);
        QCOMPARE(bar->actions().at(0)->text(), QStringLiteral("&File"));
        QCOMPARE(bar->actions().at(1)->text(), QStringLiteral("&Edit"));

        auto* m = bar->findChild<QMenu*>(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), menuText);
        const QList<QAction*> actions = m->actions();
        QCOMPARE(actions.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Every entry has three fields, even with no shortcut. "EditClear|C&lear|" gives an
            // empty third part, and QKeySequence("") is empty, which matches an action with no
            // shortcut.
            const QStringList parts = items[i].split(u'|');
            QAction* a = actions[i];
            QCOMPARE(a->objectName(), parts[0]);
            QCOMPARE(a->isSeparator(), parts[1] == u"-");
            // A separator is a line; a text on it would be drawn beside the line.
            QCOMPARE(a->text(), a->isSeparator() ? QString() : parts[1]);
            QCOMPARE(a->shortcut(), QKeySequence(parts[2]));
            // Every window shows the same items, not copies.
            QCOMPARE(a, App::instance()->menus()->item(parts[0]));
        }
    }

    void everyItemHasAnAccessLetterOfItsOwn() {
        windowSettings* w = newWindow();
        auto* bar = child<QMenuBar>(w, "menuBar");
        QVERIFY(bar);
        QStringList seenMenus;
        for (QAction* menuAction : bar->actions()) {
            // The mnemonic is the letter after "&": "&File" gives Alt+F.
            seenMenus << QKeySequence::mnemonic(menuAction->text()).toString();
            QMenu* menu = menuAction->menu();
            QVERIFY(menu);
            QStringList letters;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                // "&Open Folder..." gives Alt+O. Every item must have a letter, and no two items
                // of one menu may share one. Separators are skipped.
                const QKeySequence letter = QKeySequence::mnemonic(a->text());
                QVERIFY2(!letter.isEmpty(), qPrintable(a->text()));
                const QString key = letter.toString();
                QVERIFY2(!letters.contains(key), qPrintable(menu->title() + u' ' + a->text()));
                letters << key;
                // Three dots, as every item that asks something more before it acts.
                QVERIFY2(!a->text().contains(QChar(0x2026)), qPrintable(a->text()));
            }
            // Each menu has six lettered items, so a menu losing most of its items fails here.
            QVERIFY(letters.size() >= 5);
        }
        QCOMPARE(seenMenus, (QStringList{QStringLiteral("Alt+F"), QStringLiteral("Alt+E")}));
    }

    void closeWindowIsDisabledWithoutAWindow() {
        QCOMPARE(app()->windowCount(), 0);
        // The menu states are refreshed by hand, since no window change triggers it.
        app()->EnableMenuItems();
        QVERIFY(!item("menuItemCloseWindow")->isEnabled());
        QVERIFY(item("menuItemNewWindow")->isEnabled());
        QVERIFY(item("menuItemAbout")->isEnabled());
        QVERIFY(item("FileQuit")->isEnabled());
        // Triggering a disabled action does nothing, so no window opens or closes.
        item("menuItemCloseWindow")->trigger();
        QCOMPARE(app()->windowCount(), 0);

        windowSettings* w = newWindow();
        QVERIFY(w);
        QVERIFY(item("menuItemCloseWindow")->isEnabled());
    }

    void closeWindowClosesTheFrontmostWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::newRow("a settings window") << "settings";
        QTest::newRow("the About window") << "about";
    }

    // Ctrl+W must close only the frontmost window. With the About window in front, both settings
    // windows stay; otherwise the second one goes and the first stays.
    void closeWindowClosesTheFrontmostWindow() {
        QFETCH(QString, front);
        QPointer<windowSettings> behind = newWindow();
        QPointer<windowSettings> second = newWindow();
        QPointer<QWidget> frontmost = second.data();
        if (front == u"about") {
            app()->_menuItemAbout_Action();
            frontmost = App::instance()->aboutWindow();
        }
        QVERIFY(driver::activate(frontmost));
        // Index 0 is the frontmost window, which the shortcut is expected to act on.
        QCOMPARE(app()->windowAt(0), frontmost.data());

        // The shortcut works in every window, also in the About window without a menu bar.
        QTest::keyClick(frontmost, Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frontmost.isNull());
        QVERIFY(behind);
        QCOMPARE(second.isNull(), front == u"settings");
        QCOMPARE(aboutWindows(), 0);

        if (front == u"about") {
            // The next About makes a fresh window like the first.
            app()->_menuItemAbout_Action();
            windowAbout* fresh = App::instance()->aboutWindow();
            QVERIFY(fresh->isVisible());
            QCOMPARE(fresh->windowTitle(), QStringLiteral("About Morvane Assistant"));
            QCOMPARE(aboutWindows(), 1);
        }
    }

    void newWindowAlwaysAddsAWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::newRow("an empty settings window") << "settings";
        QTest::newRow("the About window") << "about";
    }

    // Ctrl+N always adds a window, even when an empty window is in front and could be reused. The
    // new window takes index 0.
    void newWindowAlwaysAddsAWindow() {
        QFETCH(QString, front);
        windowSettings* empty = newWindow();
        QWidget* frontmost = empty;
        if (front == u"about") {
            app()->_menuItemAbout_Action();
            frontmost = App::instance()->aboutWindow();
        }
        QVERIFY(driver::activate(frontmost));
        const int before = app()->windowCount();
        QTest::keyClick(frontmost, Qt::Key_N, Qt::ControlModifier);
        auto* added = qobject_cast<windowSettings*>(app()->windowAt(0));
        QVERIFY(added);
        QVERIFY(added != empty);
        QCOMPARE(added->windowTitle(), QStringLiteral("Untitled Project"));
        QVERIFY(!added->project);
        QCOMPARE(empty->windowTitle(), QStringLiteral("Untitled Project"));
        // The About window hides when the new window takes the front.
        const int aboutHidden = front == u"about" ? 1 : 0;
        QTRY_COMPARE(app()->windowCount(), before + 1 - aboutHidden);
    }

    void aboutTwiceGivesOneWindow() {
        newWindow();
        app()->_menuItemAbout_Action();
        QPointer<windowAbout> first = App::instance()->aboutWindow();
        // The menu's About, triggered again, shows the existing window rather than a second one.
        item("menuItemAbout")->trigger();
        QCOMPARE(aboutWindows(), 1);
        QCOMPARE(App::instance()->aboutWindow(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(app()->windowAt(0), first.data());
        // The layout's height; wider where the title bar needs it for the whole title.
        QCOMPARE(first->height(), 183);
        QVERIFY(first->width() >= 310);
        // Equal minimum and maximum sizes: the window cannot be resized.
        QCOMPARE(first->minimumSize(), first->maximumSize());
        QCOMPARE(first->windowTitle(), QStringLiteral("About Morvane Assistant"));

        // The text's lines are separated by carriage returns (13), while the label shows them with
        // line feeds (10). The split on line feeds below must give the same six lines.
        const QStringList lines = windowAbout::aboutText().split(QChar(13));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("Morvane Assistant 1.0"));
        QCOMPARE(lines[1], QStringLiteral("23.9.2005"));
        QVERIFY(lines[2].isEmpty() && lines[4].isEmpty() && lines[5].isEmpty());
        QVERIFY(lines[3].contains(QStringLiteral("geocaching web site")));
        auto* text = child<QLabel>(first, "StaticText1");
        QCOMPARE(text->geometry(), QRect(20, 14, 270, 149));
        QCOMPARE(text->text().split(QChar(10)), lines);
    }

    void aboutHidesAndComesBackUnchanged_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("another window activated") << "deactivate";
        QTest::newRow("a click in the window") << "window";
        QTest::newRow("a click on the text") << "text";
    }

    // Each of the three ways hides the window without deleting it. The next About shows the very
    // same object again, in front.
    void aboutHidesAndComesBackUnchanged() {
        QFETCH(QString, how);
        windowSettings* w = newWindow();
        app()->_menuItemAbout_Action();
        QPointer<windowAbout> about = App::instance()->aboutWindow();
        QVERIFY(driver::activate(about));

        if (how == u"deactivate")
            QVERIFY(driver::activate(w));
        else if (how == u"window")
            QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 175));
        else
            QTest::mouseClick(child<QLabel>(about, "StaticText1"), Qt::LeftButton, {},
                              QPoint(30, 10));
        QTRY_VERIFY(!about->isVisible());
        QVERIFY(about);
        QCOMPARE(app()->windowAt(0), w);

        app()->_menuItemAbout_Action();
        QCOMPARE(App::instance()->aboutWindow(), about.data());
        QVERIFY(about->isVisible());
        QCOMPARE(app()->windowAt(0), about.data());
    }

    void aboutReadsOnADarkThemeAndEscClosesIt_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("themeText");
        QTest::newRow("Adwaita dark") << QColor("#353535") << QColor("#eeeeec");
        // A theme whose own text is too dim to read: the window makes it lighter.
        QTest::newRow("dim dark") << QColor("#2b2b2b") << QColor("#6a6a6a");
        QTest::newRow("light") << QColor("#f6f5f4") << QColor("#2e3436");
    }

    void aboutReadsOnADarkThemeAndEscClosesIt() {
        QFETCH(QColor, window);
        QFETCH(QColor, themeText);
        const QPalette before = QApplication::palette();
        QPalette theme = before;
        theme.setColor(QPalette::Window, window);
        theme.setColor(QPalette::WindowText, themeText);
        // The theme is set for the whole application. The posted events carry the palette change
        // to widgets before the About window is built.
        QApplication::setPalette(theme);
        QCoreApplication::sendPostedEvents();

        newWindow();
        app()->_menuItemAbout_Action();
        QPointer<windowAbout> about = App::instance()->aboutWindow();
        QVERIFY(driver::activate(about));
        auto* text = child<QLabel>(about, "StaticText1");
        // Both the Active and Inactive groups are checked, so the text stays readable while
        // another window has the focus.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor ink = text->palette().color(group, QPalette::WindowText);
            const QColor paper = about->palette().color(group, QPalette::Window);
            QCOMPARE(paper, window);
            // The WCAG measure: relative luminance of each colour, then (L1 + 0.05) / (L2 + 0.05).
            const auto luminance = [](const QColor& c) {
                const auto lin = [](double v) {
                    // Converts an sRGB channel from 0..1 into linear light.
                    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
            };
            // For the "dim dark" row: #2b2b2b has a luminance of about 0.024 and #6a6a6a about
            // 0.144. That gives (0.144 + 0.05) / (0.024 + 0.05) ≈ 2.6, so the window must lighten
            // its text to at least about 0.28 luminance to reach 4.5.
            const double a = luminance(ink), b = luminance(paper);
            const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(
                         QStringLiteral("%1 on %2: %3").arg(ink.name(), paper.name()).arg(ratio)));
        }

        // Esc closes the window for good: it is deleted, not hidden as in the test above. The
        // theme is restored afterwards, so the tests that follow see the palette they started
        // with.
        QTest::keyClick(about, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(about.isNull());
        QCOMPARE(aboutWindows(), 0);
        QApplication::setPalette(before);
        QCoreApplication::sendPostedEvents();
    }

    void editCommandsActOnTheFocusedField() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        windowSettings* w = newWindow();
        // Loading a folder with a Pocket Query brings up the fields. The focused field starts as
        // "250", all selected.
        app()->startNewProject(FolderItem(folder), false, w);
        QVERIFY(driver::activate(w));
        auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
        QTRY_VERIFY(field->hasFocus());

        const struct {
            const char* command;
            const char* text;
            const char* selected;
        } steps[] = {
            {"EditCut", "", ""},        {"EditPaste", "250", ""}, {"EditSelectAll", "250", "250"},
            {"EditCopy", "250", "250"}, {"EditClear", "", ""},    {"EditUndo", "250", "250"},
        };
        // The steps act on each other's results. Cut leaves the field empty with "250" on the
        // clipboard; Paste brings it back; Select All and Copy keep it; Clear empties the field;
        // Undo restores "250", selected.
        for (const auto& step : steps) {
            // As a user does: open the Edit menu, then choose the item.
            emit App::instance()->menus()->menuAboutToShow();
            QVERIFY2(item(step.command)->isEnabled(), step.command);
            item(step.command)->trigger();
            QVERIFY2(field->text() == QLatin1String(step.text), step.command);
            QVERIFY2(field->selectedText() == QLatin1String(step.selected), step.command);
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("250"));
    }

    // Each digit is one item, in the order Undo, Cut, Copy, Paste, Clear, Select All.
    void editItemsAreEnabledByWhatTheFocusedFieldOffers() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        windowSettings* w = newWindow();
        const auto states = [] {
            emit App::instance()->menus()->menuAboutToShow();
            QString s;
            for (const char* name :
                 {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
                s += item(name)->isEnabled() ? u'1' : u'0';
            return s;
        };
        QGuiApplication::clipboard()->setText(QStringLiteral("75"));
        // An empty window: no text field can take the focus.
        QCOMPARE(states(), QStringLiteral("000000"));

        app()->startNewProject(FolderItem(folder), false, w);
        QVERIFY(driver::activate(w));
        auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("250"));
        // With "250" selected and "75" on the clipboard, everything except Undo is available.
        QCOMPARE(states(), QStringLiteral("011111"));
        field->deselect();
        // Without a selection, Cut, Copy and Clear turn off; Paste and Select All remain.
        QCOMPARE(states(), QStringLiteral("000101"));
        QTest::keyClick(field, Qt::Key_Backspace);
        // Backspace deletes a character before the cursor, which gives Undo something to undo.
        QCOMPARE(states(), QStringLiteral("100101"));
        QGuiApplication::clipboard()->clear();
        // An empty clipboard leaves nothing to paste.
        QCOMPARE(states(), QStringLiteral("100001"));
    }

    void openDocumentRequestsAreIgnored() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        windowSettings* w = newWindow();
        const int before = app()->windowCount();
        QFileOpenEvent request(folder);
        // The event starts out ignored, so its acceptance afterwards shows the application took
        // it. It still opens no window and loads no project.
        request.ignore();
        QVERIFY(QCoreApplication::sendEvent(app(), &request));
        QVERIFY(request.isAccepted());
        QCOMPARE(app()->windowCount(), before);
        QCOMPARE(w->windowTitle(), QStringLiteral("Untitled Project"));
        QVERIFY(!w->project);
    }
};

// The App must exist before the tests, since they reach it through App::instance.
// openDefaultWindow gives the first slot its start-up window.
int main(int argc, char** argv) {
    App app(argc, argv);
    app.openDefaultWindow();
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
