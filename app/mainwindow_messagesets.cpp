// Message set files from the window: saving what the fields show, and
// loading a set into the fields. Loading writes nothing to the rig: the
// operator stores as usual.
#include "mainwindow.h"

#include "civtext.h"
#include "messagehistory.h"
#include "messages.h"
#include "messageset.h"
#include "radiogroup.h"
#include "rigsession.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>

namespace {
const QString SetFilter = QStringLiteral("Message sets (*.txt);;All files (*)");
}  // namespace

void MainWindow::saveMessageSet()
{
    if (!m_saveSetAction->isEnabled())
        return;
    MessageSet set;
    set.model = m_session->modelName();
    for (int n = 1; n <= m_session->memoryCount(); ++n) {
        const QString text = memoryField(n)->currentText();
        const QString report = RigSession::unsendableReport(n, text, m_session->model());
        if (!report.isEmpty()) {
            // A set the rig could not take would not load again.
            setStatus(1, report);
            return;
        }
        set.memories.insert(n, RigSession::preparedText(text, m_session->model()));
    }
    m_keySpeedSpin->interpretText();
    m_serialNumberSpin->interpretText();
    if (m_session->hasKeySpeed())
        set.keySpeed = m_keySpeedSpin->value();
    if (m_session->hasSerialNumberSettings()) {
        set.numberStyle = m_numberStyleGroup->currentIndex();
        set.trigger = m_triggerGroup->currentIndex() + 1;
        set.serialNumber = m_serialNumberSpin->value();
    }
    const QString path = messages::chooseFile(this, messages::FileAction::Save, QStringLiteral("Save messages to file"),
                                              SettingsStore::messageFolder(), SetFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!messageset::save(path, set, &error)) {
        messages::show(this, QMessageBox::Critical, windowTitle(), error);
        return;
    }
    SettingsStore::setMessageFolder(QFileInfo(path).absolutePath());
}

void MainWindow::loadMessageSet()
{
    if (!m_loadSetAction->isEnabled())
        return;
    const RigModel *model = civ::findRigModel(m_session->modelName());
    if (!model)
        return;
    const QString path = messages::chooseFile(this, messages::FileAction::Open, QStringLiteral("Load messages from file"),
                                              SettingsStore::messageFolder(), SetFilter);
    if (path.isEmpty())
        return;
    SettingsStore::setMessageFolder(QFileInfo(path).absolutePath());
    QStringList errors;
    const std::optional<MessageSet> set = messageset::load(path, *model, &errors);
    if (!set) {
        messages::show(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("%1 was not loaded:\n%2").arg(path, errors.join(QLatin1Char('\n'))));
        return;
    }
    for (auto it = set->memories.begin(); it != set->memories.end(); ++it)
        showMemory(it.key(), it.value());
    if (set->keySpeed)
        m_keySpeedSpin->setValue(*set->keySpeed);
    if (set->numberStyle)
        m_numberStyleGroup->setCurrentIndex(*set->numberStyle);
    if (set->trigger)
        m_triggerGroup->setCurrentIndex(*set->trigger - 1);
    if (set->serialNumber)
        m_serialNumberSpin->setValue(*set->serialNumber);
}
