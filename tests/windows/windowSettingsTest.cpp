// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windowSettings.h"
#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/Contrast.h"
#include "windows/ElidedLabel.h"
#include "windows/MessageBox.h"
#include "windows/SettingsLayout.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <string_view>

using driver::child;

namespace {

// A control's text as it shows: without the "&" that marks its access letter, where it has one.
QString shown(QString text, bool marksAccessLetter) {
    // A label shows its "&" marks as access letters only when it has a buddy, while a button
    // always does, so the caller says which case applies. For example "&Cancel" becomes "Cancel".
    if (marksAccessLetter)
        text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return text;
}

// The seven controls the option rules drive, in the order of the expectation strings below.
const char* const kRuled[] = {"boxSplitGPX",        "fldMaxFileSIzeKB", "boxRenameGPX",
                              "boxDeleteSourceGPX", "boxRenamePRC",     "btnProcess",
                              "boxSaveLog"};
// The boxes enabled exactly with another control of kRuled: the description boxes change
// only the parts, the archive holds whatever the run wrote.
const struct {
    const char* box;
    const char* leader;
} kFollowers[] = {{"boxRemoveHTML", "boxRenameGPX"},
                  {"boxRemoveCacheDescriptions", "boxRenameGPX"},
                  {"boxCreateZIP", "boxSaveLog"}};

// "1" per enabled control of kRuled, "0" per disabled one; a box of kFollowers that is not
// enabled with its leader is named after them, so that no expected state matches.
QString enabledStates(const windowSettings* w) {
    // The result holds one character per entry of kRuled, in that order, so "1000111" reads as
    // split on, size, part names and delete off, and rename PRC, Process and save log on. Any
    // follower mismatch is appended after the seven characters, so the string can never equal a
    // seven-character expectation.
    QString states;
    for (const char* name : kRuled)
        states += child<QWidget>(w, name)->isEnabled() ? u'1' : u'0';
    // A follower is only compared with its leader, so a follower that is disabled together with
    // its leader adds nothing to the string.
    for (const auto& f : kFollowers)
        if (child<QWidget>(w, f.box)->isEnabled() != child<QWidget>(w, f.leader)->isEnabled())
            states += QStringLiteral(" %1 not as %2").arg(f.box, f.leader);
    return states;
}

// A QLabel paints its text in the WindowText role, so this reads the colour the label was given
// rather than any painted pixel.
QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

const QColor kBlack(0, 0, 0);

} // namespace

// Drives the settings windows that App creates, the way a user would, through the driver helpers.
// Each test function and each data row gets a fresh temporary folder and collects every message
// text through the MessageBox hook. Cleanup closes all windows, so the next newWindow finds its
// own window at index 0.
class windowSettingsTest : public QObject {
    Q_OBJECT

    // A fresh folder for every test function and every row of a table.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // Filled by the hook that init installs, and emptied before each test function and each row.
    QStringList m_messages;

    // A project folder under the temporary folder.
    QString folder(const QString& name, bool gpx, bool prc) {
        // The gpx and prc flags decide which of the two files the written folder gets. The rows
        // vary exactly these two flags, and every other field keeps the fixture's defaults.
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.withGpx = gpx;
        pq.withPrc = prc;
        return writePocketQuery(m_tmp->path(), pq);
    }

    // The new window is taken to be the one at index 0. If the front window is not a
    // windowSettings, qobject_cast gives null, which the callers check with QVERIFY.
    windowSettings* newWindow() {
        App::instance()->startNewProject(FolderItem(), true, nullptr);
        auto* w = qobject_cast<windowSettings*>(App::instance()->windowAt(0));
        // Activation makes this the active window, which the later focus checks depend on.
        if (w)
            driver::activate(w);
        return w;
    }

