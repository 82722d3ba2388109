// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the settings, processing and About windows shows whole at the font sizes that
// desktops set: at a larger font each window grows by one factor, and at the font the layout
// was drawn for its geometry is the layout's own.

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/ElidedLabel.h"
#include "windows/MessageBox.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

using driver::child;

namespace {

// What of `w`'s text does not show in its rectangle; empty when it all shows.
QString clipped(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    const QSize size = w->size();
    const auto report = [w, size](const QString& text, QSize needed) {
        return QStringLiteral("%1 \"%2\": needs %3 x %4 in %5 x %6")
            .arg(w->objectName(), text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(size.width())
            .arg(size.height());
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty())
            return {};
        const QRect area = label->contentsRect();
        // A caption with a buddy shows its access letter underlined, not its "&".
        const int mnemonic = label->buddy() ? int(Qt::TextShowMnemonic) : 0;
        QSize needed(fm.size(mnemonic, text).width(), fm.height());
        if (label->wordWrap())
            needed = fm.boundingRect(QRect(0, 0, area.width(), 100000),
                                     int(label->alignment()) | Qt::TextWordWrap | mnemonic, text)
                         .size();
        if (needed.width() > area.width() || needed.height() > area.height())
            return report(text, needed);
        return {};
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // The indicator, the spacing and the text, as the style measures them.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QSize text(fm.size(Qt::TextShowMnemonic, box->text()).width(), fm.height());
        const QSize needed =
            box->style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, box);
        if (needed.width() > size.width() || needed.height() > size.height())
            return report(box->text(), needed);
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The style's margins beside the text; above and below, the text and the frame.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QSize text(fm.size(Qt::TextShowMnemonic, button->text()).width(), fm.height());
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QSize needed(
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width(),
            fm.height() + 2 * frame);
        if (needed.width() > size.width() || needed.height() > size.height())
            return report(button->text(), needed);
        return {};
    }
    return {};
}

QStringList clippedIn(QWidget* window) {
    QStringList problems;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->window() == window && w->isVisible())
            if (const QString problem = clipped(w); !problem.isEmpty())
                problems << problem;
    return problems;
}

} // namespace

class FontFitTest : public QObject {
    Q_OBJECT

    QFont m_default;
    std::unique_ptr<QTemporaryDir> m_tmp;

private slots:
    void initTestCase() {
        m_default = QApplication::font();
        MessageBox::setHook([](const QString&) {});
    }

    void init() { m_tmp = std::make_unique<QTemporaryDir>(); }

    void cleanup() {
        driver::closeAllWindows();
        QApplication::setFont(m_default);
    }

    void everyTextShowsWhole_data() {
        QTest::addColumn<qreal>("points");
        QTest::newRow("the platform's default") << qreal(0);
        for (const int points : {8, 10, 11, 13, 14})
            QTest::addRow("%d pt", points) << qreal(points);
    }

