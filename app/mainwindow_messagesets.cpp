// Message set files from the window: saving what the fields show, and
// loading a set, or a contest logger's function keys, into the fields; the
// list of sets loaded or saved last. Loading writes nothing to the rig: the
// operator stores as usual.
#include "mainwindow.h"

#include "application.h"
#include "loggerimportdialog.h"
#include "loggerkeys.h"

#include "civtext.h"
#include "messagehistory.h"
#include "messages.h"
#include "messageset.h"
#include "keyertext.h"
#include "rigsession.h"
#include "settingcontrols.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {
const QString SetFilter = QStringLiteral("Message sets (*.txt);;All files (*)");
const QString SetSuffix = QStringLiteral("txt");
// Loading takes a logger's function key files too: N1MM's .mc files,
// TLF's configuration (logcfg.dat), CQRlog's (cqrlog.cfg), QLog's database.
const QString LoadFilter = QStringLiteral("Message sets and logger function keys (*.txt *.mc *.dat *.cfg *.db);;"
                                          "Message sets (*.txt);;All files (*)");
constexpr int MaxFaultsShown = 10;

// The first lines of a list, and how many more: a box of every fault of a
// long file would not fit the screen.
QString firstLines(const QStringList &lines)
{
    QStringList shown = lines.mid(0, MaxFaultsShown);
    if (lines.size() > MaxFaultsShown)
        shown << QStringLiteral("... and %1 more").arg(lines.size() - MaxFaultsShown);
    return shown.join(QLatin1Char('\n'));
}

// The recent sets' list while it is empty: an item that says so.
void addNoRecentSet(QMenu *menu)
{
    QAction *none = menu->addAction(QStringLiteral("(none yet)"));
    none->setObjectName(QStringLiteral("noRecentSet"));
    none->setEnabled(false);
}
}  // namespace

void MainWindow::saveMessageSet()
{
    if (!m_saveSetAction->isEnabled())
        return;
    const RigModel &model = m_session->model();
    KeyerContents set;
    set.model = model.nameText();
    for (int n = 1; n <= model.memoryCount; ++n) {
        const QString text = m_rows->field(n)->currentText();
        if (const std::optional<char32_t> c = civ::firstUnsendableCharacter(text, &model)) {
            // A set the rig could not take would not load again.
            setStatus(1, store::unsendableText(n, *c));
            return;
        }
        set.memories.insert(n, civ::preparedKeyerText(text, &model));
    }
    m_settingControls->collect(set);
    // The contest number is the rig's running count: a set keeps it only
    // when the operator asks, so that loading the set later does not set a
    // running contest's count back.
    messages::FileCheck withSerial{QStringLiteral("Save the current &serial number too"), false};
    const bool hasSerial = model.setting(civ::SettingKind::PresentNumber) != nullptr;
    const QString path = messages::chooseFile(this, messages::FileAction::Save, QStringLiteral("Save messages to file"),
                                              SettingsStore::messageFolder(), SetFilter, SetSuffix,
                                              hasSerial ? &withSerial : nullptr);
    if (path.isEmpty())
        return;
    if (!withSerial.checked)
        set.settings.remove(civ::SettingKind::PresentNumber);
    QString error;
    if (!messageset::save(path, set, &error)) {
        messages::show(this, QMessageBox::Critical, windowTitle(), error);
        return;
    }
    SettingsStore::setMessageFolder(QFileInfo(path).absolutePath());
    SettingsStore::addRecentSet(QFileInfo(path).absoluteFilePath());
}

void MainWindow::loadMessageSet()
{
    if (!m_loadSetAction->isEnabled())
        return;
    // The contest number is the rig's running count: a set's number goes
    // into its field only when the operator ticks it at this moment.
    messages::FileCheck withSerial{QStringLiteral("Write the &contest number too"), false};
    const bool hasSerial = m_session->model().setting(civ::SettingKind::PresentNumber) != nullptr;
    const QString path = messages::chooseFile(this, messages::FileAction::Open, QStringLiteral("Load messages from file"),
                                              SettingsStore::messageFolder(), LoadFilter, QString(),
                                              hasSerial ? &withSerial : nullptr);
    if (path.isEmpty())
        return;
    SettingsStore::setMessageFolder(QFileInfo(path).absolutePath());
    loadFile(path, withSerial.checked);
}

// A logger's file goes through the preview; a message set straight into
// the fields. Either is remembered among the recent sets once loaded.
void MainWindow::loadFile(const QString &path, bool withSerial)
{
    QString error;
    const std::optional<QByteArray> contents = loggerkeys::readFile(path, &error);
    if (!contents) {
        messages::show(this, QMessageBox::Critical, windowTitle(), QStringLiteral("%1 was not loaded:\n%2").arg(path, error));
        return;
    }
    if (loggerkeys::loggerFileFormat(path, *contents)) {
        importLoggerFile(path, *contents);
        return;
    }
    if (loadMessageSetFile(path, withSerial))
        SettingsStore::addRecentSet(QFileInfo(path).absoluteFilePath());
}

