// SPDX-License-Identifier: GPL-3.0-or-later
// The program without a mouse: Open Folder, the order of Tab through the settings window, the
// size field's name for screen readers, where the focus goes, and a whole run by keys alone.

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBox.h"
#include "windows/myMenuBar.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using driver::child;

namespace {

// A key as the user types it: to the widget with the keyboard focus, else to the active
// window.
void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), modifiers);
}

QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    return files;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // What the folder chooser answers, and how often it was asked.
    QString m_answer;
    int m_asked = 0;
    // What happens on screen while the chooser is open.
    std::function<void()> m_whileAsking;
    QStringList m_messages;

    App* app() const { return App::instance(); }

    QString folder(const QString& name, bool gpx = true, bool prc = true) {
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.withGpx = gpx;
        pq.withPrc = prc;
        return writePocketQuery(m_tmp->path(), pq);
    }

    windowSettings* newWindow() { return driver::newSettingsWindow(); }

    // A window in front with a project opened through Open Folder, by its shortcut.
    windowSettings* openByKeyboard(const QString& path) {
        windowSettings* w = newWindow();
        if (!w)
            return nullptr;
        m_answer = path;
        key(Qt::Key_O, Qt::ControlModifier);
        return driver::waitForLoads() && driver::activate(w) ? w : nullptr;
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_answer.clear();
        m_asked = 0;
        m_whileAsking = {};
        m_messages.clear();
        FolderChooser::setHook([this] {
            ++m_asked;
            if (m_whileAsking)
                m_whileAsking();
            return m_answer;
        });
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }

    void cleanup() {
        driver::closeAllWindows();
        FolderChooser::setHook({});
        MessageBox::setHook({});
    }

    void openFolderOpensInTheSettingsWindowInFront_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("answered");
        // Where the folder opens: "front" in the settings window in front, "new" in a new one,
        // "-" nowhere.
        QTest::addColumn<QString>("opensIn");
        QTest::newRow("an empty settings window") << "empty" << true << "front";
        QTest::newRow("a settings window with a project") << "project" << true << "front";
        QTest::newRow("the About window") << "about" << true << "new";
        QTest::newRow("a finished processing window") << "run" << true << "new";
        QTest::newRow("no window") << "none" << true << "new";
        QTest::newRow("the chooser cancelled") << "project" << false << "-";
    }

    void openFolderOpensInTheSettingsWindowInFront() {
        QFETCH(QString, front);
        QFETCH(bool, answered);
        QFETCH(QString, opensIn);

        QPointer<windowSettings> behind = newWindow();
        QVERIFY(driver::dropFolder(behind, folder(QStringLiteral("Behind"))));
        QPointer<QWidget> frontmost;
        windowSettings* settingsInFront = nullptr;
        if (front == u"empty" || front == u"project") {
            settingsInFront = newWindow();
            if (front == u"project")
                QVERIFY(driver::dropFolder(settingsInFront, folder(QStringLiteral("Before"))));
            frontmost = settingsInFront;
        } else if (front == u"about") {
            app()->_menuItemAbout_Action();
            frontmost = App::instance()->aboutWindow();
            // The About window hides when the dialog takes the front, which leaves the
            // settings window behind in front when the dialog is answered.
            m_whileAsking = [] { App::instance()->aboutWindow()->hide(); };
        } else if (front == u"run") {
            windowSettings* started = newWindow();
            QVERIFY(driver::dropFolder(started, folder(QStringLiteral("Run"))));
            QTest::keyClick(started, Qt::Key_Return);
            frontmost = driver::finishedRun();
            QVERIFY(frontmost);
        } else {
            behind->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(behind.isNull());
            QCOMPARE(app()->windowCount(), 0);
        }
        if (frontmost)
            QVERIFY(driver::activate(frontmost));
        const int before = app()->windowCount();

        m_answer = answered ? folder(QStringLiteral("Chosen")) : QString();
        if (frontmost)
            key(Qt::Key_O, Qt::ControlModifier);
        else
            App::instance()->menus()->item(QStringLiteral("menuItemOpenFolder"))->trigger();
        QCOMPARE(m_asked, 1);
        QVERIFY(driver::waitForLoads());

        auto* opened = qobject_cast<windowSettings*>(app()->windowAt(0));
        if (opensIn == u"-") {
            QCOMPARE(app()->windowCount(), before);
            QCOMPARE(settingsInFront->windowTitle(), QStringLiteral("Settings for Before"));
            return;
        }
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), QStringLiteral("Settings for Chosen"));
        QCOMPARE(opened->project->name, QStringLiteral("Chosen"));
        if (opensIn == u"front") {
            QCOMPARE(opened, settingsInFront);
            QCOMPARE(app()->windowCount(), before);
        } else {
            QVERIFY(opened != behind);
            QTRY_COMPARE(app()->windowCount(), before + 1 - (front == u"about" ? 1 : 0));
        }
        // The window behind keeps its project.
        if (behind)
            QCOMPARE(behind->windowTitle(), QStringLiteral("Settings for Behind"));
        // As after a drop, the size field has the focus with its text selected.
        QVERIFY(driver::activate(opened));
        QCOMPARE(focusName(), QStringLiteral("fldMaxFileSIzeKB"));
        QCOMPARE(child<QLineEdit>(opened, "fldMaxFileSIzeKB")->selectedText(),
                 QStringLiteral("250"));
    }

    void openFolderTakesTheFolderTypedIntoTheDialog_data() {
        // How the user names the second folder: its whole path or its name in the folder shown.
        QTest::addColumn<bool>("wholePath");
        QTest::newRow("the whole path") << true;
        QTest::newRow("the name beside the first") << false;
    }

    void openFolderTakesTheFolderTypedIntoTheDialog() {
        QFETCH(bool, wholePath);
        // The real dialog this time, Qt's own, driven by its name field.
        FolderChooser::setHook({});
        const QString first = folder(QStringLiteral("pq50"));
        const QString second = folder(QStringLiteral("pq3000"));
        QString shownAtOpen;
        // Types `text` and Return into the dialog once it is up; what it showed is recorded.
        const auto typeIntoDialog = [&shownAtOpen](const QString& text) {
            auto* timer = new QTimer;
            timer->setInterval(20);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, text, &shownAtOpen] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                timer->stop();
                timer->deleteLater();
                shownAtOpen = QDir::cleanPath(dialog->directory().absolutePath());
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(field);
                // Pasted whole: typed key by key, the field's completer would offer the
                // folders along the way and take Return for itself.
                field->setFocus();
                field->setText(text);
                QTest::keyClick(field, Qt::Key_Return);
            });
            timer->start();
        };

        windowSettings* w = newWindow();
        QVERIFY(w);
        typeIntoDialog(first);
        key(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(driver::waitForLoads());
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for pq50"));

        // The dialog opens beside the folder last opened, in its parent; the sibling typed
        // there is the folder that opens, not the folder the dialog shows.
        QVERIFY(driver::activate(w));
        shownAtOpen.clear();
        typeIntoDialog(wholePath ? second : QStringLiteral("pq3000"));
        key(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(driver::waitForLoads());
        QCOMPARE(shownAtOpen, QDir::cleanPath(m_tmp->path()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for pq3000"));
        QCOMPARE(w->project->name, QStringLiteral("pq3000"));
        QCOMPARE(QDir::cleanPath(w->project->path), QDir::cleanPath(second));
    }

    void strayKeysCloseNothingWithoutARun_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("stray");
        for (const auto& [name, k] :
             {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Space", int(Qt::Key_Space)},
              std::pair{"Enter", int(Qt::Key_Enter)}}) {
            QTest::addRow("a fresh start, %s", name) << "fresh" << k;
            QTest::addRow("the window that Done opens, %s", name) << "after a run" << k;
            QTest::addRow("a folder with nothing to do, %s", name) << "nothing to do" << k;
        }
    }

    // Where there is no run to start, the only enabled button is "Cancel": it never has the
    // focus there, so a Return or a Space meant for something else closes nothing (with the
    // last window, it would quit). Tab still reaches it, and then Return closes on purpose.
    void strayKeysCloseNothingWithoutARun() {
        QFETCH(QString, window);
        QFETCH(int, stray);
        driver::closeAllWindows();
        QPointer<windowSettings> w;
        if (window == u"fresh") {
            app()->openDefaultWindow();
            w = App::instance()->firstWindow();
        } else if (window == u"after a run") {
            QPointer<windowSettings> opened = openByKeyboard(folder(QStringLiteral("Run")));
            QVERIFY(opened);
            key(Qt::Key_Return);
            QPointer<windowProcess> run = driver::finishedRun();
            QVERIFY(run);
            QVERIFY(driver::activate(run));
            key(Qt::Key_Return);
            QTRY_VERIFY(run.isNull());
            QTRY_VERIFY(app()->windowCount() == 1);
            w = qobject_cast<windowSettings*>(app()->windowAt(0));
        } else {
            w = openByKeyboard(folder(QStringLiteral("Empty"), false, false));
        }
        QVERIFY(w);
        QVERIFY(driver::activate(w));
        QVERIFY(!child<QPushButton>(w, "btnProcess")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "btnCancel")->hasFocus());
        const int windows = app()->windowCount();

        key(stray);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
        QVERIFY(w && w->isVisible());
        QCOMPARE(app()->windowCount(), windows);

        // Tab reaches "Cancel", and Return there closes the window as asked.
        for (int i = 0; i < 12 && focusName() != u"btnCancel"; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("btnCancel"));
        key(Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(w.isNull() || !w->isVisible());
    }

    // Every option and button has an access letter, once in the window and none of the menu
    // bar's; Alt and the letter acts on the control as a click does, and the caption's letter
    // takes the keyboard to the size field.
    void accessLettersAreUniqueAndAct() {
        windowSettings* w = openByKeyboard(folder(QStringLiteral("Letters")));
        QVERIFY(w);
        QMap<QChar, QString> owners;
        for (QMenu* menu : w->findChildren<QMenu*>()) {
            const QString title = menu->title();
            if (const qsizetype at = title.indexOf(u'&'); at >= 0 && at + 1 < title.size())
                owners.insert(title.at(at + 1).toUpper(), QStringLiteral("menu ") + title);
        }
        QVERIFY2(owners.contains(u'F') && owners.contains(u'E'),
                 qPrintable(owners.values().join(u',')));
        QStringList named;
        for (QWidget* control : w->findChildren<QWidget*>()) {
            QString text;
            if (qobject_cast<QCheckBox*>(control) || qobject_cast<QPushButton*>(control))
                text = static_cast<QAbstractButton*>(control)->text();
            else if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
                text = label->text();
            else
                continue;
            const QStringList parts = text.split(u'&');
            QVERIFY2(parts.size() == 2 && !parts[1].isEmpty(), qPrintable(control->objectName()));
            const QChar letter = parts[1].at(0).toUpper();
            QVERIFY2(!owners.contains(letter),
                     qPrintable(control->objectName() + u' ' + letter + u' ' + owners[letter]));
            owners.insert(letter, control->objectName());
            named << control->objectName();
        }
        named.sort();
        QStringList expected{"StaticText1",
                             "boxCreateZIP",
                             "boxDeleteSourceGPX",
                             "boxIncludeWaypoints",
                             "boxRemoveCacheDescriptions",
                             "boxRemoveHTML",
                             "boxRenameGPX",
                             "boxRenamePRC",
                             "boxSaveLog",
                             "boxSplitGPX",
                             "btnCancel",
                             "btnProcess"};
        QCOMPARE(named, expected);

        auto* deleteSource = child<QCheckBox>(w, "boxDeleteSourceGPX");
        const bool before = deleteSource->isChecked();
        // A button pressed by its letter shows itself pressed for a moment, then acts.
        key(Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(deleteSource->isChecked(), !before);
        key(Qt::Key_Tab);
        key(Qt::Key_M, Qt::AltModifier);
        QCOMPARE(focusName(), QStringLiteral("fldMaxFileSIzeKB"));
        key(Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<windowProcess*>(app()->windowAt(0)));
        QPointer<windowProcess> run = driver::finishedRun();
        QVERIFY(run);
        QCOMPARE(run->windowTitle(), QStringLiteral("Processing Letters"));
    }

    void tabGoesThroughTheWindowTopToBottom() {
        windowSettings* w = openByKeyboard(folder(QStringLiteral("Tab")));
        QVERIFY(w);
        QCOMPARE(child<QLineEdit>(w, "fldMaxFileSIzeKB")->accessibleName(),
                 QStringLiteral("Maximum File Size in KB"));
        // The enabled controls as the window shows them.
        const QStringList order{
            "boxSplitGPX",        "fldMaxFileSIzeKB", "boxRenameGPX",
            "boxDeleteSourceGPX", "boxRemoveHTML",    "boxRemoveCacheDescriptions",
            "boxRenamePRC",       "boxSaveLog",       "boxCreateZIP",
            "btnCancel",          "btnProcess"};
        QCOMPARE(focusName(), QStringLiteral("fldMaxFileSIzeKB"));
        QStringList forward{focusName()};
        for (int i = 0; i < order.size(); ++i) {
            key(Qt::Key_Tab);
            forward << focusName();
        }
        // From the field round to the field again.
        QCOMPARE(forward, order.mid(1) + order.mid(0, 2));
        QStringList backward{focusName()};
        for (int i = 0; i < order.size(); ++i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focusName();
        }
        QStringList reversed = forward;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(backward, reversed);

        // Reading order on screen: each control lies below the one before, or right of it
        // on the same row.
        for (int i = 1; i < order.size(); ++i) {
            const QRect a = child<QWidget>(w, qPrintable(order[i - 1]))->geometry();
            const QRect b = child<QWidget>(w, qPrintable(order[i]))->geometry();
            const bool sameRow = qAbs(a.center().y() - b.center().y()) < a.height() / 2;
            QVERIFY2(sameRow ? b.left() > a.right() : b.top() > a.top(), qPrintable(order[i]));
        }
    }

    void theFocusRule_data() {
        // Steps: "tab:NAME" moves the focus to NAME with Tab, "space" toggles the focused box,
        // "click:NAME" clicks a box, "open:NAME" opens another folder in the window.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("selected");

        QTest::newRow("a project opens") << QStringList{} << "fldMaxFileSIzeKB"
                                         << "250"
                                         << "250";
        for (const char* box :
             {"boxRenameGPX", "boxDeleteSourceGPX", "boxRenamePRC", "boxSaveLog"}) {
            const QString tab = QStringLiteral("tab:") + QLatin1String(box);
            QTest::addRow("%s by Space", box) << QStringList{tab, "space"} << box << "250"
                                              << "";
            // The fault this rule mends: the second Space blanked the size.
            QTest::addRow("%s by Space twice", box)
                << QStringList{tab, "space", "space"} << box << "250"
                << "";
            QTest::addRow("%s clicked", box)
                << QStringList{QStringLiteral("click:") + QLatin1String(box)} << box << "250"
                << "";
        }
        QTest::newRow("split cleared by Space")
            << QStringList{"tab:boxSplitGPX", "space"} << "boxSplitGPX"
            << "250"
            << "";
        // Enabling the field again leaves the focus on the box: the next Space toggles the
        // box once more instead of replacing the size.
        QTest::newRow("the field enabled again by Space")
            << QStringList{"tab:boxSplitGPX", "space", "space"} << "boxSplitGPX"
            << "250"
            << "";
        QTest::newRow("split toggled by Space three times")
            << QStringList{"tab:boxSplitGPX", "space", "space", "space"} << "boxSplitGPX"
            << "250"
            << "";
        QTest::newRow("the field enabled again by clicks")
            << QStringList{"click:boxSplitGPX", "click:boxSplitGPX"} << "boxSplitGPX"
            << "250"
            << "";
        QTest::newRow("another project opens while a box has the focus")
            << QStringList{"tab:boxRenamePRC", "open:Other"} << "fldMaxFileSIzeKB"
            << "250"
            << "250";
        QTest::newRow("another project opens with the split cleared")
            << QStringList{"tab:boxSplitGPX", "space", "open:Other"} << "boxSplitGPX"
            << "250"
            << "";
    }

    void theFocusRule() {
        QFETCH(QStringList, steps);
        QFETCH(QString, focus);
        QFETCH(QString, sizeText);
        QFETCH(QString, selected);

        windowSettings* w = openByKeyboard(folder(QStringLiteral("Focus")));
        QVERIFY(w);
        auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
        for (const QString& step : steps) {
            const QString arg = step.section(u':', 1);
            if (step.startsWith(u"tab:")) {
                for (int i = 0; i < 12 && focusName() != arg; ++i)
                    key(Qt::Key_Tab);
                QCOMPARE(focusName(), arg);
            } else if (step == u"space") {
                // Space goes wherever the focus is, as it does for the user.
                auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
                const bool was = box && box->isChecked();
                key(Qt::Key_Space);
                if (box)
                    QCOMPARE(box->isChecked(), !was);
            } else if (step.startsWith(u"click:")) {
                auto* box = w->findChild<QCheckBox*>(arg);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            } else if (step.startsWith(u"open:")) {
                m_answer = folder(arg);
                key(Qt::Key_O, Qt::ControlModifier);
                QVERIFY(driver::waitForLoads());
                QCOMPARE(w->windowTitle(), QStringLiteral("Settings for ") + arg);
                QVERIFY(driver::activate(w));
            }
        }
        QTRY_COMPARE(focusName(), focus);
        QCOMPARE(field->text(), sizeText);
        QCOMPARE(field->selectedText(), selected);
        // The size was never blanked, so a run stays possible.
        QCOMPARE(child<QPushButton>(w, "btnProcess")->isEnabled(),
                 child<QCheckBox>(w, "boxSplitGPX")->isChecked() ||
                     child<QCheckBox>(w, "boxRenamePRC")->isChecked());
    }

    void returnPressesTheFocusedButtonElseProcess_data() {
        // Where the focus is when Return is pressed, and what Return does: "run" starts a
        // run, "closed" closes the window.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Cancel") << "btnCancel"
                                << "closed";
        QTest::newRow("Process...") << "btnProcess"
                                    << "run";
        QTest::newRow("a check box") << "boxRenamePRC"
                                     << "run";
        QTest::newRow("the size field") << "fldMaxFileSIzeKB"
                                        << "run";
    }

    void returnPressesTheFocusedButtonElseProcess() {
        QFETCH(QString, focus);
        QFETCH(QString, outcome);
        QPointer<windowSettings> w = openByKeyboard(folder(QStringLiteral("Return")));
        QVERIFY(w);
        auto* renamePrc = child<QCheckBox>(w, "boxRenamePRC");
        const bool marked = renamePrc->isChecked();
        for (int i = 0; i < 12 && focusName() != focus; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focusName(), focus);

        key(Qt::Key_Return);
        if (outcome == u"closed") {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_VERIFY(w.isNull());
            for (QWidget* top : QApplication::topLevelWidgets())
                QVERIFY(!qobject_cast<windowProcess*>(top));
            return;
        }
        QPointer<windowProcess> run = driver::finishedRun();
        QVERIFY(run);
        QCOMPARE(run->windowTitle(), QStringLiteral("Processing Return"));
        // Return on a check box never changes its mark.
        QCOMPARE(renamePrc->isChecked(), marked);
    }

    void aWholeRunByTheKeyboard() {
        const QString path = folder(QStringLiteral("Keys"));
        windowSettings* w = newWindow();
        QVERIFY(w);
        // Ctrl+O and the chooser's answer.
        m_answer = path;
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_asked, 1);
        QVERIFY(driver::waitForLoads());
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for Keys"));
        QVERIFY(driver::activate(w));
        // The size first: it has the focus with its text selected, so typing replaces it.
        QCOMPARE(focusName(), QStringLiteral("fldMaxFileSIzeKB"));
        for (const auto k : {Qt::Key_6, Qt::Key_0})
            key(k);
        QCOMPARE(child<QLineEdit>(w, "fldMaxFileSIzeKB")->text(), QStringLiteral("60"));
        // Parts named after the folder, the source kept, the .prc file renamed, no log file.
        const struct {
            const char* name;
            bool space;
        } options[] = {{"boxRenameGPX", true},   {"boxDeleteSourceGPX", true},
                       {"boxRemoveHTML", false}, {"boxRemoveCacheDescriptions", false},
                       {"boxRenamePRC", false},  {"boxSaveLog", true}};
        for (const auto& option : options) {
            key(Qt::Key_Tab);
            QCOMPARE(focusName(), QLatin1String(option.name));
            if (option.space)
                key(Qt::Key_Space);
            QCOMPARE(focusName(), QLatin1String(option.name));
        }
        for (const char* off : {"boxRenameGPX", "boxDeleteSourceGPX", "boxSaveLog"})
            QVERIFY2(!child<QCheckBox>(w, off)->isChecked(), off);
        QVERIFY(child<QCheckBox>(w, "boxRenamePRC")->isChecked());

        // Return presses "Process...".
        key(Qt::Key_Return);
        QPointer<windowProcess> run = driver::finishedRun();
        QVERIFY(run);
        QCOMPARE(run->windowTitle(), QStringLiteral("Processing Keys"));
        QVERIFY(run->logText().contains(QStringLiteral("maximum file size of 60kB")));
        QCOMPARE(filesIn(path),
                 (QStringList{QStringLiteral("Keys part 1.gpx"), QStringLiteral("Keys.gpx"),
                              QStringLiteral("My Query.prc")}));
        QVERIFY(m_messages.isEmpty());

        // "Done" has the focus; Return closes the run and gives a fresh window.
        QVERIFY(driver::activate(run));
        QCOMPARE(focusName(), QStringLiteral("btnDone"));
        key(Qt::Key_Return);
        QTRY_VERIFY(run.isNull());
        auto* fresh = qobject_cast<windowSettings*>(app()->windowAt(0));
        QVERIFY(fresh);
        QCOMPARE(fresh->windowTitle(), QStringLiteral("Untitled Project"));
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    KeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeyboardTest.moc"
