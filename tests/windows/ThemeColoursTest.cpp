// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the settings and processing windows reads on its background under light and
// dark themes: black on a light background, the theme's own colours on a dark one, a red for a
// missing file on both, always at least 4.5 : 1, disabled controls in the style's own look.

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/Contrast.h"
#include "windows/MessageBox.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using driver::child;

namespace {

// The WCAG measure, written out here so that the program's own is not checked against itself.
double channel(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Black reads better than white.
bool light(const QColor& background) {
    return contrast(Qt::black, background) >= contrast(Qt::white, background);
}

// Replaces the application's palette as a change of desktop theme does; the windows hear of
// it from the event loop.
void switchPalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QString kNotFound = QStringLiteral("not found");

// A theme's colours: window, window text, base, text, button, button text.
struct Theme {
    const char* window;
    const char* windowText;
    const char* base;
    const char* text;
    const char* button;
    const char* buttonText;
};

// A palette of the application's default with the theme's colours in the active and inactive
// groups, and a disabled look of its own that the windows must leave alone.
QPalette paletteOf(const QPalette& defaults, const Theme& t) {
    QPalette p = defaults;
    const struct {
        QPalette::ColorRole role;
        const char* colour;
    } roles[] = {{QPalette::Window, t.window}, {QPalette::WindowText, t.windowText},
                 {QPalette::Base, t.base},     {QPalette::Text, t.text},
                 {QPalette::Button, t.button}, {QPalette::ButtonText, t.buttonText}};
    for (const auto& r : roles)
        p.setColor(r.role, QColor(QString::fromLatin1(r.colour)));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7a, 0x6b, 0x5c));
    return p;
}

// The roles a control's text and its background are drawn with; false for a control that
// shows no text. Unknown kinds of control are reported, so that no text escapes the check.
bool textRoles(QWidget* w, QPalette::ColorRole& text, QPalette::ColorRole& background,
               QString& what, QStringList& problems) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = QPalette::WindowText, background = QPalette::Window, what = label->text();
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        text = QPalette::WindowText, background = QPalette::Window, what = box->text();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        text = QPalette::ButtonText, background = QPalette::Button, what = button->text();
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
        text = QPalette::Text, background = QPalette::Base, what = field->text();
    } else if (auto* log = qobject_cast<QPlainTextEdit*>(w)) {
        text = QPalette::Text, background = QPalette::Base, what = log->toPlainText();
    } else if (qobject_cast<QMenuBar*>(w)) {
        text = QPalette::ButtonText, background = QPalette::Window, what = QStringLiteral("menus");
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        if (bar->isTextVisible())
            problems << QStringLiteral("the progress bar shows a text");
        return false;
    } else if (qobject_cast<QScrollBar*>(w) || w->metaObject() == &QFrame::staticMetaObject ||
               w->metaObject() == &QWidget::staticMetaObject) {
        return false; // scroll bars, rules, the content area and viewports
    } else {
        problems << QStringLiteral("unchecked control %1 (%2)")
                        .arg(w->objectName(), QLatin1String(w->metaObject()->className()));
        return false;
    }
    return !what.isEmpty();
}

// Checks every visible text of `window` against the rule; returns what breaks it.
QStringList checkWindow(QWidget* window, const QPalette& theme) {
    QStringList problems;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        QPalette::ColorRole textRole, backgroundRole;
        QString what;
        if (!textRoles(w, textRole, backgroundRole, what, problems))
            continue;
        const QString name = QStringLiteral("%1 \"%2\"").arg(w->objectName(), what.left(30));
        const QPalette& p = w->palette();
        if (!w->isEnabled()) {
            if (p.color(QPalette::Disabled, textRole) != theme.color(QPalette::Disabled, textRole))
                problems << name + QStringLiteral(": disabled look changed");
            continue;
        }
        const bool warning = what == kNotFound;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor fg = p.color(group, textRole);
            const QColor bg = p.color(group, backgroundRole);
            const QColor themeText = theme.color(group, textRole);
            const double ratio = contrast(fg, bg);
            if (bg != theme.color(group, backgroundRole))
                problems << name + QStringLiteral(": not on the theme's background");
            const QString seen = QStringLiteral(": %1 on %2 (%3 : 1)")
                                     .arg(fg.name(), bg.name())
                                     .arg(ratio, 0, 'f', 2);
            if (ratio < 4.5)
                problems << name + QStringLiteral(" too faint") + seen;
            if (warning) {
                // Still red: pure red darkened on a light background (pure red reaches only
                // 4.0 : 1 on white), lightened on a dark one.
                const bool red =
                    light(bg) ? fg.green() == 0 && fg.blue() == 0 && fg.red() >= 128
                              : fg.red() == 255 && fg.green() == fg.blue() && fg.green() <= 200;
                if (!red)
                    problems << name + QStringLiteral(" not red") + seen;
                continue;
            }
            if (light(bg)) {
                // As the windows were drawn: black.
                if (fg != kBlack)
                    problems << name + QStringLiteral(" on light") + seen;
            } else if (contrast(themeText, bg) >= 4.5 && fg != themeText) {
                problems << name + QStringLiteral(" not the theme's text colour") + seen;
            }
        }
    }
    return problems;
}