    // Applies one user step: "click:NAME" clicks a check box on its mark, "size:TEXT" replaces
    // the size text by typing.
    void perform(windowSettings* w, const QString& step) {
        // section(':', 1) returns everything after the first colon, so "size:49.9" gives "49.9"
        // and "size:" gives an empty string.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(u"click:")) {
            auto* box = w->findChild<QCheckBox*>(arg);
            QVERIFY2(box && box->isEnabled(), qPrintable(step));
            // At x 8 and half the box's height the click lands on the check mark at the box's left
            // edge. It then toggles the box the way a user's click does, and the box takes the
            // focus.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        } else if (step.startsWith(u"size:")) {
            auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
            QVERIFY2(field->isEnabled(), qPrintable(step));
            // Selecting all and pressing Backspace empties the field whatever it held, so the
            // typed keys leave exactly the argument. An empty argument leaves the field empty.
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, arg);
            QCOMPARE(field->text(), arg);
        } else {
            // QFAIL returns only from this helper, so callers must check QTest::currentTestFailed
            // themselves.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder along
    // with everything the last function wrote.
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_messages.clear();
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }

    // Closing every window keeps each test function's newWindow result at index 0 and stops
    // windows from one function receiving the next function's drops.
    void cleanup() {
        driver::closeAllWindows();
        MessageBox::setHook({});
    }

    // Compares the empty window against a table of all 33 content controls, with their kind,
    // geometry, enabled state, text, check mark and boldness.
    void emptyWindowHasTheLayoutOfItsTable() {
        windowSettings* w = newWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Untitled Project"));
        QVERIFY(!w->project);
        // The content area has a fixed size, and equal minimum and maximum sizes mean the user
        // cannot resize the window.
        QCOMPARE(child<QWidget>(w, "contentArea")->size(), QSize(557, 657));
        QCOMPARE(w->minimumSize(), w->maximumSize());

        const QString dropHint = QStringLiteral("Drag a folder containing the unzipped geocaching "
                                                "web site files from a Pocket Query onto this "
                                                "window.");
        const struct {
            const char* name;
            const char* kind;
            const char* text;
            QRect geometry;
            bool enabled;
            int checked; // -1: no check box
            bool bold;
        } rows[] = {
            {"StaticText9", "QLabel", "GPX File:", QRect(86, 92, 67, 20), true, -1, false},
            {"txtGPXFile", "QLabel", "", QRect(164, 92, 125, 20), true, -1, false},
            {"StaticText11", "QLabel", "PRC File:", QRect(276, 92, 67, 20), true, -1, false},
            {"txtPRCFile", "QLabel", "", QRect(355, 92, 183, 20), true, -1, false},
            {"btnProcess", "QPushButton", "Process...", QRect(438, 617, 101, 20), false, -1, false},
            {"fldMaxFileSIzeKB", "QLineEdit", "250", QRect(495, 228, 45, 22), false, -1, false},
            {"StaticText1", "QLabel", "Maximum File Size in KB (min 50):", QRect(266, 228, 216, 20),
             true, -1, false},
            {"boxRenameGPX", "QCheckBox", "Name Split Files after Pocket Query Name",
             QRect(22, 262, 321, 20), false, 1, false},
            {"boxSplitGPX", "QCheckBox", "Split GPX File into Parts", QRect(22, 229, 215, 20),
             false, 1, false},
            {"boxRenamePRC", "QCheckBox", "Rename PRC File to Pocket Query Name",
             QRect(23, 460, 321, 20), false, 1, false},
            {"boxRemoveHTML", "QCheckBox", "Remove HTML-Tags in Cache Descriptions",
             QRect(23, 324, 321, 20), false, 0, false},
            {"boxCreateZIP", "QCheckBox", "Create ZIP Archive", QRect(22, 572, 321, 20), false, 0,
             false},
            {"StaticText2", "QLabel", "GPX File Options", QRect(22, 198, 131, 20), true, -1, true},
            {"StaticText3", "QLabel", "PRC File Options:", QRect(23, 429, 131, 20), true, -1, true},
            {"boxRemoveCacheDescriptions", "QCheckBox", "Remove Cache Descriptions",
             QRect(23, 354, 321, 20), false, 0, false},
            {"boxIncludeWaypoints", "QCheckBox", "Include Additional Waypoints",
             QRect(23, 384, 321, 20), false, 0, false},
            {"StaticText4", "QLabel", "Output Options:", QRect(23, 508, 122, 20), true, -1, true},
            {"Separator1", "QFrame", "", QRect(22, 494, 518, 9), true, -1, false},
            {"Separator2", "QFrame", "", QRect(23, 416, 518, 9), true, -1, false},
            {"Separator3", "QFrame", "", QRect(22, 188, 518, 9), true, -1, false},
            {"Separator4", "QFrame", "", QRect(22, 596, 518, 9), true, -1, false},
            {"StaticText5", "QLabel", "DROP", QRect(20, 14, 522, 34), true, -1, true},
            {"StaticText7", "QLabel", "Pocket Query Name:", QRect(210, 156, 133, 20), true, -1,
             false},
            {"txtQueryName", "QLabel", "", QRect(355, 156, 182, 20), true, -1, false},
            {"StaticText13", "QLabel", "Number of Caches:", QRect(20, 156, 133, 20), true, -1,
             false},
            {"txtCacheNumber", "QLabel", "", QRect(164, 156, 37, 20), true, -1, false},
            {"StaticText15", "QLabel", "GPX File Date:", QRect(51, 124, 101, 20), true, -1, false},
            {"txtDate", "QLabel", "", QRect(165, 124, 375, 20), true, -1, false},
            {"StaticText16", "QLabel", "Location:", QRect(20, 60, 133, 20), true, -1, false},
            {"txtProjectPath", "QLabel", "", QRect(164, 60, 373, 20), true, -1, false},
            {"boxDeleteSourceGPX", "QCheckBox", "Delete Source GPX File", QRect(22, 293, 321, 20),
             false, 1, false},
            {"boxSaveLog", "QCheckBox", "Save Processing Log as Text File", QRect(22, 540, 321, 20),
             false, 1, false},
            {"btnCancel", "QPushButton", "Cancel", QRect(312, 617, 101, 20), true, -1, false},
        };
        // This count, together with the count of direct children below, ensures that every child
        // of the content area appears in the table. A control added to the window without a row
        // fails here.
        QCOMPARE(int(std::size(rows)), 33);
        QWidget* content = child<QWidget>(w, "contentArea");
        QCOMPARE(content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 33);
        for (const auto& row : rows) {
            const QByteArray name(row.name);
            QWidget* c = content->findChild<QWidget*>(QString::fromLatin1(row.name));
            QVERIFY2(c, name);
            QVERIFY2(c->inherits(row.kind), name);
            QCOMPARE(c->geometry(), row.geometry);
            QCOMPARE(c->isEnabled(), row.enabled);
            QCOMPARE(c->font().bold(), row.bold);
            // "DROP" is a marker that stands for the long drop hint, which keeps its row in the
            // table short.
            const QString text =
                qstrcmp(row.text, "DROP") == 0 ? dropHint : QString::fromUtf8(row.text);
            // The text as shown: an access letter is underlined, its "&" is not shown.
            if (auto* label = qobject_cast<QLabel*>(c)) {
                // buddy() is non-null only for a label bound to another control, and only such a
                // label turns "&" into an underlined letter.
                QCOMPARE(shown(label->text(), label->buddy()), text);
                QCOMPARE(textColor(label), kBlack);
            } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
                QCOMPARE(shown(button->text(), true), text);
            } else if (auto* field = qobject_cast<QLineEdit*>(c)) {
                QCOMPARE(field->text(), text);
                // The size field is a number field and must show its text right-aligned.
                QVERIFY(field->alignment() & Qt::AlignRight);
            }
            if (row.checked >= 0)
                QCOMPARE(qobject_cast<QCheckBox*>(c)->isChecked(), row.checked == 1);
            // Only the size field has a tooltip; every other control must have none.
            QCOMPARE(c->toolTip().isEmpty(), name != "fldMaxFileSIzeKB");
        }
        QCOMPARE(child<QWidget>(w, "fldMaxFileSIzeKB")->toolTip(),
                 QStringLiteral("Enter here the maximum file size in KB."));
        QVERIFY(child<QPushButton>(w, "btnProcess")->isDefault());
        QVERIFY(!child<QPushButton>(w, "btnCancel")->isDefault());
        // The captions in this list end next to the facts on their right, so each must be
        // right-aligned.
        for (const char* right : {"StaticText9", "StaticText11", "StaticText7", "StaticText13",
                                  "StaticText15", "StaticText16"})
            QVERIFY2(child<QLabel>(w, right)->alignment() & Qt::AlignRight, right);
        QVERIFY(child<QLabel>(w, "StaticText5")->wordWrap());
        // The disabled size field keeps the style's disabled text colour: it must look disabled.
        const QPalette field = child<QLineEdit>(w, "fldMaxFileSIzeKB")->palette();
        // The active text colour is black, yet the disabled colour must differ from it. A palette
        // that forced black for every state would make the disabled field look editable.
        QCOMPARE(field.color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
        QVERIFY(field.color(QPalette::Disabled, QPalette::Text) !=
                field.color(QPalette::Active, QPalette::Text));
    }

    // Where the window is too tall for the screen, what lies above the buttons' band scrolls:
    // every control but the buttons must lie wholly above it, or part of it could never be
    // seen, and the buttons wholly in it.
    void onlyTheButtonsStandInTheirBand() {
        // Checks the layout table itself, so no window is needed.
        const int band = SettingsLayout::buttonBandTop();
        for (const SettingsLayout::ControlRow& row : SettingsLayout::kControls) {
            const bool button = row.kind == SettingsLayout::Kind::PushButton;
            // A row passes when it lies wholly on its own side of the band. A check box at top 572
            // with height 20 ends at 592, so it passes only if the band starts at 592 or lower.
            QVERIFY2(button ? row.top >= band : row.top + row.height <= band, row.name);
        }
    }

    void cancelClosesTheWindow() {
        QPointer<windowSettings> w = newWindow();
        QVERIFY(w);
        QTest::mouseClick(child<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        // The window is deleted through a deferred delete, so posted DeferredDelete events must be
        // delivered before the guard can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // The fixture's default query has three caches and both files. A fresh window with that folder
    // dropped must show its facts in black, enable every ruled control and select the size text.
    void bothFilesWithDefaults() {
        windowSettings* w = newWindow();
        const QString path = folder(QStringLiteral("12345"), true, true);
        QVERIFY(driver::dropFolder(w, path));
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for 12345"));
        QVERIFY(w->project);
        // The location is the absolute folder path with a trailing "/".
        QCOMPARE(child<QLabel>(w, "txtProjectPath")->text(), QDir(path).absolutePath() + u'/');
        QCOMPARE(child<QLabel>(w, "txtGPXFile")->text(), QStringLiteral("12345.gpx"));
        QCOMPARE(child<QLabel>(w, "txtPRCFile")->text(), QStringLiteral("12345.prc"));
        QCOMPARE(child<QLabel>(w, "txtQueryName")->text(), QStringLiteral("My Query"));
        QCOMPARE(child<QLabel>(w, "txtCacheNumber")->text(), QStringLiteral("3"));
        QVERIFY(!child<QLabel>(w, "txtDate")->text().isEmpty());
        QCOMPARE(textColor(child<QLabel>(w, "txtGPXFile")), kBlack);
        QCOMPARE(textColor(child<QLabel>(w, "txtPRCFile")), kBlack);

        QCOMPARE(enabledStates(w), QStringLiteral("1111111"));
        // Offered, but off until the user asks for them.
        for (const auto& f : kFollowers) {
            QVERIFY2(child<QCheckBox>(w, f.box)->isEnabled(), f.box);
            QVERIFY2(!child<QCheckBox>(w, f.box)->isChecked(), f.box);
        }
        auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
        // Activating the window puts the focus in the size field with its whole default text
        // selected, so the user's first key replaces it.
        QVERIFY(driver::activate(w));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("250"));
    }

    void optionRulesInTheWindow_data() {
        QTest::addColumn<bool>("gpx");
        QTest::addColumn<bool>("prc");
        QTest::addColumn<QStringList>("steps");
        // Split, size, name parts, delete, rename PRC, Process, save log.
        QTest::addColumn<QString>("enabled");
        // Whether the size field holds the focus after the steps. It keeps the focus only when no
        // box was clicked.
        QTest::addColumn<bool>("sizeFocused");

        const QStringList none;
        QTest::newRow("both, defaults") << true << true << none << "1111111" << true;
        // With the split cleared, the size, part-name and delete controls are disabled, while
        // rename PRC, Process and save log stay enabled.
        QTest::newRow("split cleared")
            << true << true << QStringList{"click:boxSplitGPX"} << "1000111" << false;
        // With neither the split nor the PRC rename chosen, Process and save log are disabled too.
        QTest::newRow("split and rename cleared")
            << true << true << QStringList{"click:boxSplitGPX", "click:boxRenamePRC"} << "1000100"
            << false;
        // A toggled box keeps the focus while the size field stays enabled.
        QTest::newRow("rename cleared")
            << true << true << QStringList{"click:boxRenamePRC"} << "1111111" << false;
        QTest::newRow("rename cleared and checked again")
            << true << true << QStringList{"click:boxRenamePRC", "click:boxRenamePRC"} << "1111111"
            << false;
        QTest::newRow("size 50") << true << true << QStringList{"size:50"} << "1111111" << true;
        // Any size text that is not at least 50 disables Process and save log but leaves the other
        // options alone. The rows for 49, 49.9, empty text and letters all give "1111100".
        QTest::newRow("size 49") << true << true << QStringList{"size:49"} << "1111100" << true;
        QTest::newRow("size 49.9") << true << true << QStringList{"size:49.9"} << "1111100" << true;
        QTest::newRow("size empty") << true << true << QStringList{"size:"} << "1111100" << true;
        QTest::newRow("size letters")
            << true << true << QStringList{"size:abc"} << "1111100" << true;
        // A too-small size still blocks Process after the split is cleared, even though the size
        // field is then disabled. Compare "split cleared" alone, which gives "1000111".
        QTest::newRow("size 30, split cleared")
            << true << true << QStringList{"size:30", "click:boxSplitGPX"} << "1000100" << false;
        QTest::newRow("size 30, split cleared and checked again")
            << true << true << QStringList{"size:30", "click:boxSplitGPX", "click:boxSplitGPX"}
            << "1111100" << false;
        // Without a .prc file, only the PRC rename is disabled.
        QTest::newRow("only gpx") << true << false << none << "1111011" << true;
        // Without a .gpx file every ruled control is disabled, whether or not a .prc file exists.
        QTest::newRow("only prc") << false << true << none << "0000000" << false;
        QTest::newRow("neither") << false << false << none << "0000000" << false;
    }

    void optionRulesInTheWindow() {
        QFETCH(bool, gpx);
        QFETCH(bool, prc);
        QFETCH(QStringList, steps);
        QFETCH(QString, enabled);
        QFETCH(bool, sizeFocused);

        windowSettings* w = newWindow();
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("P"), gpx, prc)));
        QVERIFY(driver::activate(w));
        // The rules never touch a check mark: each ends as the user's clicks left it.
        QHash<QString, bool> marks;
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            marks[box->objectName()] = box->isChecked();
        for (const QString& step : steps) {
            perform(w, step);
            // A failed QVERIFY inside perform returns only from perform, so the function stops
            // here instead of checking a window in an unknown state.
            if (QTest::currentTestFailed())
                return;
            if (step.startsWith(u"click:"))
                marks[step.section(u':', 1)] = !marks[step.section(u':', 1)];
        }
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            QCOMPARE(box->isChecked(), marks[box->objectName()]);
        QCOMPARE(enabledStates(w), enabled);
        // QTRY_COMPARE gives focus changes, which may arrive through the event loop, time to
        // settle.
        QTRY_COMPARE(child<QWidget>(w, "fldMaxFileSIzeKB")->hasFocus(), sizeFocused);
    }

    // The three boxes keep their marks from project to project, as the others do, and a run
    // gets them only while the rules enable them.
    void theDescriptionAndArchiveBoxesCarryOver() {
        windowSettings* w = newWindow();
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("First"), true, true)));
        // Checks all three followers in the first project, which enables them because both files
        // are present.
        for (const auto& f : kFollowers)
            perform(w, QStringLiteral("click:") + QLatin1String(f.box));
        ProcessOptions o = w->runOptions();
        QVERIFY(o.removeHTML && o.removeDescriptions && o.createZIP);

        // The same window takes a second folder, and the marks set for the first project must
        // still be there.
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Second"), true, true)));
        for (const auto& f : kFollowers)
            QVERIFY2(child<QCheckBox>(w, f.box)->isChecked(), f.box);
        QCOMPARE(enabledStates(w), QStringLiteral("1111111"));
        o = w->runOptions();
        QVERIFY(o.removeHTML && o.removeDescriptions && o.createZIP);

        // Without the split the parts are gone, and with them the descriptions' boxes.
        perform(w, QStringLiteral("click:boxSplitGPX"));
        QCOMPARE(enabledStates(w), QStringLiteral("1000111"));
        // runOptions reports a box only while the rules enable it. The HTML and descriptions
        // options drop out with the split, yet their marks stay set and return with the split.
        o = w->runOptions();
        QVERIFY(!o.removeHTML && !o.removeDescriptions && o.createZIP);
        QVERIFY(child<QCheckBox>(w, "boxRemoveHTML")->isChecked());

        // A folder without a .gpx file offers no run at all.
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Third"), false, true)));
        // With no .gpx file the followers are disabled, and they still keep their marks.
        for (const auto& f : kFollowers) {
            QVERIFY2(!child<QCheckBox>(w, f.box)->isEnabled(), f.box);
            QVERIFY2(child<QCheckBox>(w, f.box)->isChecked(), f.box);
        }
        o = w->runOptions();
        QVERIFY(!o.removeHTML && !o.removeDescriptions && !o.createZIP);
    }

    // Offered with the split when the folder holds the query's additional waypoints; its
    // check mark stays from folder to folder like the other boxes'.
    void theWaypointsBoxNeedsTheSplitAndTheWaypoints() {
        windowSettings* w = newWindow();
        auto* box = child<QCheckBox>(w, "boxIncludeWaypoints");
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("With");
        // A spec with waypointsPerCacheMax at 2 gives the folder additional waypoints, which the
        // folders written by folder() lack.
        pq.waypointsPerCacheMax = 2;
        QVERIFY(driver::dropFolder(w, writePocketQuery(m_tmp->path(), pq)));
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isChecked());
        QVERIFY(!w->runOptions().includeWaypoints);
        perform(w, QStringLiteral("click:boxIncludeWaypoints"));
        QVERIFY(w->runOptions().includeWaypoints);

        // Clearing the split disables the box and removes the option from the run. Clicking it
        // again restores both before the next drop.
        perform(w, QStringLiteral("click:boxSplitGPX"));
        QVERIFY(!box->isEnabled());
        QVERIFY(!w->runOptions().includeWaypoints);
        perform(w, QStringLiteral("click:boxSplitGPX"));

        // The new folder has no additional waypoints, so the box is disabled while its mark stays
        // set from the earlier click.
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Without"), true, true)));
        QVERIFY(!box->isEnabled());
        QVERIFY(box->isChecked());
        QVERIFY(!w->runOptions().includeWaypoints);

        pq.folderName = QStringLiteral("Again");
        // A folder with waypoints enables the box again, and the kept mark puts the option back
        // into the run without a click.
        QVERIFY(driver::dropFolder(w, writePocketQuery(m_tmp->path(), pq)));
        QVERIFY(box->isEnabled());
        QVERIFY(w->runOptions().includeWaypoints);
    }

    void typingKeepsEveryCharacterAndTheFocus_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("processEnabled");
        QTest::newRow("two digits, enough") << "75" << true;
        // "4" and "12" are below the minimum of 50, so Process and save log are disabled; "75" and
        // "1234" are accepted.
        QTest::newRow("one digit, too small") << "4" << false;
        QTest::newRow("four digits") << "1234" << true;
        QTest::newRow("two digits, too small") << "12" << false;
    }

    void typingKeepsEveryCharacterAndTheFocus() {
        QFETCH(QString, typed);
        QFETCH(bool, processEnabled);
        windowSettings* w = newWindow();
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("T"), true, true)));
        QVERIFY(driver::activate(w));
        auto* field = child<QLineEdit>(w, "fldMaxFileSIzeKB");
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("250"));
        // The first key replaces the selected "250"; every later key is added.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);
        QVERIFY(field->hasFocus());
        // The cursor stands after the last character, which shows each key was added at the end
        // and none was lost to a re-laid-out or refilled field.
        QCOMPARE(field->cursorPosition(), int(typed.size()));
        QCOMPARE(child<QPushButton>(w, "btnProcess")->isEnabled(), processEnabled);
        QCOMPARE(child<QCheckBox>(w, "boxSaveLog")->isEnabled(), processEnabled);

        // A toggled box keeps the focus and the field its text, also when the toggle enables
        // the field anew.
        auto* saveLog = child<QCheckBox>(w, "boxSaveLog");
        auto* partNames = child<QCheckBox>(w, "boxRenameGPX");
        auto* split = child<QCheckBox>(w, "boxSplitGPX");
        const auto click = [](QCheckBox* box) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        };
        // Save log is enabled only with a valid size. Its default mark is checked, so the click
        // clears it and takes the focus from the field.
        if (saveLog->isEnabled()) {
            click(saveLog);
            QTRY_VERIFY(!field->hasFocus());
            QCOMPARE(saveLog->isChecked(), false);
        }
        click(partNames);
        QTRY_VERIFY(partNames->hasFocus());
        QCOMPARE(field->text(), typed);
        // Clearing the split disables the field. Checking it again enables the field but leaves
        // the focus on the box, and the field keeps its typed text.
        click(split);
        QVERIFY(!field->isEnabled());
        QTRY_VERIFY(split->hasFocus());
        click(split);
        QVERIFY(field->isEnabled());
        QTRY_VERIFY(split->hasFocus());
        QVERIFY(!field->hasFocus());
        QCOMPARE(field->text(), typed);
    }

    void everyDropOfAnItemIsAnswered_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        // The opening quote and the item's name are put in front of this tail in each row's
        // message.
        const QString tail =
            QStringLiteral("\" cannot be opened: drop a folder that holds a Pocket "
                           "Query, or the Pocket Query's zip file.");
        QTest::newRow("a folder") << "folder" << true << QString();
        QTest::newRow("a folder, then a file") << "folder,file" << true << QString();
        // The query's document in its folder opens that folder.
        QTest::newRow("the folder's GPX file") << "gpx" << true << QString();
        QTest::newRow("the folder's GPX file, then a folder") << "gpx,folder" << true << QString();
        QTest::newRow("a text file") << "file" << false << "\"notes.txt" + tail;
        QTest::newRow("a text file, then a folder")
            << "file,folder" << false << "\"notes.txt" + tail;
        QTest::newRow("a remote address") << "remote" << false << "\"https://example.org/D/" + tail;
        QTest::newRow("a missing folder") << "missing" << false << "\"nothing" + tail;
        // A plain-text payload is not an item at all: the window refuses it without any message.
        QTest::newRow("plain text naming a folder") << "text" << false << QString();
    }

    void everyDropOfAnItemIsAnswered() {
        QFETCH(QString, what);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        const QString path = folder(QStringLiteral("D"), true, true);
        // A file that is neither the query's GPX nor its PRC, so dropping it alone must be refused
        // with a message.
        writeFile(path + QStringLiteral("/notes.txt"), "mine");
        driver::Payload payload;
        // The rows show that the first item decides: "folder,file" opens the folder, while
        // "file,folder" is refused with a message naming notes.txt.
        for (const QString& item : what.split(u',')) {
            if (item == u"folder")
                payload.urls << QUrl::fromLocalFile(path);
            else if (item == u"gpx")
                payload.urls << QUrl::fromLocalFile(path + QStringLiteral("/D.gpx"));
            else if (item == u"file")
                payload.urls << QUrl::fromLocalFile(path + QStringLiteral("/notes.txt"));
            else if (item == u"remote")
                payload.urls << QUrl(QStringLiteral("https://example.org/D/"));
            else if (item == u"missing")
                payload.urls << QUrl::fromLocalFile(m_tmp->filePath(QStringLiteral("nothing")));
            else if (item == u"text")
                payload.text = path;
        }

        windowSettings* w = newWindow();
        // Any URL payload is accepted on entry and on drop, including one that then fails to open.
        // Only the text-only payload is refused.
        const bool item = what != u"text";
        QCOMPARE(driver::dragEnter(w, payload), item);
        QCOMPARE(driver::drop(w, payload), item);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (opens) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Settings for D"));
            QVERIFY(w->project);
            QCOMPARE(w->project->name, QStringLiteral("D"));
        } else {
            QCOMPARE(w->windowTitle(), QStringLiteral("Untitled Project"));
            QVERIFY(!w->project);
            QCOMPARE(child<QLabel>(w, "txtProjectPath")->text(), QString());
            // A refused item leaves the window untouched: no project, no location, and every ruled
            // control disabled.
            QCOMPARE(enabledStates(w), QStringLiteral("0000000"));
        }
    }

    void aSecondFolderReplacesTheProject_data() {
        QTest::addColumn<bool>("firstGpx");
        QTest::addColumn<bool>("firstPrc");
        QTest::addColumn<bool>("secondGpx");
        QTest::addColumn<bool>("secondPrc");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("neither, then both") << false << false << true << true << "1111111";
        // With neither file in the second folder, only the delete box keeps the enabled state the
        // first project gave it.
        QTest::newRow("both, then neither") << true << true << false << false << "0001000";
        // The delete box keeps its state without a .gpx file; nothing can run anyway.
        QTest::newRow("both, then only prc") << true << true << false << true << "0001100";
        // The PRC rename follows the second folder, which lacks a .prc file, although the first
        // folder had one.
        QTest::newRow("only prc, then only gpx") << false << true << true << false << "1111011";
    }

    void aSecondFolderReplacesTheProject() {
        QFETCH(bool, firstGpx);
        QFETCH(bool, firstPrc);
        QFETCH(bool, secondGpx);
        QFETCH(bool, secondPrc);
        QFETCH(QString, enabled);

        windowSettings* w = newWindow();
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("First"), firstGpx, firstPrc)));
        // Kept so the check below can show that the second drop makes a new project object instead
        // of refilling the first.
        const ProjectPtr first = w->project;
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Second"), secondGpx, secondPrc)));
        QVERIFY(w->project);
        QVERIFY(w->project != first);
        QCOMPARE(w->project->name, QStringLiteral("Second"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for Second"));

        const struct {
            const char* label;
            bool found;
            QString name;
        } files[] = {{"txtGPXFile", secondGpx, QStringLiteral("Second.gpx")},
                     {"txtPRCFile", secondPrc, QStringLiteral("Second.prc")}};
        for (const auto& f : files) {
            auto* label = child<QLabel>(w, f.label);
            // A missing file shows "not found" in place of its name.
            QCOMPARE(label->text(), f.found ? f.name : QStringLiteral("not found"));
            // A missing file in a red that reads on the window's grey (pure red does not).
            QCOMPARE(textColor(label),
                     f.found ? kBlack
                             : Contrast::warningText(w->palette().color(QPalette::Window)));
            if (!f.found)
                QVERIFY(textColor(label).red() > 0 && textColor(label).green() == 0);
        }
        // The Pocket Query facts of the first folder never stay beside the second folder.
        for (const char* gpxFact : {"txtQueryName", "txtDate", "txtCacheNumber"})
            QCOMPARE(child<QLabel>(w, gpxFact)->text().isEmpty(), !secondGpx);
        QCOMPARE(enabledStates(w), enabled);
    }

    void aDropOpensInTheWindowThatReceivedIt_data() {
        QTest::addColumn<QString>("inFront");
        QTest::newRow("another settings window in front") << "settings";
        QTest::newRow("the About window in front") << "about";
    }

    // Two windows are opened, and "behind" is created first. A folder then dropped on it must open
    // there, even while another window is in front.
    void aDropOpensInTheWindowThatReceivedIt() {
        QFETCH(QString, inFront);
        windowSettings* behind = newWindow();
        windowSettings* other = newWindow();
        QVERIFY(driver::dropFolder(other, folder(QStringLiteral("Kept"), true, true)));
        QWidget* front = other;
        if (inFront == u"about") {
            // The About action opens the About window, which then becomes the front window.
            App::instance()->_menuItemAbout_Action();
            front = App::instance()->aboutWindow();
        }
        QVERIFY(driver::activate(front));
        // The front window is at index 0, so a drop routed to window 0 would land in the wrong
        // window.
        QCOMPARE(App::instance()->windowAt(0), front);

        QVERIFY(driver::dropFolder(behind, folder(QStringLiteral("Dropped"), true, true)));
        QCOMPARE(behind->windowTitle(), QStringLiteral("Settings for Dropped"));
        QCOMPARE(behind->project->name, QStringLiteral("Dropped"));
        QCOMPARE(other->windowTitle(), QStringLiteral("Settings for Kept"));
        QCOMPARE(other->project->name, QStringLiteral("Kept"));
    }

    // A file name too long for its label is shortened on screen. The full text stays in the
    // label's text, its accessible description and its tooltip.
    void longFactsShowShortenedWithTheWholeTextOnHover() {
        windowSettings* w = newWindow();
        const QString name = QStringLiteral("A very long folder name for the width of the labels");
        QVERIFY(driver::dropFolder(w, folder(name, true, true)));
        auto* gpx = child<ElidedLabel>(w, "txtGPXFile");
        auto* count = child<ElidedLabel>(w, "txtCacheNumber");
        QVERIFY(gpx && count);
        // The label keeps the whole text; only its picture is shortened.
        QCOMPARE(gpx->text(), name + QStringLiteral(".gpx"));
        QVERIFY(gpx->isElided());
        // Three digits fit, so the count label is not shortened and offers no tooltip or
        // description.
        QVERIFY(!count->isElided());
        QCOMPARE(w->project->GCQueryName, child<QLabel>(w, "txtQueryName")->text());

        // A screen reader hears the whole name.
        QCOMPARE(gpx->accessibleDescription(), name + QStringLiteral(".gpx"));
        QVERIFY(count->accessibleDescription().isEmpty());

        // A ToolTip help event sent straight to the label stands for hovering, with no real mouse
        // needed.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), gpx->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(gpx, &hover);
        QTRY_COMPARE(QToolTip::text(), name + QStringLiteral(".gpx"));
        QHelpEvent hoverShort(QEvent::ToolTip, QPoint(5, 5), count->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(count, &hoverShort);
        // A label that is not shortened gives no tooltip, so the tooltip text empties.
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    // captionRight names the caption to the right of the fact; the date has none.
    void numbersAndDatesShowWhole_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("captionRight");
        QTest::newRow("three caches") << "txtCacheNumber"
                                      << "3"
                                      << "StaticText7";
        QTest::newRow("a thousand caches") << "txtCacheNumber"
                                           << "1000"
                                           << "StaticText7";
        // The rows grow the count from 3 to 100000 digits-wise, so the label must widen to show
        // each count whole.
        QTest::newRow("20000 caches") << "txtCacheNumber"
                                      << "20000"
                                      << "StaticText7";
        QTest::newRow("100000 caches") << "txtCacheNumber"
                                       << "100000"
                                       << "StaticText7";
        QTest::newRow("a long date") << "txtDate"
                                     << "Wednesday, September 21, 2005"
                                     << "";
    }

    void numbersAndDatesShowWhole() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, captionRight);
        windowSettings* w = newWindow();
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Whole"), true, true)));
        auto* fact = w->findChild<ElidedLabel*>(label);
        QVERIFY(fact);
        // The geometry from the layout table, before setFact widens the label.
        const QRect laidOut = fact->geometry();
        fact->setFact(text);
        QVERIFY(!fact->isElided());
        const int textWidth = fact->fontMetrics().horizontalAdvance(text);
        // The label must widen until its contents rectangle holds the text's full advance.
        QVERIFY2(fact->contentsRect().width() >= textWidth,
                 qPrintable(QStringLiteral("%1 < %2").arg(fact->width()).arg(textWidth)));
        // Only the width may grow: the label keeps its top-left corner and its height.
        QCOMPARE(fact->geometry().topLeft(), laidOut.topLeft());
        QCOMPARE(fact->height(), laidOut.height());
        QVERIFY(fact->width() >= laidOut.width());
        // The text ends before the caption to its right begins.
        if (!captionRight.isEmpty()) {
            auto* caption = w->findChild<QLabel*>(captionRight);
            // The caption is right-aligned, so its text starts at its right edge minus the text's
            // advance. StaticText7 at x 210 with width 133 has right() 342; with a 120-pixel text
            // it starts at 222, leaving the count at x 164 less than 58 pixels.
            const int captionStart = caption->geometry().right() -
                                     caption->fontMetrics().horizontalAdvance(caption->text());
            QVERIFY2(fact->x() + textWidth < captionStart,
                     qPrintable(QStringLiteral("%1 + %2 against %3")
                                    .arg(fact->x())
                                    .arg(textWidth)
                                    .arg(captionStart)));
        }
        // A shorter text gives back the room it took.
        fact->setFact(QStringLiteral("1"));
        // The label returns exactly to its laid-out rectangle once the text fits again.
        QCOMPARE(fact->geometry(), laidOut);
    }

    void aFileThatIsNoRegularFileSaysWhyOnHover() {
        windowSettings* w = newWindow();
        const QString path = folder(QStringLiteral("Why"), true, false);
        // A folder named like the PRC file is no regular file, so the scan treats the .prc file as
        // not found.
        QVERIFY(QDir(path).mkdir(QStringLiteral("Why.prc")));
        QVERIFY(driver::dropFolder(w, path));
        auto* prc = child<ElidedLabel>(w, "txtPRCFile");
        QCOMPARE(prc->text(), QStringLiteral("not found"));
        // The tooltip must name the entry so the user can see why it was not used.
        QVERIFY2(prc->toolTip().contains(QStringLiteral("Why.prc")), qPrintable(prc->toolTip()));
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), prc->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(prc, &hover);
        QTRY_COMPARE(QToolTip::text(), prc->toolTip());
        // A found file has no reason to give.
        QVERIFY(child<ElidedLabel>(w, "txtGPXFile")->toolTip().isEmpty());
        // Nor does the next project's .prc file, found this time.
        QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Found"), true, true)));
        // Opening the next folder clears the earlier project's reason.
        QVERIFY(prc->toolTip().isEmpty());
    }

    void aDropIsOverBeforeTheFolderOpens() {
        // The file manager waits for the drop to end: the scan and any message about the
        // folder come after it, from the event loop.
        windowSettings* w = newWindow();
        const QString bad = folder(QStringLiteral("Late"), true, true);
        writeFile(bad + QStringLiteral("/Late.gpx"), "<gpx><name>unclosed");
        // The payload holds the folder's URL and no text.
        const driver::Payload payload{{QUrl::fromLocalFile(bad)}, {}};
        QVERIFY(driver::dragEnter(w, payload));
        QMimeData data;
        data.setUrls(payload.urls);
        // Sending the drop event directly lets the test inspect the window the moment the drop
        // handler has returned.
        QDropEvent drop(driver::dropPoint(w), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QVERIFY(drop.isAccepted());
        // Nothing is opened and nothing is said while the drop is still being handled.
        QCOMPARE(w->windowTitle(), QStringLiteral("Untitled Project"));
        QVERIFY(m_messages.isEmpty());
        // The title changes later, through the event loop, once the folder has been scanned.
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Settings for Late"));
        // The document is read on a worker thread; the message comes once it has failed.
        QTRY_COMPARE(m_messages.size(), 1);
    }

    void aMalformedGpxIsReportedAndOffersNoRun_data() {
        // When true, a good project is opened first, so the failure must also clear a window that
        // had a working project.
        QTest::addColumn<bool>("reused");
        QTest::addColumn<QByteArray>("gpxText");
        QTest::addColumn<QString>("problem");
        // "broken" is cut off inside an element, while "noRoot" is well-formed XML with no root
        // element. The rows check that the message names each problem.
        const QByteArray broken = "<?xml version=\"1.0\"?><gpx><name>unclosed";
        const QByteArray noRoot = "<?xml version=\"1.0\"?><!-- no root element -->";
        QTest::newRow("not XML, fresh window") << false << broken << "well-formed";
        QTest::newRow("not XML, reused window") << true << broken << "well-formed";
        QTest::newRow("no root, fresh window") << false << noRoot << "no root element";
        QTest::newRow("no root, reused window") << true << noRoot << "no root element";
    }

    void aMalformedGpxIsReportedAndOffersNoRun() {
        QFETCH(bool, reused);
        QFETCH(QByteArray, gpxText);
        QFETCH(QString, problem);

        windowSettings* w = newWindow();
        if (reused) {
            QVERIFY(driver::dropFolder(w, folder(QStringLiteral("Good"), true, true)));
            QCOMPARE(enabledStates(w), QStringLiteral("1111111"));
        }
        const QString bad = folder(QStringLiteral("Bad"), true, true);
        writeFile(bad + QStringLiteral("/Bad.gpx"), gpxText);
        QVERIFY(driver::dropFolder(w, bad));

        // Exactly one message, naming the bad file and the problem from the row.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("Bad.gpx")),
                 qPrintable(m_messages.first()));
        QVERIFY2(m_messages.first().contains(problem), qPrintable(m_messages.first()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for Bad"));
        // What the scan found before the document failed stays on display.
        QCOMPARE(child<QLabel>(w, "txtGPXFile")->text(), QStringLiteral("Bad.gpx"));
        QCOMPARE(child<QLabel>(w, "txtPRCFile")->text(), QStringLiteral("Bad.prc"));
        QVERIFY(!child<QLabel>(w, "txtProjectPath")->text().isEmpty());
        for (const char* gpxFact : {"txtQueryName", "txtDate", "txtCacheNumber"})
            QCOMPARE(child<QLabel>(w, gpxFact)->text(), QString());
        // No GPX option, no run; the rename box keeps the state the earlier project gave it.
        QCOMPARE(enabledStates(w), reused ? QStringLiteral("0000100") : QStringLiteral("0000000"));

        // Return starts nothing either, nor closes anything: it presses "Process...", which is
        // disabled; "Cancel", the one enabled button, never has the focus without a run.
        QVERIFY(driver::activate(w));
        // The window may have no focus widget after activation; the key then goes to the window
        // itself.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != child<QPushButton>(w, "btnCancel"));
        QTest::keyClick(focus ? focus : w, Qt::Key_Return);
        QVERIFY(w->isVisible());
        // No process window may exist, which shows that Return started no run.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<windowProcess*>(top));
    }

    // A screen reader says each fact with its caption, and says it whole where the label
    // shortens it.
    void factsAreNamedWithTheirCaptions() {
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("A folder whose name is far too long to show whole in "
                                       "the window, so that the label shortens it");
        // Opens the window through driver::newSettingsWindow instead of newWindow.
        windowSettings* w = driver::newSettingsWindow();
        QVERIFY(w);
        // The accessible Name of a label, or an empty string when Qt gives no accessible interface
        // for it.
        const auto spoken = [w](const char* name) {
            QAccessibleInterface* access =
                QAccessible::queryAccessibleInterface(child<QLabel>(w, name));
            return access ? access->text(QAccessible::Name) : QString();
        };
        // Before any drop the fact is empty, so its name is its caption alone.
        QCOMPARE(spoken("txtGPXFile"), QStringLiteral("GPX File:"));
        QVERIFY(driver::dropFolder(w, writePocketQuery(m_tmp->path(), pq)));
        const struct {
            const char* fact;
            QString caption;
        } facts[] = {{"txtProjectPath", "Location:"},
                     {"txtGPXFile", "GPX File:"},
                     {"txtPRCFile", "PRC File:"},
                     {"txtDate", "GPX File Date:"},
                     {"txtQueryName", "Pocket Query Name:"},
                     {"txtCacheNumber", "Number of Caches:"}};
        for (const auto& f : facts) {
            // The expected fact text: the project's path, the whole file names built from the
            // folder name rather than the shortened picture, and otherwise the label's own text.
            const QString value =
                f.fact == std::string_view("txtProjectPath") ? w->project->path
                : f.fact == std::string_view("txtGPXFile") ? pq.folderName + QStringLiteral(".gpx")
                : f.fact == std::string_view("txtPRCFile") ? pq.folderName + QStringLiteral(".prc")
                                                           : child<QLabel>(w, f.fact)->text();
            // Caption and fact are joined by one space.
            QCOMPARE(spoken(f.fact), f.caption + u' ' + value);
        }
        // The GPX label must really be shortened, so that the spoken name above proves the whole
        // name is read out.
        QVERIFY(child<ElidedLabel>(w, "txtGPXFile")->isElided());
    }
};

int main(int argc, char** argv) {
    // An App is constructed before the tests so that App::instance() exists for newWindow and the
    // About action. This is why the test runs through a hand-written main.
    App app(argc, argv);
    windowSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windowSettingsTest.moc"