    void everyTextShowsWhole() {
        QFETCH(qreal, points);
        if (points > 0) {
            QFont font = m_default;
            font.setPointSizeF(points);
            QApplication::setFont(font);
        }

        windowSettings* settings = driver::newSettingsWindow();
        QVERIFY(settings);
        QVERIFY(driver::dropFolder(settings, writePocketQuery(m_tmp->path(), {})));
        QCOMPARE(child<QLabel>(settings, "txtCacheNumber")->text(), QStringLiteral("3"));
        QPointer<windowProcess> run = new windowProcess(App::instance()->controller());
        run->show();
        App::instance()->_menuItemAbout_Action();
        windowAbout* about = App::instance()->aboutWindow();
        QVERIFY(QTest::qWaitForWindowExposed(about));

        QWidget* content = child<QWidget>(settings, "contentArea");
        const struct {
            QWidget* window;
            QSize drawn;
            QSize now;
        } windows[] = {
            {settings, QSize(windowSettings::kContentWidth, windowSettings::kContentHeight),
             content->size()},
            {run, QSize(585, 256), run->size()},
            {about, QSize(windowAbout::kWidth, windowAbout::kHeight), about->size()},
        };
        for (const auto& w : windows) {
            const QStringList problems = clippedIn(w.window);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            // One factor for width and height: the window grew, it was not reshaped. The About
            // window may be wider still, for its title.
            const double across = double(w.now.width()) / w.drawn.width();
            const double down = double(w.now.height()) / w.drawn.height();
            const bool wider = w.window == about && across > down;
            QVERIFY2(across >= 1.0 && (wider || qAbs(across - down) < 0.01),
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(w.window->windowTitle())
                                    .arg(across)
                                    .arg(down)));
            if (points == 0)
                QCOMPARE(w.now.height(), w.drawn.height());
            if (points == 0 && !wider)
                QCOMPARE(w.now, w.drawn);
            // A control of each window lies where the factor puts the table's rectangle.
            const double f = down;
            const auto near = [f](const QRect& actual, const QRect& table) {
                return qAbs(actual.left() - table.left() * f) <= 1 &&
                       qAbs(actual.top() - table.top() * f) <= 1 &&
                       qAbs(actual.right() + 1 - (table.right() + 1) * f) <= 1 &&
                       qAbs(actual.bottom() + 1 - (table.bottom() + 1) * f) <= 1;
            };
            const QRect probe =
                w.window == settings ? child<QWidget>(settings, "btnProcess")->geometry()
                : w.window == run    ? child<QWidget>(run, "btnDone")->geometry()
                                     : child<QWidget>(about, "StaticText1")->geometry();
            const QRect table = w.window == settings ? QRect(438, 617, 101, 20)
                                : w.window == run    ? QRect(485, 216, 80, 20)
                                                     : QRect(20, 14, 270, 149);
            QVERIFY2(near(probe, table), qPrintable(w.window->windowTitle()));
            if (points == 0)
                QCOMPARE(probe, table);
        }
        // The facts of a short project show whole too.
        for (ElidedLabel* fact : settings->findChildren<ElidedLabel*>())
            QVERIFY2(!fact->isElided(), qPrintable(fact->objectName()));
        delete run;
    }

    void windowsFitTheScreen_data() {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("withProject");
        for (const int points : {8, 11, 14, 16}) {
            QTest::addRow("%d pt, a project", points) << qreal(points) << true;
            QTest::addRow("%d pt, no project", points) << qreal(points) << false;
        }
    }

    // Each window lies within its screen's available area, every text whole, and the settings
    // window's buttons in view: on a laptop's screen (the test run with that screen) the
    // options scroll and the buttons stay below them.
    void windowsFitTheScreen() {
        QFETCH(qreal, points);
        QFETCH(bool, withProject);
        QFont font = m_default;
        font.setPointSizeF(points);
        QApplication::setFont(font);

        windowSettings* settings = driver::newSettingsWindow();
        QVERIFY(settings);
        if (withProject)
            QVERIFY(driver::dropFolder(settings, writePocketQuery(m_tmp->path(), {})));
        QPointer<windowProcess> run = new windowProcess(App::instance()->controller());
        run->show();
        QVERIFY(QTest::qWaitForWindowExposed(run));
        App::instance()->_menuItemAbout_Action();
        windowAbout* about = App::instance()->aboutWindow();
        QVERIFY(QTest::qWaitForWindowExposed(about));

        const QRect available = settings->screen()->availableGeometry();
        for (QWidget* window : {static_cast<QWidget*>(settings), static_cast<QWidget*>(run),
                                static_cast<QWidget*>(about)}) {
            const QString what = window->windowTitle();
            QVERIFY2(available.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("%1: %2,%3 %4 x %5 in %6 x %7")
                                    .arg(what)
                                    .arg(window->frameGeometry().x())
                                    .arg(window->frameGeometry().y())
                                    .arg(window->frameGeometry().width())
                                    .arg(window->frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
            const QStringList problems = clippedIn(window);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        }
        for (const char* name : {"btnProcess", "btnCancel"}) {
            auto* button = child<QPushButton>(settings, name);
            QVERIFY(button->isVisible());
            // Nothing of the button is scrolled away or outside the window.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
            const QRect inWindow(button->mapTo(settings, QPoint(0, 0)), button->size());
            QVERIFY2(settings->rect().contains(inWindow), name);
        }
        QCOMPARE(child<QPushButton>(settings, "btnProcess")->isEnabled(), withProject);
        // A folder just read shows its facts, and the control with the focus, in view.
        QStringList inView{QStringLiteral("txtProjectPath"), QStringLiteral("txtCacheNumber")};
        if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == settings)
            inView << focus->objectName();
        for (const QString& name : inView) {
            auto* shown = child<QWidget>(settings, qPrintable(name));
            QVERIFY2(shown->visibleRegion().boundingRect() == shown->rect(), qPrintable(name));
        }
        // The About window leaves its title bar room for the whole title, in bold, beside four
        // buttons a line wide.
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics title(bold);
        QVERIFY(about->width() >=
                title.horizontalAdvance(about->windowTitle()) + 4 * title.height());
        delete run;
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    FontFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FontFitTest.moc"
