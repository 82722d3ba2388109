// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windowSettings.h"

#include "control/Controller.h"
#include "files/Failure.h"
#include "files/FolderItem.h"
#include "gpx/FolderScan.h"
#include "run/OptionRules.h"
#include "windows/ElidedLabel.h"
#include "windows/FolderFacts.h"
#include "windows/MessageBox.h"
#include "windows/ReadableText.h"
#include "windows/ScreenFit.h"
#include "windows/SettingsLayout.h"
#include "windows/TextFit.h"
#include "windows/windowProcess.h"
#include "zip/DroppedItem.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <iterator>
#include <new>
#include <vector>

using namespace SettingsLayout;

namespace {

// The first item of a drag (later items are not looked at); empty when the drag carries
// none, plain text for one.
QUrl firstItem(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QUrl() : urls.first();
}

} // namespace

windowSettings::windowSettings(Controller& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    Layout();
    CreateControls();
    connectHandlers();
    Open();
}

windowSettings::~windowSettings() = default;

template <class T> T* windowSettings::control(const char* name) const {
    // In the content, or in the bar below it where the buttons go on a short screen.
    return findChild<T*>(QString::fromLatin1(name));
}

void windowSettings::Layout() {
    setWindowTitle(QStringLiteral("Untitled Project"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes exactly the size of its menu bar and content: the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (m_controller.hasMenus()) {
        auto* bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("menuBar"));
        m_controller.installMenus(bar);
        layout->setMenuBar(bar);
    }

    m_content = new QWidget(this);
    m_facts = FolderFacts(m_content);
    m_content->setObjectName(QStringLiteral("contentArea"));
    m_content->setFixedSize(kContentWidth, kContentHeight);
    layout->addWidget(m_content);
}

void windowSettings::CreateControls() {
    std::vector<TextFit::Placement> placements;
    for (const ControlRow& row : kControls)
        placements.push_back(
            {createControl(row, m_content), QRect(row.left, row.top, row.width, row.height)});
    // The caption's access letter takes the keyboard to the field beside it.
    control<QLabel>("StaticText1")->setBuddy(control<QLineEdit>("fldMaxFileSIzeKB"));
    // At a desktop font larger than the table was drawn for, the whole content grows by one
    // factor until every text shows whole; at the font it was drawn for, nothing moves.
    const double factor = TextFit::factor(placements);
    if (factor > 1.0) {
        m_content->setFixedSize(TextFit::scaled(QSize(kContentWidth, kContentHeight), factor));
        for (const TextFit::Placement& p : placements) {
            const QRect geometry = TextFit::scaled(p.table, factor);
            if (auto* fact = qobject_cast<ElidedLabel*>(p.control))
                fact->place(geometry);
            else
                p.control->setGeometry(geometry);
        }
    }
    fitScreen(factor);
    // Text colours follow the theme: black on a light window, the theme's own on a dark one.
    ReadableText::keep(this);
    makeKeyboardReachable();
}

void windowSettings::fitScreen(double factor) {
    // The buttons' band: from below the last rule to the bottom of the content.
    const int bandTop =
        TextFit::scaled(QRect(0, SettingsLayout::buttonBandTop(), 1, 1), factor).top();
    m_buttonBar = ScreenFit::scrollWhereTooTall(
        this, m_content, bandTop,
        {control<QPushButton>("btnCancel"), control<QPushButton>("btnProcess")});
}

void windowSettings::setControlsEnabled(bool enabled) {
    m_content->setEnabled(enabled);
    if (m_buttonBar)
        m_buttonBar->setEnabled(enabled);
}

void windowSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ScreenFit::keepBottomOnScreen(this);
}

void windowSettings::makeKeyboardReachable() {
    m_facts.clear();
    for (size_t i = 1; i < std::size(kTabOrder); ++i)
        setTabOrder(control<QWidget>(kTabOrder[i - 1]), control<QWidget>(kTabOrder[i]));
    // The caption beside the field says what it holds; a screen reader needs it on the field.
    control<QLineEdit>("fldMaxFileSIzeKB")
        ->setAccessibleName(QStringLiteral("Maximum File Size in KB"));
}

