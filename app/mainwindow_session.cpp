// What the window does with the session's reports of the line and the
// rig: no answer, a wrong address, the line lost and found again; and the
// exit. The stores and their reports are the StoreController's.
#include "mainwindow.h"

#include "civmessage.h"
#include "comdevices.h"
#include "devicechoice.h"
#include "messagehistory.h"
#include "messages.h"
#include "addressedit.h"
#include "rigsession.h"
#include "roundled.h"
#include "serialport.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <utility>

void MainWindow::showFault(const QString &title, const QString &text, bool withCancel)
{
    // The box up already is about the same trouble (a lost line, and the
    // read that found no rig behind it meanwhile); the panels and the lamp
    // show what follows.
    if (m_faultBoxUp)
        return;
    m_faultBoxUp = true;
    struct Down {
        bool &up;
        ~Down() { up = false; }
    } down{m_faultBoxUp};
    messages::show(this, QMessageBox::Critical, title, text,
                   withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
}

void MainWindow::portReported(const QString &text)
{
    if (m_holdingPortReports) {
        if (!m_heldPortReports.contains(text))
            m_heldPortReports << text;
        return;
    }
    showFault(QStringLiteral("Error"), text);
}

void MainWindow::holdPortReports()
{
    m_holdingPortReports = true;
    m_heldPortReports.clear();
}

void MainWindow::releasePortReports()
{
    m_holdingPortReports = false;
    const QStringList held = std::exchange(m_heldPortReports, {});
    if (!held.isEmpty())
        showFault(QStringLiteral("Error"), held.join(QStringLiteral("\n\n")));
}

void MainWindow::showNotResponding()
{
    m_linkLamp->setColor(RoundLed::Red);
    showFault(QStringLiteral("Error"), QStringLiteral("Rig is not responding."), true);
}

void MainWindow::showInvalidAddress(bool firstReport)
{
    setEditing(false);
    m_linkLamp->setColor(RoundLed::Red);
    if (firstReport)
        messages::show(this, QMessageBox::Critical, messages::applicationTitle(),
                       civ::addressProblem(m_addressEdit->addressText()));
}

void MainWindow::showLinkLost()
{
    // The port has told the user already; the window shows it closed, as
    // after a failed open, and looks for the device to come back until a
    // port is chosen again.
    m_portOpen = false;
    m_reconnectedNote.clear();
    markPortClosed(true);
    m_linkLamp->setColor(RoundLed::Red);
    setEditing(false);
    endStatus(StatusLife::WhilePortOpen);
    if (!m_closing)
        m_reconnectTimer->start();
}

void MainWindow::retryLostPort()
{
    if (m_portOpen || m_closing) {
        m_reconnectTimer->stop();
        return;
    }
    if (m_port->isOpening())
        return;  // the last attempt still connects
    const QString path = resolveComDevice(m_device->portNumber()).path;
    const bool network = isNetworkDevice(path);
    if (path.isEmpty() || (!network && !QFileInfo::exists(path)))
        return;
    // The device is back (a server on the network can only be tried): one
    // quiet attempt. A failure is tried again at the next tick, without a
    // box each time. A server on the network is connected to in the
    // background, its reports off until the attempt ends.
    const SerialPort::NotifyMode mode = m_port->notifyMode();
    m_port->setNotifyMode(SerialPort::NotifyMode::None);
    m_port->setActive(true);
    if (m_port->isOpening()) {
        m_pendingOpen = PendingOpen::Reconnect;
        m_notifyModeBeforeRetry = int(mode);
        return;
    }
    m_port->setNotifyMode(mode);
    if (m_port->isActive())
        reconnected();
}

void MainWindow::dropPendingOpen()
{
    m_reconnectedNote.clear();  // another port, or none: that reconnection is over
    // An open called off: what it reported no longer matters.
    if (m_pendingOpen == PendingOpen::Chosen) {
        m_holdingPortReports = false;
        m_heldPortReports.clear();
    }
    if (m_pendingOpen == PendingOpen::Reconnect)
        m_port->setNotifyMode(SerialPort::NotifyMode(m_notifyModeBeforeRetry));
    m_pendingOpen = PendingOpen::None;
}

void MainWindow::portOpenEnded(bool active)
{
    const PendingOpen pending = m_pendingOpen;
    // An open that ended keeps what it reported for its box below.
    if (pending == PendingOpen::Chosen)
        m_pendingOpen = PendingOpen::None;
    dropPendingOpen();
    switch (pending) {
    case PendingOpen::None:
        return;
    case PendingOpen::Reconnect:
        if (active && !m_closing)
            reconnected();
        return;
    case PendingOpen::Chosen:
        if (m_closing) {
            m_port->setActive(false);
            return;
        }
        m_portOpen = active;
        if (active) {
            releasePortReports();
            m_session->linkOpened();
        } else {
            openFailed();
            m_linkLamp->setColor(RoundLed::Red);
        }
        updatePortLabel();
        return;
    }
}

void MainWindow::reconnected()
{
    m_reconnectTimer->stop();
    m_portOpen = true;
    markPortClosed(false);
    updatePortLabel();
    // Said once a rig answers on the line again, not merely when the port
    // opened: a server may accept a connection with no rig behind it.
    m_reconnectedNote = QStringLiteral("Reconnected to %1 (%2)").arg(m_device->portName(), m_port->devicePath());
    m_session->linkOpened();
}

void MainWindow::watchReconnect()
{
    connect(m_session, &RigSession::dataArrived, this, [this] {
        if (m_reconnectedNote.isEmpty() || !m_portOpen)
            return;
        setStatus(1, m_reconnectedNote, StatusLife::WhilePortOpen);
        m_reconnectedNote.clear();
    });
    // A line lost again before a rig answered was no reconnection.
    connect(m_session, &RigSession::linkLost, this, [this] { m_reconnectedNote.clear(); });
}

void MainWindow::exitNow()
{
    m_reconnectTimer->stop();
    dropPendingOpen();
    setEditing(false);
    m_session->linkClosed();
    m_port->setActive(false);
    m_portOpen = false;
    close();
}

void MainWindow::clearHistories()
{
    m_rows->history().clear();
    m_settings.clearHistory();
    sayResult(QStringLiteral("Every edit history cleared"), StatusLife::Lasting);
}
