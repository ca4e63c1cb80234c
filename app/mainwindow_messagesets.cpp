// Message set files from the window: saving what the fields show, and
// loading a set, or a contest logger's function keys, into the fields; the
// list of sets loaded or saved last. Loading writes nothing to the rig: the
// operator stores as usual.
#include "mainwindow.h"

#include "application.h"
#include "loggerimportdialog.h"
#include "loggerexportdialog.h"
#include "loggerkeys.h"

#include "civtext.h"
#include "messagehistory.h"
#include "messages.h"
#include "messageset.h"
#include "keyertext.h"
#include "rigsession.h"
#include "settingcontrols.h"
#include "storeresult.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {
const QString SetFilter = QStringLiteral("Message sets (*.txt);;All files (*)");
const QString SetSuffix = QStringLiteral("txt");
// Loading takes a logger's function key files too: N1MM's .mc files,
// TLF's configuration (logcfg.dat) and rules files (rules/<contest>, no
// suffix), CQRlog's settings (<n>cqrlog.cfg) and key files (.cwm), QLog's
// database, Not1MM's cwmacros.txt. Each is told by its content.
const QString LoadFilter = QStringLiteral("Message sets and logger function keys (*.txt *.mc *.dat *.cfg *.cwm *.db);;"
                                          "TLF rules files and all other files (*);;Message sets (*.txt)");

// Where each logger keeps its keys, for the save dialog.
QString loggerFilter(loggerkeys::Format format)
{
    switch (format) {
    case loggerkeys::Format::N1mm: return QStringLiteral("N1MM Logger+ function keys (*.mc);;All files (*)");
    case loggerkeys::Format::Tlf: return QStringLiteral("TLF logcfg.dat and rules files (*)");
    case loggerkeys::Format::Cqrlog: return QStringLiteral("CQRlog key files and settings (*.cwm *cqrlog.cfg);;All files (*)");
    case loggerkeys::Format::Not1mm: return QStringLiteral("Not1MM macros (cwmacros.txt *.txt);;All files (*)");
    case loggerkeys::Format::Qlog: break;
    }
    return QStringLiteral("All files (*)");
}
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

// The items a set holds, memories first.
QList<store::Item> setItems(const KeyerContents &set)
{
    QList<store::Item> items;
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        items << store::Item::forMemory(it.key());
    for (auto it = set.settings.begin(); it != set.settings.end(); ++it)
        items << store::Item::forSetting(it.key());
    return items;
}

// The recent sets' list while it is empty: an item that says so.
void addNoRecentSet(QMenu *menu)
{
    QAction *none = menu->addAction(QStringLiteral("(none yet)"));
    none->setObjectName(QStringLiteral("noRecentSet"));
    none->setEnabled(false);
}
}  // namespace

// The memory fields as a set, each text prepared as the rig would get it;
// empty fields too when withEmpty. A text the rig could not take is named in
// the status bar and nothing is returned: a set holding it would not load again.
std::optional<KeyerContents> MainWindow::fieldsAsSet(bool withEmpty)
{
    const RigModel &model = m_session->model();
    KeyerContents set;
    set.model = model.nameText();
    for (int n = 1; n <= model.memoryCount; ++n) {
        const QString text = m_rows->field(n)->currentText();
        if (const std::optional<char32_t> c = civ::firstUnsendableCharacter(text, &model)) {
            setStatus(1, store::unsendableText(n, *c));
            return std::nullopt;
        }
        if (const QString prepared = civ::preparedKeyerText(text, &model); withEmpty || !prepared.isEmpty())
            set.memories.insert(n, prepared);
    }
    return set;
}

void MainWindow::saveMessageSet()
{
    if (!m_saveSetAction->isEnabled())
        return;
    const std::optional<KeyerContents> fields = fieldsAsSet(true);
    if (!fields)
        return;
    KeyerContents set = *fields;
    const RigModel &model = m_session->model();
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
    sayResult(QStringLiteral("Saved %1 to %2").arg(store::itemsText(setItems(set)), QDir::toNativeSeparators(path)),
              StatusLife::Lasting);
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
    // Each logger's file by its content, whatever its name; fldigi's macro
    // file is named, not read as a set.
    const loggerkeys::Recognised what = loggerkeys::recognise(*contents);
    if (what.kind == loggerkeys::FileKind::Logger) {
        importLoggerFile(path, *contents);
        return;
    }
    if (what.kind == loggerkeys::FileKind::Fldigi) {
        messages::show(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("%1 was not loaded:\n%2").arg(path, loggerkeys::notALoggerFileText(what)));
        return;
    }
    if (loadMessageSetFile(path, withSerial))
        SettingsStore::addRecentSet(QFileInfo(path).absoluteFilePath());
}

// A set, or a backup, into the fields; nothing is written to the rig.
bool MainWindow::loadMessageSetFile(const QString &path, bool withSerial, const QString &source)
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
    fillFields(*set, source.isEmpty() ? QDir::toNativeSeparators(path) : source,
               leftOut ? QStringLiteral("contest number %1 left out; \"Write the contest number too\" takes it").arg(*number)
                       : QString());
    // A set made for another rig: what was loaded, and what was not.
    if (!notes.isEmpty())
        messages::show(this, QMessageBox::Information, windowTitle(),
                       QStringLiteral("%1 was loaded into the fields:\n%2").arg(path, firstLines(notes)));
    return true;
}