// The ink of a label as drawn: the pixel that stands out most from the most common one.
// Returns the contrast of the two.
double drawnContrast(QWidget* label, QColor& ink, QColor& paper) {
    const QImage image = label->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), paper = QColor::fromRgb(it.key());
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(QColor::fromRgb(it.key()), paper);
        if (c > best)
            best = c, ink = QColor::fromRgb(it.key());
    }
    return best;
}

const Theme kLightGrey{"#f6f5f4", "#2e3436", "#ffffff", "#2e3436", "#f6f5f4", "#2e3436"};
const Theme kAdwaitaDark{"#353535", "#eeeeec", "#2d2d2d", "#ffffff", "#353535", "#eeeeec"};
const Theme kDimDark{"#2b2b2b", "#6a6a6a", "#1e1e1e", "#707070", "#3c3c3c", "#777777"};
const Theme kBlackTheme{"#000000", "#ffffff", "#000000", "#ffffff", "#000000", "#ffffff"};

} // namespace

class ThemeColoursTest : public QObject {
    Q_OBJECT

    QPalette m_default;
    QStringList m_messages;
    std::unique_ptr<QTemporaryDir> m_tmp;

    App* app() const { return App::instance(); }

    QPalette themePalette(const QString& theme) const {
        if (theme == u"light grey")
            return paletteOf(m_default, kLightGrey);
        if (theme == u"Adwaita dark")
            return paletteOf(m_default, kAdwaitaDark);
        if (theme == u"dim dark")
            return paletteOf(m_default, kDimDark);
        if (theme == u"black")
            return paletteOf(m_default, kBlackTheme);
        return m_default;
    }

    windowSettings* openFolder(bool withPrc, const QString& name) {
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.withPrc = withPrc;
        const QString folder = writePocketQuery(m_tmp->path(), pq);
        app()->_menuItemNewWindow_Action();
        auto* w = qobject_cast<windowSettings*>(app()->windowAt(0));
        if (!w || !driver::activate(w) || !driver::dropFolder(w, folder))
            return nullptr;
        return w;
    }

    // Both windows, and the labels that the drawing check looks at.
    void checkBoth(windowSettings* settings, windowProcess* run, const QPalette& theme) {
        const QStringList problems = checkWindow(settings, theme) + checkWindow(run, theme);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // What is drawn agrees: the headings, a fact, "not found" and the run's caption.
        for (QWidget* label :
             {child<QWidget>(settings, "StaticText5"), child<QWidget>(settings, "StaticText2"),
              child<QWidget>(settings, "txtQueryName"), child<QWidget>(settings, "txtPRCFile"),
              child<QWidget>(run, "StaticText1")}) {
            QColor ink, paper;
            const double drawn = drawnContrast(label, ink, paper);
            QCOMPARE(paper, theme.color(QPalette::Active, QPalette::Window));
            QVERIFY2(drawn >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3")
                                    .arg(label->objectName(), ink.name(), paper.name())));
        }
    }