void windowSettings::connectHandlers() {
    connect(control<QPushButton>("btnProcess"), &QPushButton::clicked, this,
            &windowSettings::btnProcess_Action);
    auto* field = control<QLineEdit>("fldMaxFileSIzeKB");
    field->installEventFilter(this);
    for (QCheckBox* box : m_content->findChildren<QCheckBox*>())
        box->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &windowSettings::fldMaxFileSIzeKB_TextChange);
    connect(control<QCheckBox>("boxRenameGPX"), &QCheckBox::clicked, this,
            &windowSettings::boxRenameGPX_Action);
    connect(control<QCheckBox>("boxSplitGPX"), &QCheckBox::clicked, this,
            &windowSettings::boxSplitGPX_Action);
    connect(control<QCheckBox>("boxRenamePRC"), &QCheckBox::clicked, this,
            &windowSettings::boxRenamePRC_Action);
    connect(control<QCheckBox>("boxDeleteSourceGPX"), &QCheckBox::clicked, this,
            &windowSettings::boxDeleteSourceGPX_Action);
    connect(control<QPushButton>("btnCancel"), &QPushButton::clicked, this,
            &windowSettings::btnCancel_Action);
}

void windowSettings::Open() {
    setAcceptDrops(true);
    keepStrayKeysHarmless();
}

void windowSettings::keepStrayKeysHarmless() {
    // Without a run to start, the only enabled button closes: focused, it would take a Return
    // or a Space meant for something else and close the window, the last one the program.
    // The window keeps the focus itself then, where those keys do nothing; Tab still reaches
    // "Cancel" on purpose.
    if (control<QPushButton>("btnProcess")->isEnabled())
        return;
    QWidget* focus = focusWidget();
    if (!focus || focus == control<QPushButton>("btnCancel"))
        m_content->setFocus(Qt::OtherFocusReason);
}

void windowSettings::initProject() {
    // Nothing of an earlier project may stay on display, whatever this scan reaches.
    m_facts.clear();
    // A large document takes seconds to read. The window stays painted and says so, and its
    // controls take no input meanwhile: the rules and a run need the whole document.
    setBusy(true);
    m_facts.showReading();

    // The scan fills a record of its own, which the window takes whole once it is read; the
    // facts come as they are found.
    auto scanned = std::make_shared<::project>();
    scanned->name = project->name;
    scanned->path = project->path;
    // Made here: where memory runs out, the words to say so cannot be.
    const QString outOfMemory = scanOutOfMemoryText(project->path);
    // The moment the folder was opened, taken here: the local time zone is the C library's
    // state, which two scans at once would otherwise both read and renew.
    const QDateTime opened = QDateTime::currentDateTime();
    m_controller.async().start<ScanOutcome>(
        this,
        [this, scanned, outOfMemory, opened](Async::Task& task) -> ScanOutcome {
            const FactSink toWindow = [this, &task](const ScanFact& fact) {
                task.post([this, fact] {
                    if (m_loading)
                        m_facts.show(fact);
                });
            };
            try {
                scanProject(*scanned, toWindow, opened);
            } catch (const Failure& e) {
                return {scanned, e.message()};
            } catch (const std::bad_alloc&) {
                return {scanned, outOfMemory};
            }
            return {scanned, std::nullopt};
        },
        [this](ScanOutcome outcome) {
            project = std::move(outcome.record);
            scanEnded(outcome.failure);
        });
}

void windowSettings::setBusy(bool busy) {
    if (busy == m_loading)
        return;
    m_loading = busy;
    if (busy) {
        m_focusBeforeLoad = focusWidget();
        setControlsEnabled(false);
        setCursor(Qt::BusyCursor);
        return;
    }
    unsetCursor();
    // The focus goes back where the user left it, unless the rules move it.
    setControlsEnabled(true);
    if (m_focusBeforeLoad && m_focusBeforeLoad->isEnabled())
        m_focusBeforeLoad->setFocus(Qt::OtherFocusReason);
}

