// The window's settings: what the store loads is put into the window at
// the first activation, and what the window shows is saved at its end.
#include "mainwindow.h"

#include "addressedit.h"
#include "civcommands.h"
#include "civmessage.h"
#include "devicechoice.h"
#include "rigmodels.h"
#include "messagehistory.h"
#include "rigsession.h"

#include <QAction>
#include <QSignalBlocker>

bool MainWindow::loadSettings()
{
    const std::optional<StoredSettings> loaded = m_settings.load();
    m_settingsNotice = m_settings.notice();
    // Read after the file was judged: the preference never decides whether
    // it is damaged.
    m_storeKeysInFields = SettingsStore::storeKeysInFields();
    {
        const QSignalBlocker quiet(m_storeKeysAction);
        m_storeKeysAction->setChecked(m_storeKeysInFields.value_or(false));
    }
    m_session->setReadBack(SettingsStore::readBack());
    updateReadBackAction();
    if (!loaded)
        return false;
    m_device->setPort(loaded->portName, loaded->portNumber);
    m_device->setBaudRate(loaded->baudRate);
    const RigModel *model = civ::findRigModel(loaded->model);
    m_model = model ? model : &civ::defaultRigModel();
    m_loadedAddress = loaded->address;
    m_addressEdit->setAddressText(civ::modelIdText(std::uint8_t(m_loadedAddress)));
    for (const QString &text : loaded->history)
        m_rows->history().add(text);
    return true;
}

void MainWindow::saveSettings()
{
    StoredSettings s;
    s.portName = m_device->portName();
    s.baudRate = m_device->baudRate();
    s.portNumber = m_device->portNumber();
    s.model = m_model->nameText();
    // The address is saved from the field, so what the user typed (or a
    // model change put there) is what the next start shows. A text that
    // names no rig's address leaves the address the field last named, or
    // the model's own.
    s.address = civ::addressFromText(m_addressEdit->addressText());
    if (!civ::isRigAddress(s.address))
        s.address = m_lastValidAddress >= 0 ? m_lastValidAddress : m_model->id;
    s.history = m_rows->history().entries();
    m_settings.save(s);
}
