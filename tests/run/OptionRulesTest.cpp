// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/OptionRules.h"

#include <QTest>

// Inputs and expected states written as short flag strings, so each case is one line:
// inputs "GUPSRDE" = gpx found, gpx usable, prc found, split checked, rename checked, delete
// box enabled now, rename box enabled now; states "SFNDRPLHXZ" = split, size field, part
// names, delete, rename PRC, Process, save log, remove HTML, remove descriptions, zip archive.
class OptionRulesTest : public QObject {
    Q_OBJECT

    static OptionRules::Inputs inputs(const QString& flags, const QString& size) {
        // Each flag string must hold at least seven characters, read by position in the "GUPSRDE"
        // order of the class comment; any character other than '1' reads as false.
        OptionRules::Inputs in;
        in.gpxFound = flags[0] == u'1';
        in.gpxUsable = flags[1] == u'1';
        in.prcFound = flags[2] == u'1';
        in.splitChecked = flags[3] == u'1';
        in.renamePrcChecked = flags[4] == u'1';
        in.deleteSourceEnabled = flags[5] == u'1';
        in.renamePrcEnabled = flags[6] == u'1';
        // The size text goes in untrimmed, so rows such as "  80" test the rules' own parsing of
        // blanks, letters and decimals.
        in.sizeText = size;
        // Fields this helper does not set, such as projectOpened and waypointsFound, keep the
        // defaults of Inputs; the tests that need them set them afterwards.
        return in;
    }

    // The order of this list must match the "SFNDRPLHXZ" legend, or every expected string in
    // evaluate_data stops lining up. includeWaypointsEnabled and focusSize are left out and are
    // checked by their own tests.
    static QString states(const OptionRules::States& s) {
        QString out;
        for (bool b : {s.splitEnabled, s.sizeEnabled, s.renameGpxEnabled, s.deleteSourceEnabled,
                       s.renamePrcEnabled, s.processEnabled, s.saveLogEnabled, s.removeHtmlEnabled,
                       s.removeDescriptionsEnabled, s.createZipEnabled})
            out += b ? u'1' : u'0';
        return out;
    }

private slots:
    // Each row pairs seven input flags and a size text with the ten expected enable states. The
    // rows pin down the dependencies: without a usable gpx almost everything is off, and the size
    // must be at least 50 for Process, the log and the zip.
    void evaluate_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("out");

