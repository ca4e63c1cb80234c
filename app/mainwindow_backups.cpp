// The operator's safety net in the window: "Read again", the marks on what
// differs from the rig, the question before closing with changes unstored,
// "Restore earlier contents..." from the backups the session keeps before
// each write, and "Save CI-V log..." of the frames kept in memory.
#include "mainwindow.h"

#include "application.h"
#include "backups.h"
#include "comparisonmarks.h"
#include "framelog.h"
#include "messages.h"
#include "restoredialog.h"
#include "rigsession.h"
#include "settingcontrols.h"
#include "settingsstore.h"
#include "storecontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

namespace {
const QString LogFilter = QStringLiteral("CI-V logs (*.txt *.log);;All files (*)");
}  // namespace

void MainWindow::buildSafetyNet()
{
    auto *rigMenu = menuBar()->findChild<QMenu *>(QStringLiteral("rigMenu"));
    m_readAgainAction = new QAction(QStringLiteral("Read &again"), this);
    m_readAgainAction->setObjectName(QStringLiteral("readAgainAction"));
    m_readAgainAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(m_readAgainAction, &QAction::triggered, this, [this] { guarded([this] { readAgain(); }); });
    const QList<QAction *> rigItems = rigMenu->actions();
    // Beside "Find rig...", under the models.
    rigMenu->insertAction(rigItems.isEmpty() ? nullptr : rigItems.last(), m_readAgainAction);

    // The marks' tooltips in one list, within reach of the keyboard.
    auto *differs = new QAction(QStringLiteral("&What differs from the rig..."), this);
    differs->setObjectName(QStringLiteral("whatDiffersAction"));
    connect(differs, &QAction::triggered, this, [this] { guarded([this] { showDifferences(); }); });
    rigMenu->insertAction(m_readAgainAction, differs);
    rigMenu->insertAction(differs, m_readAgainAction);

    m_restoreAction = m_actionsMenu->addAction(QStringLiteral("Restore earlier &contents..."));
    m_restoreAction->setObjectName(QStringLiteral("restoreAction"));
    connect(m_restoreAction, &QAction::triggered, this, [this] { guarded([this] { restoreBackup(); }); });
    m_restoreAction->setEnabled(false);

    // The backups the session keeps before each write go to the user's data folder.
    m_session->setBackupFolder(backups::defaultFolder());
    // The questions count what the operator changed after the read.
    connect(m_session, &RigSession::readStarted, this, [this] { m_marks->readStarted(); });
    connect(m_session, &RigSession::ready, this, [this] { m_marks->readReady(m_session->model()); });
    // The marks follow the fields, the settings and what the rig holds.
    connect(m_rows.get(), &MemoryRows::textChanged, this, [this] { updateDifferenceMarks(); });
    RigSession *s = m_session;
    for (auto signal : {&RigSession::ready, &RigSession::readStarted, &RigSession::linkLost,
                        &RigSession::notResponding})
        connect(s, signal, this, [this] { updateDifferenceMarks(); });
    connect(s, &RigSession::writeEnded, this, [this] { updateDifferenceMarks(); });
    connect(s, &RigSession::storeFinished, this, [this] { updateDifferenceMarks(); });
    watchSettingControls();
}

void MainWindow::watchSettingControls()
{
    if (!m_settingControls)
        return;
    QList<QGroupBox *> groups = m_settingControls->underMemories();
    if (QGroupBox *beside = m_settingControls->besideMemories())
        groups << beside;
    for (QGroupBox *group : groups) {
        for (QSpinBox *spin : group->findChildren<QSpinBox *>())
            connect(spin, &QSpinBox::valueChanged, this, [this] { updateDifferenceMarks(); });
        for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
            connect(button, &QAbstractButton::toggled, this, [this] { updateDifferenceMarks(); });
    }
    // A store's failure that names a setting goes when the setting changes.
    for (const civ::KeyerSetting &row : m_session->model().settings) {
        QGroupBox *group = m_settingControls->group(row.kind);
        if (!group)
            continue;
        const store::Item item = store::Item::forSetting(row.kind);
        for (QSpinBox *spin : group->findChildren<QSpinBox *>())
            connect(spin, &QSpinBox::valueChanged, this, [this, item] { failedItemChanged(item); });
        for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
            connect(button, &QAbstractButton::toggled, this, [this, item] { failedItemChanged(item); });
    }
    updateDifferenceMarks();
}

void MainWindow::readAgain()
{
    // A store in progress ends first; its end allows the read.
    if (m_session->isStoring()) {
        setStatus(1, QStringLiteral("Nothing read: a store is running"), StatusLife::UntilStoreEnds);
        return;
    }
    // A fresh read replaces what the operator typed and did not store.
    if (!m_store->discardConfirmed(QStringLiteral("Read the rig again and discard the changes?")))
        return;
    if (!m_portOpen) {
        reopenPort();
        return;
    }
    m_session->requestRead();
    // The first request goes out now, not at the next tick.
    m_session->step();
}

void MainWindow::updateDifferenceMarks()
{
    if (!m_session || !m_settingControls)
        return;
    // Only a complete read says what the rig holds; before it nothing is marked.
    m_marks->update(m_session->storesAllowed(), m_session->model(), m_session->readContents());
}

void MainWindow::showDifferences()
{
    QStringList lines;
    if (!m_session->storesAllowed()) {
        lines << QStringLiteral("Nothing is compared until a read of the rig is ready.");
    } else {
        lines = m_marks->markedLines();
        if (lines.isEmpty())
            lines << QStringLiteral("Everything shown is what the rig holds.");
    }
    messages::show(this, QMessageBox::Information, windowTitle(), lines.join(QLatin1Char('\n')));
}

void MainWindow::restoreBackup()
{
    if (!m_restoreAction->isEnabled())
        return;
    const QString folder = m_session->backupFolder();
    // Each backup is compared with the rig where a complete read stands.
    std::optional<RestoreDialog::RigNow> now;
    if (m_session->storesAllowed() && m_session->address())
        now = RestoreDialog::RigNow{m_session->model().nameText(), *m_session->address(), m_session->readContents()};
    auto *dialog = new RestoreDialog(backups::list(folder), folder,
                                     m_session->model().setting(civ::SettingKind::PresentNumber) != nullptr, now,
                                     this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const std::optional<backups::Backup> chosen =
            result == QDialog::Accepted ? dialog->chosen() : std::nullopt;
        // Into the fields as a loaded set goes, while editing is allowed.
        if (chosen && m_restoreAction->isEnabled())
            guarded([&] {
                loadMessageSetFile(chosen->path, dialog->withSerial(),
                                   QStringLiteral("the backup of %1")
                                       .arg(chosen->time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
            });
    });
    dialog->open();
}

void MainWindow::saveFrameLog()
{
    const QString path = messages::chooseFile(this, messages::FileAction::Save, QStringLiteral("Save CI-V log"),
                                              SettingsStore::messageFolder(), LogFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!m_frameLog->save(path, &error)) {
        messages::show(this, QMessageBox::Critical, windowTitle(), error);
        return;
    }
    setStatus(1, QStringLiteral("CI-V log saved: %1 frames in %2").arg(m_frameLog->lines().size()).arg(path));
}