// A set, or a backup, into the fields; nothing is written to the rig.
bool MainWindow::loadMessageSetFile(const QString &path, bool withSerial)
{
    QStringList errors, notes;
    std::optional<KeyerContents> set = messageset::load(path, m_session->model(), &errors, &notes);
    if (!set) {
        messages::show(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("%1 was not loaded:\n%2").arg(path, firstLines(errors)));
        return false;
    }
    // A set's contest number (every backup holds one) would set a running
    // contest's count back: its field keeps the rig's number unless the
    // operator asked for the set's.
    const civ::SettingKind serial = civ::SettingKind::PresentNumber;
    const std::optional<int> number = set->setting(serial);
    const bool leftOut = number && !withSerial && m_session->model().setting(serial);
    if (leftOut)
        set->settings.remove(serial);
    fillFields(*set);
    if (leftOut)
        setStatus(1, QStringLiteral("Contest number %1 of the set left out; \"Write the contest number too\" takes it")
                         .arg(*number));
    // A set made for another rig: what was loaded, and what was not.
    if (!notes.isEmpty())
        messages::show(this, QMessageBox::Information, windowTitle(),
                       QStringLiteral("%1 was loaded into the fields:\n%2").arg(path, firstLines(notes)));
    return true;
}

void MainWindow::fillFields(const KeyerContents &set)
{
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        m_rows->showRigText(it.key(), it.value());
    for (auto it = set.settings.begin(); it != set.settings.end(); ++it)
        m_settingControls->setValue(it.key(), it.value());
}

// The preview shows what goes where and what is left out; only its
// "Fill the fields" changes the fields, and the call given there is kept.
void MainWindow::importLoggerFile(const QString &path, const QByteArray &contents)
{
    const loggerkeys::Format format = *loggerkeys::loggerFileFormat(path, contents);
    QStringList errors;
    const std::optional<QList<loggerkeys::LoggerKey>> keys = loggerkeys::readKeys(path, contents, format, &errors);
    if (!keys) {
        messages::show(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("%1 was not loaded:\n%2").arg(path, firstLines(errors)));
        return;
    }
    const int trigger = m_settingControls->value(civ::SettingKind::CountUpTrigger).value_or(0);
    auto *dialog = new LoggerImportDialog(path, format, *keys, m_session->model(), trigger,
                                          SettingsStore::operatorCall(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    connect(dialog, &QDialog::finished, this, [this, dialog, absolute](int result) {
        if (result != QDialog::Accepted || !dialog->set())
            return;
        guarded([&] {
            // A read that began meanwhile has locked the fields.
            if (!m_loadSetAction->isEnabled()) {
                messages::show(this, QMessageBox::Warning, windowTitle(),
                               QStringLiteral("The fields were locked while the rig was read; %1 was not loaded.")
                                   .arg(absolute));
                return;
            }
            fillFields(*dialog->set());
            if (!dialog->myCall().isEmpty())
                SettingsStore::setOperatorCall(dialog->myCall());
            SettingsStore::addRecentSet(absolute);
        });
    });
    dialog->open();
}

void MainWindow::buildRecentSetsMenu()
{
    m_recentSetsMenu = m_actionsMenu->addMenu(QStringLiteral("Rece&nt message sets"));
    m_recentSetsMenu->setObjectName(QStringLiteral("recentSetsMenu"));
    m_recentSetsMenu->menuAction()->setObjectName(QStringLiteral("recentSetsAction"));
    // Loading from the list is loading: allowed when the Load item is.
    connect(m_loadSetAction, &QAction::changed, this,
            [this] { m_recentSetsMenu->setEnabled(m_loadSetAction->isEnabled()); });
    m_recentSetsMenu->setEnabled(m_loadSetAction->isEnabled());
    connect(m_recentSetsMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { showRecentSets(); }); });
    // Filled from the settings as it opens: the settings file is first read
    // by the first activation, which alone reports a damaged one.
    addNoRecentSet(m_recentSetsMenu);
}

// The list as the settings hold it now, newest first.
void MainWindow::showRecentSets()
{
    m_recentSetsMenu->clear();
    const QStringList paths = SettingsStore::recentSets();
    if (paths.isEmpty()) {
        addNoRecentSet(m_recentSetsMenu);
        return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = m_recentSetsMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        a->setObjectName(QStringLiteral("recentSet%1").arg(i + 1));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { guarded([this, path] { loadRecentSet(path); }); });
    }
}

// A file gone from its place is said so and taken off the list.
void MainWindow::loadRecentSet(const QString &path)
{
    if (!m_loadSetAction->isEnabled())
        return;
    if (!QFileInfo::exists(path)) {
        SettingsStore::removeRecentSet(path);
        showRecentSets();
        messages::show(this, QMessageBox::Warning, windowTitle(),
                       QStringLiteral("%1 is no longer there; it was taken off the list of recent message sets.")
                           .arg(path));
        return;
    }
    loadFile(path);
}