void MainWindow::fillFields(const KeyerContents &set, const QString &source, const QString &leftOut)
{
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        m_rows->showRigText(it.key(), it.value());
    for (auto it = set.settings.begin(); it != set.settings.end(); ++it)
        m_settingControls->setValue(it.key(), it.value());
    // What came from where, and that the rig does not hold it yet; a read
    // replaces the fields, and with them this.
    QString filled = store::itemsText(setItems(set));
    QString said;
    if (filled.isEmpty()) {
        said = QStringLiteral("Nothing filled from %1").arg(source);
    } else {
        filled[0] = filled[0].toUpper();
        said = QStringLiteral("%1 filled from %2; not stored yet").arg(filled, source);
    }
    if (!leftOut.isEmpty())
        said += QStringLiteral("; ") + leftOut;
    sayResult(said, StatusLife::UntilReady);
}

// The preview shows what goes where and what is left out; only its
// "Fill the fields" changes the fields, and the call given there is kept.
void MainWindow::importLoggerFile(const QString &path, const QByteArray &contents)
{
    const loggerkeys::Format format = *loggerkeys::detectFormat(contents);
    QStringList errors;
    // QLog's profiles, the one it uses first; a read past its time limit
    // says so (a signal that came meanwhile ends the window right after).
    const loggerkeys::QlogLimits limits;
    loggerkeys::QlogProfiles profiles;
    QString profile;
    if (format == loggerkeys::Format::Qlog) {
        const std::optional<loggerkeys::QlogProfiles> found = loggerkeys::qlogProfiles(path, &errors, limits);
        if (found) {
            profiles = *found;
            profile = profiles.selected.isEmpty() ? profiles.names.value(0) : profiles.selected;
        }
    }
    const std::optional<loggerkeys::LoggerFile> file =
        errors.isEmpty() ? (format == loggerkeys::Format::Qlog ? loggerkeys::readQlog(path, profile, &errors, limits)
                                                               : loggerkeys::parse(contents, format, &errors))
                         : std::nullopt;
    if (!file) {
        messages::show(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("%1 was not loaded:\n%2").arg(path, firstLines(errors)));
        return;
    }
    const int trigger = m_settingControls->value(civ::SettingKind::CountUpTrigger).value_or(0);
    // The call the logger's file names comes first; then the stored one.
    const bool fromFile = !file->ownCall.isEmpty();
    const QString callSource =
        fromFile ? (format == loggerkeys::Format::Tlf ? QStringLiteral("Taken from the file's CALL=")
                                                      : QStringLiteral("Taken from the file's station call"))
                 : QString();
    auto *dialog = new LoggerImportDialog(path, format, *file, m_session->model(), trigger,
                                          fromFile ? file->ownCall : SettingsStore::operatorCall(), callSource,
                                          profiles, profile, this);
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
            fillFields(*dialog->set(), QDir::toNativeSeparators(absolute));
            if (!dialog->myCall().isEmpty())
                SettingsStore::setOperatorCall(dialog->myCall());
            SettingsStore::addRecentSet(absolute);
        });
    });
    dialog->open();
}

void MainWindow::addLoggerExportAction()
{
    QAction *action = m_actionsMenu->addAction(QStringLiteral("Save messages for a lo&gger..."));
    action->setObjectName(QStringLiteral("saveForLoggerAction"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { saveForLogger(); }); });
    // Allowed when saving a set is.
    connect(m_saveSetAction, &QAction::changed, action, [this, action] { action->setEnabled(m_saveSetAction->isEnabled()); });
    action->setEnabled(m_saveSetAction->isEnabled());
}

// The fields as a logger's keys: the dialog shows what the logger gets,
// then the file is chosen; a logger's own file keeps every line but its keys.
void MainWindow::saveForLogger()
{
    if (!m_saveSetAction->isEnabled())
        return;
    const std::optional<KeyerContents> fields = fieldsAsSet(false);
    if (!fields)
        return;
    const KeyerContents set = *fields;
    const RigModel &model = m_session->model();
    auto *dialog = new LoggerExportDialog(set, model.memoryCount, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog, set](int result) {
        if (result != QDialog::Accepted)
            return;
        guarded([&] {
            const loggerkeys::Format format = dialog->format();
            const QString path = messages::chooseFile(this, messages::FileAction::Save,
                                                      QStringLiteral("Save messages for %1").arg(loggerkeys::loggerName(format)),
                                                      SettingsStore::messageFolder(), loggerFilter(format));
            if (path.isEmpty())
                return;
            QByteArray existing;
            QString error;
            if (QFileInfo::exists(path)) {
                const std::optional<QByteArray> read = messageset::readFile(path, &error);
                if (!read) {
                    messages::show(this, QMessageBox::Critical, windowTitle(),
                                   QStringLiteral("%1 was not written:\n%2").arg(path, error));
                    return;
                }
                existing = *read;
            }
            QStringList notes, errors;
            const std::optional<QByteArray> bytes =
                loggerkeys::exportSet(set, format, existing, dialog->choices(), &notes, &errors);
            if (!bytes || !messageset::saveBytes(path, *bytes, &error)) {
                messages::show(this, QMessageBox::Critical, windowTitle(),
                               QStringLiteral("%1 was not written:\n%2").arg(path, bytes ? error : firstLines(errors)));
                return;
            }
            SettingsStore::setMessageFolder(QFileInfo(path).absolutePath());
            setStatus(1, QStringLiteral("Saved for %1: %2").arg(loggerkeys::loggerName(format), path));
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