        // Even with the delete and rename boxes disabled in a fresh window, a found and usable gpx
        // plus a found prc enable all ten states.
        QTest::newRow("both, defaults, fresh window") << "1111100"
                                                      << "250"
                                                      << "1111111111";
        // Without the split, the size field, part names, delete and both removals go off, while
        // Process, the log and the zip stay on because renaming the prc is still checked.
        QTest::newRow("split cleared") << "1110111"
                                       << "250"
                                       << "1000111001";
        // With neither the split nor the rename checked, nothing is left to run: Process, the log
        // and the zip go off, while the rename box itself stays enabled.
        QTest::newRow("split and rename cleared") << "1110011"
                                                  << "250"
                                                  << "1000100000";
        QTest::newRow("rename cleared") << "1111011"
                                        << "250"
                                        << "1111111111";
        // The rename box is unchecked and was disabled ("00" in the last two flags), so it stays
        // disabled even though a prc exists. Compare the row above, where "11" keeps it enabled.
        QTest::newRow("rename cleared in a fresh window stays off") << "1111000"
                                                                    << "250"
                                                                    << "1111011111";
        QTest::newRow("size 50 passes") << "1111111"
                                        << "50"
                                        << "1111111111";
        // Sizes below 50, or sizes that do not parse (49, 49.9, empty, letters), disable Process,
        // the log and the zip. The HTML and description boxes stay enabled, as "1111100110" shows.
        QTest::newRow("size 49") << "1111111"
                                 << "49"
                                 << "1111100110";
        QTest::newRow("size 49.9") << "1111111"
                                   << "49.9"
                                   << "1111100110";
        QTest::newRow("size empty") << "1111111"
                                    << ""
                                    << "1111100110";
        QTest::newRow("size letters") << "1111111"
                                      << "abc"
                                      << "1111100110";
        QTest::newRow("size with leading blanks") << "1111111"
                                                  << "  80"
                                                  << "1111111111";
        // The size is judged even with the split cleared: the same inputs that give "1000111001"
        // at 250 give "1000100000" at 30.
        QTest::newRow("split cleared, size 30") << "1110111"
                                                << "30"
                                                << "1000100000";
        QTest::newRow("only prc, fresh window") << "0011100"
                                                << "250"
                                                << "0000000000";
        // Without a gpx, the delete and rename boxes keep whatever enabled state they had ("11"
        // in, "11" at D and R out), and every other state is off.
        QTest::newRow("only prc, rename box was on") << "0011111"
                                                     << "250"
                                                     << "0001100000";
        QTest::newRow("neither, fresh window") << "0001100"
                                               << "250"
                                               << "0000000000";
        // "10" in the last two flags comes out as delete on and rename off, so each of the two
        // boxes follows its own current state.
        QTest::newRow("no gpx keeps the delete box on") << "0011110"
                                                        << "250"
                                                        << "0001000000";
        QTest::newRow("no gpx keeps the delete box off") << "0011101"
                                                         << "250"
                                                         << "0000100000";
        QTest::newRow("only gpx") << "1101111"
                                  << "250"
                                  << "1111011111";
        // A gpx that is found but not usable turns the delete box off even though it was enabled.
        // The rename box keeps its state, and everything else goes off.
        QTest::newRow("unreadable gpx disables the delete box") << "1011111"
                                                                << "250"
                                                                << "0000100000";
        QTest::newRow("unreadable gpx, fresh window") << "1011100"
                                                      << "250"
                                                      << "0000000000";
    }

    // Each row is evaluated twice, once as a toggle or keystroke and once as a freshly opened
    // project. The two runs must give the same ten states and differ only in focusSize.
    void evaluate() {
        QFETCH(QString, in);
        QFETCH(QString, size);
        QFETCH(QString, out);
        // This is not const because projectOpened is switched on for the second evaluation.
        OptionRules::Inputs given = inputs(in, size);
        const OptionRules::States result = OptionRules::evaluate(given);
        QCOMPARE(states(result), out);
        // Rules run for a toggle or a keystroke never move the focus to the field.
        QVERIFY(!result.focusSize);
        // A project just opened gives the field the focus exactly when it is enabled.
        given.projectOpened = true;
        // The only input changed here is projectOpened, so any difference in the enable states
        // would show up in the comparison below.
        const OptionRules::States opened = OptionRules::evaluate(given);
        QCOMPARE(states(opened), out);
        QCOMPARE(opened.focusSize, opened.sizeEnabled);
    }

    // Focus on the size field needs both a project just opened and the split checked, which is
    // what enables the field.
    void focusOfTheSizeField_data() {
        QTest::addColumn<bool>("splitChecked");
        QTest::addColumn<bool>("projectOpened");
        QTest::addColumn<bool>("focus");
        // The first row is the only one that gives the field the focus.
        QTest::newRow("a project opens") << true << true << true;
        QTest::newRow("a project opens without the split") << false << true << false;
        // Split checked again by the user: the box keeps the focus, so that the next Space
        // toggles the box again instead of replacing the size.
        QTest::newRow("a box toggled, the field enabled") << true << false << false;
        QTest::newRow("a box toggled, the field disabled") << false << false << false;
    }

    void focusOfTheSizeField() {
        QFETCH(bool, splitChecked);
        QFETCH(bool, projectOpened);
        QFETCH(bool, focus);
        // The base inputs have the split cleared ("1110011") and are then overridden per row, so
        // sizeEnabled follows splitChecked alone. The check below confirms this.
        OptionRules::Inputs in = inputs(QStringLiteral("1110011"), QStringLiteral("250"));
        in.splitChecked = splitChecked;
        in.projectOpened = projectOpened;
        const OptionRules::States out = OptionRules::evaluate(in);
        QCOMPARE(out.sizeEnabled, splitChecked);
        QCOMPARE(out.focusSize, focus);
    }

    // A run's option is on only when the rules enable its box and the box is checked: a
    // checked box that the rules disable counts as off. Each row turns one box off one way;
    // the others stay enabled and checked.
    void optionsNeedEnabledAndChecked_data() {
        // The in and size columns feed evaluate, and marks gives the checked state of six boxes.
        // optionsFor then combines all three into the ProcessOptions of a run.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("size");
        // The marks "NDLHXZ": part names, delete source, save log, remove HTML, remove
        // descriptions, zip archive; the options "SGDRLHXZ": split and the same in that order.
        QTest::addColumn<QString>("on");
        // With every box enabled and checked, all eight options are on.
        QTest::newRow("everything") << "1111111"
                                    << "111111"
                                    << "250"
                                    << "11111111";
        // With the split cleared, evaluate disables the part-names, delete and removal boxes, so
        // their checked marks count for nothing. Only rename PRC, the log and the zip remain,
        // giving "00011001".
        QTest::newRow("split cleared: names and deletion checked but off") << "1110111"
                                                                           << "111111"
                                                                           << "250"
                                                                           << "00011001";
        QTest::newRow("names unchecked") << "1111111"
                                         << "011111"
                                         << "250"
                                         << "10111111";
        QTest::newRow("deletion unchecked") << "1111111"
                                            << "101111"
                                            << "250"
                                            << "11011111";
        QTest::newRow("log unchecked") << "1111111"
                                       << "110111"
                                       << "250"
                                       << "11110111";
        QTest::newRow("HTML removal unchecked") << "1111111"
                                                << "111011"
                                                << "250"
                                                << "11111011";
        QTest::newRow("description removal unchecked") << "1111111"
                                                       << "111101"
                                                       << "250"
                                                       << "11111101";
        QTest::newRow("zip unchecked") << "1111111"
                                       << "111110"
                                       << "250"
                                       << "11111110";
        // The rename option has no mark of its own: it comes from renamePrcChecked in the input
        // flags, and a cleared flag turns off only the R position.
        QTest::newRow("rename PRC unchecked") << "1111011"
                                              << "111111"
                                              << "250"
                                              << "11101111";
        // The rename box checked but no prc found turns off only the rename option.
        QTest::newRow("no .prc file") << "1101111"
                                      << "111111"
                                      << "250"
                                      << "11101111";
        // Every row where evaluate disables Process comes out as all off, including HTML and
        // description removal, which evaluate still enables for a refused size.
        QTest::newRow("no .gpx file: nothing runs") << "0011111"
                                                    << "111111"
                                                    << "250"
                                                    << "00000000";
        QTest::newRow("an unreadable .gpx file: nothing runs") << "1011111"
                                                               << "111111"
                                                               << "250"
                                                               << "00000000";
        QTest::newRow("size refused: nothing runs") << "1111111"
                                                    << "111111"
                                                    << "49.9"
                                                    << "00000000";
        // A box the rules leave enabled from an earlier project counts for nothing while no
        // run is possible.
        QTest::newRow("only a .prc file, its box still enabled") << "0011111"
                                                                 << "111111"
                                                                 << "250"
                                                                 << "00000000";
    }
    void optionsNeedEnabledAndChecked() {
        QFETCH(QString, in);
        QFETCH(QString, marks);
        QFETCH(QString, size);
        QFETCH(QString, on);
        // Evaluation and option building use the same inputs, so the states passed to optionsFor
        // are the ones these inputs produce.
        const OptionRules::Inputs inputsNow = inputs(in, size);
        OptionRules::Marks m;
        m.renameGpx = marks[0] == u'1';
        m.deleteSource = marks[1] == u'1';
        m.saveLog = marks[2] == u'1';
        m.removeHtml = marks[3] == u'1';
        m.removeDescriptions = marks[4] == u'1';
        m.createZip = marks[5] == u'1';
        // optionsFor receives both the evaluated states and the marks, and each option needs both
        // the enable state and the mark.
        const ProcessOptions o =
            OptionRules::optionsFor(inputsNow, OptionRules::evaluate(inputsNow), m);
        QString got;
        // The order is "SGDRLHXZ". splitGPX and renamePRC come from the input flags, and the other
        // six come from the marks.
        for (bool b : {o.splitGPX, o.renameGPX, o.deleteSourceGPX, o.renamePRC, o.saveLog,
                       o.removeHTML, o.removeDescriptions, o.createZIP})
            got += b ? u'1' : u'0';
        QCOMPARE(got, on);
        // The size in kilobytes is carried over through kilobytesFromText even when it is refused,
        // so this holds for every row, including 49.9.
        QCOMPARE(o.maxFileSizeKB, ProcessOptions::kilobytesFromText(size));
    }

    // The waypoints box is offered with the split and a waypoints' file, and its option is
    // on only when the box is also checked and a run is possible.
    void waypointsNeedTheSplitAndTheirFile_data() {
        // found stands for a waypoints' file next to the gpx, checked for the box's mark, and
        // enabled and on for the expected box state and run option.
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("on");
        // The flags "1111000" have the gpx usable and the split checked, which the box needs.
        QTest::newRow("split, file, checked") << "1111000" << true << true << "250" << true << true;
        QTest::newRow("split, file, not checked")
            << "1111000" << true << false << "250" << true << false;
        QTest::newRow("no file") << "1111000" << false << true << "250" << false << false;
        QTest::newRow("no split") << "1110000" << true << true << "250" << false << false;
        QTest::newRow("unreadable GPX") << "1011000" << true << true << "250" << false << false;
        // The box stays enabled because only the split and the file govern it, but the option is
        // off because a size below 50 makes a run impossible.
        QTest::newRow("size below 50") << "1111000" << true << true << "49" << true << false;
    }
    void waypointsNeedTheSplitAndTheirFile() {
        QFETCH(QString, in);
        QFETCH(bool, found);
        QFETCH(bool, checked);
        QFETCH(QString, size);
        QFETCH(bool, enabled);
        QFETCH(bool, on);
        // waypointsFound is set after inputs(), which leaves it at its default.
        OptionRules::Inputs given = inputs(in, size);
        given.waypointsFound = found;
        const OptionRules::States states = OptionRules::evaluate(given);
        QCOMPARE(states.includeWaypointsEnabled, enabled);
        // Only includeWaypoints is marked here. The other marks keep their defaults, which does
        // not matter for this one option.
        OptionRules::Marks m;
        m.includeWaypoints = checked;
        QCOMPARE(OptionRules::optionsFor(given, states, m).includeWaypoints, on);
    }
};

// This creates main without an application object, since the rules are evaluated with no widgets.
QTEST_APPLESS_MAIN(OptionRulesTest)

#include "OptionRulesTest.moc"