void windowSettings::scanEnded(const std::optional<QString>& failure) {
    m_facts.endReading();
    // Enabled again before the rules, which read the controls' own states.
    setBusy(false);
    // After a failure the facts shown so far stay; the record holds no usable document, so
    // the rules offer no GPX option and no run.
    applyRules(true);
    showFactsFirst();
    emit loadFinished();
    if (failure)
        MessageBox::show(this, *failure);
}

void windowSettings::showFactsFirst() {
    // Options that scroll show the folder's facts at their top once a folder is read, with the
    // control that has the focus still in view.
    auto* options = findChild<QScrollArea*>(QStringLiteral("optionsArea"));
    if (!options)
        return;
    options->verticalScrollBar()->setValue(0);
    if (QWidget* focus = focusWidget(); focus && m_content->isAncestorOf(focus))
        options->ensureWidgetVisible(focus, 0, focus->height() / 2);
}

void windowSettings::refreshInterface() {
    applyRules(false);
}

void windowSettings::applyRules(bool projectOpened) {
    // The worker fills the record while it loads; the rules look at it once it is done.
    if (m_loading)
        return;
    auto* split = control<QCheckBox>("boxSplitGPX");
    auto* size = control<QLineEdit>("fldMaxFileSIzeKB");
    auto* renameGpx = control<QCheckBox>("boxRenameGPX");
    auto* deleteSource = control<QCheckBox>("boxDeleteSourceGPX");
    auto* renamePrc = control<QCheckBox>("boxRenamePRC");
    auto* process = control<QPushButton>("btnProcess");
    auto* saveLog = control<QCheckBox>("boxSaveLog");
    auto* removeHtml = control<QCheckBox>("boxRemoveHTML");
    auto* removeDescriptions = control<QCheckBox>("boxRemoveCacheDescriptions");
    auto* includeWaypoints = control<QCheckBox>("boxIncludeWaypoints");
    auto* createZip = control<QCheckBox>("boxCreateZIP");

    const OptionRules::Inputs in = ruleInputs(projectOpened);
    const OptionRules::States out = OptionRules::evaluate(in);
    split->setEnabled(out.splitEnabled);
    size->setEnabled(out.sizeEnabled);
    renameGpx->setEnabled(out.renameGpxEnabled);
    deleteSource->setEnabled(out.deleteSourceEnabled);
    renamePrc->setEnabled(out.renamePrcEnabled);
    process->setEnabled(out.processEnabled);
    saveLog->setEnabled(out.saveLogEnabled);
    removeHtml->setEnabled(out.removeHtmlEnabled);
    removeDescriptions->setEnabled(out.removeDescriptionsEnabled);
    includeWaypoints->setEnabled(out.includeWaypointsEnabled);
    createZip->setEnabled(out.createZipEnabled);
    // Only a field that lacks the focus is given it: a field that has it already would have
    // the text typed so far selected.
    if (out.focusSize && !size->hasFocus())
        size->setFocus(Qt::OtherFocusReason);
    keepStrayKeysHarmless();
}

OptionRules::Inputs windowSettings::ruleInputs(bool projectOpened) const {
    OptionRules::Inputs in;
    if (project) {
        in.gpxFound = !project->GPXFile.isEmpty();
        in.gpxUsable = project->hasUsableDocument();
        in.prcFound = !project->PRCFile.isEmpty();
        in.waypointsFound = !project->WaypointsFile.isEmpty();
    }
    in.splitChecked = control<QCheckBox>("boxSplitGPX")->isChecked();
    in.renamePrcChecked = control<QCheckBox>("boxRenamePRC")->isChecked();
    in.deleteSourceEnabled = control<QCheckBox>("boxDeleteSourceGPX")->isEnabled();
    in.renamePrcEnabled = control<QCheckBox>("boxRenamePRC")->isEnabled();
    auto* size = control<QLineEdit>("fldMaxFileSIzeKB");
    in.sizeText = size->text();
    in.projectOpened = projectOpened;
    return in;
}

