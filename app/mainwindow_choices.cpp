// The window's own handlers: activation, the port, baud rate, model and
// address choices, and locking and unlocking the editing controls.
#include "mainwindow.h"

#include "addressedit.h"
#include "application.h"
#include "civcommands.h"
#include "civmessage.h"
#include "comdevices.h"
#include "devicechoice.h"
#include "devicedialog.h"
#include "findrigdialog.h"
#include "keyertext.h"
#include "messages.h"
#include "rigmodels.h"
#include "rigsession.h"
#include "roundled.h"
#include "serialport.h"
#include "storecontroller.h"
#include "storednames.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include <utility>

bool MainWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        guarded([this] { activate(); });
    } else if (e->type() == QEvent::Show && !m_shown) {
        // The first activation belongs to the first showing of the window,
        // also where no window manager makes the window active. It runs once
        // the window is on the screen, so that its dialogs have a parent.
        m_shown = true;
        QMetaObject::invokeMethod(this, [this] { guarded([this] { activate(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // Values that differ from the rig are not dropped without asking.
    if (!m_store->closeConfirmed()) {
        e->ignore();
        return;
    }
    // A store that waits for the rig ends here, without a report; the
    // settings are saved as the window goes.
    m_closing = true;
    m_store->setClosing();
    m_reconnectTimer->stop();
    m_session->cancelStore();
    QMainWindow::closeEvent(e);
}

void MainWindow::activate()
{
    // The dialogs of an activation (a failed open, a settings error)
    // activate the window again when they close; that is not a new one.
    if (m_inActivate)
        return;
    m_inActivate = true;
    struct Leave {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{m_inActivate};

    if (m_activated) {
        // Later activations keep the model and the address as they are, so
        // an address typed since, or a new model's address, stays in force.
        updatePortLabel();
        return;
    }

    bool loaded = false;
    try {
        loaded = loadSettings();
    } catch (const std::exception &error) {
        // The activation stops here and the next one tries again. The same
        // failure is shown once, not at every return to the window.
        const QString text = QString::fromLocal8Bit(error.what());
        if (text != m_lastLoadError) {
            m_lastLoadError = text;
            throw;
        }
        return;
    }
    if (!loaded) {
        m_device->setPort(QStringLiteral("COM1"), 1);
        m_device->setBaudRate(9600);
        m_model = &civ::defaultRigModel();
        m_loadedAddress = m_model->id;
        m_addressEdit->setAddressText(civ::modelIdText(m_model->id));
    }
    m_port->setPort(static_cast<SerialPort::Port>(m_device->portNumber()));
    m_port->setBaudRate(m_device->baudRate());
    markPortClosed(false);
    // The read starts only once the port is open: while the port's own
    // dialogs are up nothing may be read from a port that is not there.
    m_session->linkClosed();
    holdPortReports();
    m_port->setActive(true);
    m_portOpen = m_port->isActive();
    if (m_port->isOpening()) {
        m_pendingOpen = PendingOpen::Chosen;
    } else if (!m_portOpen) {
        openFailed();
        m_linkLamp->setColor(RoundLed::Red);
    } else {
        releasePortReports();
    }

    applyModel(*m_model);
    m_addressEdit->setAddressText(civ::modelIdText(std::uint8_t(m_loadedAddress)));
    // Putting the model's and the loaded address into the field asks for a
    // read; with the port not open that read could only end in "Rig is not
    // responding." on top of the open failure the user has just seen.
    if (m_portOpen)
        m_session->linkOpened();
    else
        m_session->linkClosed();
    updatePortLabel();
    m_activated = true;
    if (!m_settingsNotice.isEmpty()) {
        const QString notice = m_settingsNotice;
        m_settingsNotice.clear();
        messages::show(this, QMessageBox::Warning, windowTitle(), notice);
    }
}

void MainWindow::openFailed()
{
    // One box: the window's words, then what the port found (a missing
    // device, a name no server knows, a port in use).
    m_holdingPortReports = false;
    QStringList text{QStringLiteral("COM-Port not valid or in use.\rCheck hardware or select other COM-Port.")};
    text << std::exchange(m_heldPortReports, {});
    showFault(windowTitle(), text.join(QStringLiteral("\n\n")));
    m_port->setActive(false);
    m_portOpen = false;
    markPortClosed(true);
    m_session->linkClosed();
    setEditing(false);
    // The last read's "Ready" holds no longer: no port is open.
    setStatus(0, QStringLiteral("Port closed"));
}

void MainWindow::reopenPort()
{
    // A port chosen (from the menu, a dialog) replaces the lost one the
    // window was waiting for.
    m_reconnectTimer->stop();
    endStatus(StatusLife::WhilePortOpen);
    // Nothing is read while the port changes; the read starts only once the
    // new port is open. A store under way ends, naming the new port.
    m_session->linkClosed(store::StopReason::PortChanged);
    dropPendingOpen();
    m_port->setActive(false);
    m_portOpen = false;
    m_port->setPort(static_cast<SerialPort::Port>(m_device->portNumber()));
    m_port->setBaudRate(m_device->baudRate());
    markPortClosed(false);
    m_linkLamp->setColor(RoundLed::Red);
    holdPortReports();
    m_port->setActive(true);
    m_portOpen = m_port->isActive();
    if (m_port->isOpening()) {
        m_pendingOpen = PendingOpen::Chosen;  // the read starts once it is open
    } else if (m_portOpen) {
        releasePortReports();
        m_session->linkOpened();
    } else {
        openFailed();
    }
    updatePortLabel();
}

void MainWindow::chooseModel(const QString &name)
{
    const RigModel *model = civ::findRigModel(name);
    if (!model)
        return;
    m_model = model;
    applyModel(*model);
    m_linkLamp->setColor(RoundLed::Red);
    m_session->requestRead();
}

void MainWindow::addressEdited()
{
    // The address becomes a byte here, once; the session never reads text.
    const QString text = m_addressEdit->addressText();
    // An address no rig can have (00, E0, F0 and up) stops the read as
    // text that names no address does.
    const int address = civ::addressFromText(text);
    const bool valid = civ::isRigAddress(address);
    m_session->setAddress(valid ? std::optional<std::uint8_t>(std::uint8_t(address)) : std::nullopt);
    if (valid)
        m_lastValidAddress = address;
    if (!text.isEmpty())
        m_session->requestRead();
}

void MainWindow::applyModel(const RigModel &model)
{
    m_session->setModel(model);
    m_rows->setModel(model);
    m_modelLabel->setText(model.nameText());
    m_addressEdit->setAddressText(civ::modelIdText(model.id));
    m_rows->setMaxLength(model.memoryLength);
    layoutForModel(model);
    m_rows->updateAll();
    updateReadBackAction();
}

// The read-back option shows the operator's choice, or checked and fixed on
// a rig that always reads back.
void MainWindow::updateReadBackAction()
{
    const bool always = m_session->model().readsBack;
    const QSignalBlocker quiet(m_readBackAction);
    m_readBackAction->setChecked(always || m_session->readBackOption());
    m_readBackAction->setEnabled(!always);
    m_readBackAction->setToolTip(always ? QStringLiteral("Always on for the %1: its memory length or items are not "
                                                         "published first-hand")
                                              .arg(m_session->model().nameText())
                                        : QString());
}

void MainWindow::updatePortLabel()
{
    m_portLabel->setText(m_device->labelText());
}

void MainWindow::markPortClosed(bool closed)
{
    // A palette, not a style sheet: a style sheet would give the label the
    // style's font instead of the window's, and a fixed black is unreadable
    // on a dark palette. An empty palette overrides nothing.
    QPalette palette;
    if (closed)
        palette.setColor(QPalette::WindowText, QColor(Qt::red));
    m_portLabel->setPalette(palette);
}

void MainWindow::updateMenuChecks()
{
    for (int n = 1; n <= ComPortCount; ++n)
        m_portActions[n - 1]->setChecked(n == m_device->portNumber());
    for (QAction *a : m_baudRateActions)
        a->setChecked(a->data().toInt() == m_device->baudRate());
    for (QAction *a : m_modelActions)
        a->setChecked(m_model && a->data().toString() == m_model->nameText());
}

void MainWindow::setEditing(bool enabled)
{
    // The focus on a control about to lock moves on by itself; where it was
    // is kept, to go back to once editing unlocks. The window's own focus
    // widget, not the application's: while a box or dialog is up (the
    // question before a read discards an edit) it has the focus, and the
    // window gets it back only after the fields have locked.
    if (!enabled) {
        QWidget *focus = focusWidget();
        if (focus && focus != m_storeExitButton && focus->isEnabled()) {
            QList<QWidget *> locking;
            for (QComboBox *field : m_rows->fields())
                locking << field;
            for (QPushButton *b : m_rows->storeButtons())
                locking << b;
            locking << m_storeAllButton;
            for (QWidget *w : locking)
                if (w == focus || w->isAncestorOf(focus))
                    m_focusBeforeLock = w;
        }
    }
    // The store items and their shortcuts follow the store buttons; the exit
    // item stays, as the exit button does.
    for (int i = 0; i < MaxMemories; ++i) {
        m_rows->field(i + 1)->setEnabled(enabled);
        m_rows->storeButton(i + 1)->setEnabled(enabled);
        m_storeActions[i]->setEnabled(enabled);
    }
    m_storeAllButton->setEnabled(enabled);
    for (QAction *a : {m_storeAllAction, m_saveSetAction, m_loadSetAction, m_restoreAction})
        a->setEnabled(enabled);
    m_storeExitButton->setText(enabled ? QStringLiteral("Store all && E&xit") : QStringLiteral("E&xit"));
    // Marks on what differs from the rig hold only while a complete read stands.
    updateDifferenceMarks();
}

void MainWindow::placeFocusAfterReady()
{
    QWidget *back = m_focusBeforeLock;
    m_focusBeforeLock = nullptr;
    if (back && back->isEnabled() && back->isVisible()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A button the focus fell onto while the store buttons were locked (the
    // exit button at start) would store and quit with one Space.
    QWidget *focus = focusWidget();
    QList<QWidget *> buttons;
    for (QPushButton *b : m_rows->storeButtons())
        buttons << b;
    buttons << m_storeAllButton << m_storeExitButton;
    if (!focus || (buttons.contains(focus) && focus != m_chosenFocus))
        m_rows->field(1)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::updatePortCaptions()
{
    const QStringList captions = m_device->portCaptions();
    for (int n = 1; n <= ComPortCount; ++n)
        m_portActions[n - 1]->setText(captions.at(n - 1));
}

void MainWindow::findRig()
{
    if (m_device->portNumber() < 1)
        return;
    // The window's own device is searched too, so the window lets go of it.
    m_reconnectTimer->stop();
    endStatus(StatusLife::WhilePortOpen);
    m_session->linkClosed(store::StopReason::PortChanged);
    dropPendingOpen();
    m_port->setActive(false);
    m_portOpen = false;
    m_linkLamp->setColor(RoundLed::Red);
    setEditing(false);

    const QList<SerialDevice> devices = knownDevices(DeviceChoice::deviceLister());
    QStringList paths;
    for (const SerialDevice &d : devices)
        paths << d.path;
    auto *dialog = new FindRigDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog, devices](int result) {
        const std::optional<FoundRig> rig = result == QDialog::Accepted ? dialog->chosen() : std::nullopt;
        guarded([&] {
            if (rig)
                applyFoundRig(*rig, devices);
            else
                reopenPort();  // no choice: back to the port the window had
        });
    });
    dialog->open();
    const std::vector<int> &rates = civ::supportedBaudRates();
    dialog->start(paths, QList<int>(rates.begin(), rates.end()));
}

void MainWindow::applyFoundRig(const FoundRig &rig, const QList<SerialDevice> &devices)
{
    // The port that opens this device already, else the current port is
    // pointed at it, by its stable name where it has one.
    int number = portOfDevice(rig.device);
    if (number == 0) {
        QString path = rig.device;
        for (const SerialDevice &d : devices) {
            if (d.path == rig.device && !d.stablePath.isEmpty())
                path = d.stablePath;
        }
        number = m_device->portNumber();
        assignDevice(number, path);
    }
    m_device->setPort(QStringLiteral("COM%1").arg(number), number);
    // A rig on the network runs at its server's rate; the menu's stays.
    if (rig.baudRate > 0)
        m_device->setBaudRate(rig.baudRate);
    reopenPort();
    // A rig whose ID no model has keeps the model chosen; its address still
    // applies.
    if (!rig.models.isEmpty())
        chooseModel(rig.models.first());
    m_addressEdit->setAddressText(civ::modelIdText(rig.address));
}