private slots:
    void initTestCase() { m_default = QApplication::palette(); }

    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_messages.clear();
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }

    void cleanup() {
        driver::closeAllWindows();
        MessageBox::setHook({});
        switchPalette(m_default);
    }

    void theRuleOnItsOwn_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("themeText");
        // The plain text colour expected; invalid: the theme's colour made lighter until it
        // reads.
        QTest::addColumn<QColor>("plain");
        QTest::newRow("white") << QColor(Qt::white) << QColor("#2e3436") << kBlack;
        QTest::newRow("Fusion's light grey") << QColor("#efefef") << QColor(Qt::black) << kBlack;
        // Either side of the grey where black and white read alike (4.58 : 1).
        QTest::newRow("mid grey, light side") << QColor("#767676") << QColor(Qt::white) << kBlack;
        QTest::newRow("Adwaita dark")
            << QColor("#353535") << QColor("#eeeeec") << QColor("#eeeeec");
        QTest::newRow("mid grey, dark side")
            << QColor("#747474") << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("dark, dim theme text") << QColor("#2b2b2b") << QColor("#6a6a6a") << QColor();
        QTest::newRow("dark, text darker still")
            << QColor("#303030") << QColor("#101010") << QColor();
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << QColor(Qt::white);
    }

    void theRuleOnItsOwn() {
        QFETCH(QColor, background);
        QFETCH(QColor, themeText);
        QFETCH(QColor, plain);
        const QColor text = Contrast::plainText(background, themeText);
        const QColor red = Contrast::warningText(background);
        QVERIFY(contrast(text, background) >= 4.5);
        QCOMPARE(qAbs(Contrast::ratio(text, background) - contrast(text, background)) < 1e-9, true);
        if (plain.isValid()) {
            QCOMPARE(text, plain);
        } else {
            // As little white as it takes: only just above 4.5 : 1, and the theme's hue kept.
            QVERIFY2(contrast(text, background) < 4.6, qPrintable(text.name()));
            QVERIFY(text.red() == text.green() && text.green() == text.blue());
        }
        QVERIFY2(contrast(red, background) >= 4.5, qPrintable(red.name()));
        if (light(background)) {
            // Pure red with just enough black: no green or blue, and only just above 4.5 : 1.
            QCOMPARE(red.green(), 0);
            QCOMPARE(red.blue(), 0);
            QVERIFY2(contrast(red, background) < 4.6, qPrintable(red.name()));
        } else {
            QCOMPARE(red.red(), 255);
            QCOMPARE(red.green(), red.blue());
            // Pure red where it reads already (5.25 : 1 on black); otherwise just enough white.
            if (contrast(kRed, background) >= 4.5)
                QCOMPARE(red, kRed);
            else
                QVERIFY2(contrast(red, background) < 4.6, qPrintable(red.name()));
        }
    }

    void bothWindowsRead_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("atRunTime");
        for (const char* theme : {"default", "light grey", "Adwaita dark", "dim dark", "black"}) {
            QTest::addRow("%s, from the start", theme) << QString::fromLatin1(theme) << false;
            QTest::addRow("%s, switched to while open", theme)
                << QString::fromLatin1(theme) << true;
        }
    }

    void bothWindowsRead() {
        QFETCH(QString, theme);
        QFETCH(bool, atRunTime);
        const QPalette palette = themePalette(theme);
        if (!atRunTime)
            switchPalette(palette);

        // A settings window whose .prc file is missing, and a run that has ended.
        windowSettings* settings = openFolder(false, QStringLiteral("OnlyGpx"));
        QVERIFY(settings);
        QCOMPARE(child<QLabel>(settings, "txtPRCFile")->text(), kNotFound);
        windowSettings* started = openFolder(true, QStringLiteral("Both"));
        QVERIFY(started);
        QTest::mouseClick(child<QPushButton>(started, "btnProcess"), Qt::LeftButton);
        QPointer<windowProcess> run = driver::finishedRun();
        QVERIFY(run);
        QVERIFY(!child<QPlainTextEdit>(run, "fldLog")->toPlainText().isEmpty());
        QVERIFY(child<QPushButton>(run, "btnDone")->isEnabled());
        QVERIFY(driver::activate(settings));

        if (atRunTime) {
            // Black first, as the windows open under the default light palette.
            QCOMPARE(child<QLabel>(settings, "StaticText2")->palette().color(QPalette::WindowText),
                     kBlack);
            switchPalette(palette);
        }
        checkBoth(settings, run, QApplication::palette());
        QVERIFY(m_messages.isEmpty());

        if (atRunTime) {
            // And back to the default: black again, the same red again.
            switchPalette(m_default);
            checkBoth(settings, run, QApplication::palette());
            QCOMPARE(child<QLabel>(settings, "txtPRCFile")->palette().color(QPalette::WindowText),
                     Contrast::warningText(m_default.color(QPalette::Window)));
        }
    }

    void notFoundReadsOnLightAndDark_data() {
        QTest::addColumn<QColor>("window");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("Fusion's grey") << QColor("#efefef");
        QTest::newRow("Adwaita's light grey") << QColor("#f6f5f4");
        QTest::newRow("a classic grey") << QColor("#d4d0c8");
        // No red reaches 4.5 : 1 on a mid grey (there it becomes all but black or white), so
        // the table keeps to the greys that themes use.
        QTest::newRow("Adwaita dark") << QColor("#353535");
        QTest::newRow("black") << QColor(Qt::black);
    }

    void notFoundReadsOnLightAndDark() {
        QFETCH(QColor, window);
        QPalette palette = m_default;
        palette.setColor(QPalette::Window, window);
        switchPalette(palette);
        windowSettings* w = openFolder(false, QStringLiteral("Missing"));
        QVERIFY(w);
        auto* prc = child<QLabel>(w, "txtPRCFile");
        QCOMPARE(prc->text(), kNotFound);
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor ink = prc->palette().color(group, QPalette::WindowText);
            const QColor paper = prc->palette().color(group, QPalette::Window);
            QCOMPARE(paper, window);
            const double ratio = contrast(ink, paper);
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(
                    QStringLiteral("%1 on %2: %3 : 1").arg(ink.name(), paper.name()).arg(ratio)));
            // Red: the strongest channel by far, green and blue alike.
            QVERIFY2(ink.red() >= 128 && ink.green() == ink.blue() && ink.red() - ink.green() >= 55,
                     qPrintable(ink.name()));
        }
        // What is drawn reads as well.
        QColor ink, paper;
        QVERIFY(drawnContrast(prc, ink, paper) >= 4.5);
    }

    void aFactKeepsItsToneWhenTheThemeChanges() {
        // A missing file stays red through a switch to dark and back; a found one stays plain.
        windowSettings* w = openFolder(false, QStringLiteral("Tone"));
        QVERIFY(w);
        auto* prc = child<QLabel>(w, "txtPRCFile");
        auto* gpx = child<QLabel>(w, "txtGPXFile");
        switchPalette(paletteOf(m_default, kAdwaitaDark));
        const QColor darkRed = prc->palette().color(QPalette::Active, QPalette::WindowText);
        QVERIFY(darkRed != kRed);
        QCOMPARE(darkRed.red(), 255);
        QCOMPARE(gpx->palette().color(QPalette::Active, QPalette::WindowText), QColor("#eeeeec"));

        // Opening a folder with both files in the same window makes the fact plain again.
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("Tone2");
        QVERIFY(driver::dropFolder(w, writePocketQuery(m_tmp->path(), pq)));
        QCOMPARE(prc->text(), QStringLiteral("Tone2.prc"));
        QCOMPARE(prc->palette().color(QPalette::Active, QPalette::WindowText), QColor("#eeeeec"));
        switchPalette(m_default);
        QCOMPARE(prc->palette().color(QPalette::Active, QPalette::WindowText), kBlack);
    }

    void theFocusIsSeen_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("control");
        for (const char* theme : {"default", "light grey", "Adwaita dark", "dim dark"})
            for (const char* control : {"boxDeleteSourceGPX", "fldMaxFileSIzeKB", "btnProcess"})
                QTest::addRow("%s, %s", theme, control) << theme << control;
    }

    // Where the keyboard focus is shows: what the focus adds to a control's picture is an
    // outline at least 3 : 1 against the window's background, as long as the control's edges.
    void theFocusIsSeen() {
        QFETCH(QString, theme);
        QFETCH(QString, control);
        const QPalette palette = themePalette(theme);
        switchPalette(palette);
        windowSettings* w = openFolder(true, QStringLiteral("Focus"));
        QVERIFY(w);
        auto* target = child<QWidget>(w, qPrintable(control));
        // The focus moved by the keyboard, as a user tabs through the window: to the control
        // before the target, then onto it.
        child<QWidget>(w, "boxSplitGPX")->setFocus(Qt::TabFocusReason);
        QImage without;
        for (int i = 0; i < 14 && !target->hasFocus(); ++i) {
            without = target->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(target->hasFocus());
        const QImage with = target->grab().toImage();
        QCOMPARE(with.size(), without.size());

        const QColor background = palette.color(QPalette::Active, QPalette::Window);
        int seen = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const QColor now = with.pixelColor(x, y);
                if (now != without.pixelColor(x, y) && contrast(now, background) >= 3.0)
                    ++seen;
            }
        // A one-pixel line around a box of the control's height and a third of its width.
        const int outline = 2 * (target->height() + target->width() / 3);
        qInfo("%d pixels of 3 : 1 or more, %d wanted", seen, outline);
        QVERIFY2(seen >= outline, qPrintable(QStringLiteral("%1 of %2").arg(seen).arg(outline)));
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    ThemeColoursTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ThemeColoursTest.moc"