ProcessOptions windowSettings::runOptions() const {
    const OptionRules::Inputs in = ruleInputs(false);
    OptionRules::Marks marks;
    marks.renameGpx = control<QCheckBox>("boxRenameGPX")->isChecked();
    marks.deleteSource = control<QCheckBox>("boxDeleteSourceGPX")->isChecked();
    marks.saveLog = control<QCheckBox>("boxSaveLog")->isChecked();
    marks.removeHtml = control<QCheckBox>("boxRemoveHTML")->isChecked();
    marks.removeDescriptions = control<QCheckBox>("boxRemoveCacheDescriptions")->isChecked();
    marks.includeWaypoints = control<QCheckBox>("boxIncludeWaypoints")->isChecked();
    marks.createZip = control<QCheckBox>("boxCreateZIP")->isChecked();
    return OptionRules::optionsFor(in, OptionRules::evaluate(in), marks);
}

void windowSettings::btnProcess_Action() {
    // Read before the window hides: the rules give the same options whatever the window
    // shows, but the run gets them as one value, not by looking at these controls.
    auto* run = new windowProcess(m_controller, project, runOptions(), this);
    run->setAttribute(Qt::WA_DeleteOnClose);
    hide();
    run->setWindowTitle(QStringLiteral("Processing ") + project->name);
    run->show();
    run->processProject();
}

void windowSettings::fldMaxFileSIzeKB_GotFocus() {
    auto* field = control<QLineEdit>("fldMaxFileSIzeKB");
    field->setSelection(0, int(field->text().size()));
}

void windowSettings::fldMaxFileSIzeKB_TextChange() {
    refreshInterface();
}

void windowSettings::boxRenameGPX_Action() {
    refreshInterface();
}

void windowSettings::boxSplitGPX_Action() {
    refreshInterface();
}

void windowSettings::boxRenamePRC_Action() {
    refreshInterface();
}

void windowSettings::boxDeleteSourceGPX_Action() {
    refreshInterface();
}

void windowSettings::btnCancel_Action() {
    close();
}

bool windowSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == control<QLineEdit>("fldMaxFileSIzeKB"))
        fldMaxFileSIzeKB_GotFocus();
    // Some desktops let Return toggle the focused check box. Here Return is the key of
    // "Process..." from a check box too, so that it never changes an option unseen.
    if (event->type() == QEvent::KeyPress && qobject_cast<QCheckBox*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void windowSettings::dragEnterEvent(QDragEnterEvent* event) {
    // A window still reading a document keeps it; the drag shows that it is not accepted.
    // Any item is taken otherwise: what cannot be opened is answered with a message.
    if (m_loading || firstItem(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void windowSettings::dragMoveEvent(QDragMoveEvent* event) {
    if (m_loading || firstItem(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void windowSettings::dropEvent(QDropEvent* event) {
    const QUrl item = firstItem(event->mimeData());
    if (m_loading || item.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const DroppedItem dropped = DroppedItem::of(item);
    // The folder opens in this window, the one it was dropped on, whichever window is in
    // front: opening it anywhere else would replace another window's project unasked. It
    // opens once the drop is over, so that the file manager is not held while a large
    // document loads or a message about it waits for the user; so does the message.
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            if (dropped.path.isEmpty())
                MessageBox::show(this, dropped.refusal);
            else
                emit folderDropped(dropped.path);
        },
        Qt::QueuedConnection);
}

void windowSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A push button with the focus is the one Return presses, as everywhere on the desktop:
    // Return on a focused "Cancel" must never start a run. From any other control, Return
    // presses "Process...", the window's default button, while it is enabled.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    auto* button = focused && focused->hasFocus() ? focused : control<QPushButton>("btnProcess");
    if (button->isEnabled())
        button->click();
}
