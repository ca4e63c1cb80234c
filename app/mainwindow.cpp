// The window's construction: menus, the port, the session and
// the ties between them.
#include "mainwindow.h"

#include "addressedit.h"
#include "application.h"
#include "comdevices.h"
#include "devicelist.h"
#include "framelog.h"
#include "messages.h"
#include "comparisonmarks.h"
#include "devicechoice.h"
#include "messagehistory.h"
#include "rigsession.h"
#include "roundled.h"
#include "seriallink.h"
#include "serialport.h"
#include "settingcontrols.h"
#include "storecontroller.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {
QFont windowFont()
{
    // The classic dialog font, 11 pixels high (8 points at 96 dpi), where it
    // is installed; otherwise the closest sans-serif face of that size. Faces
    // with Arial's metrics come closest to its width, so the captions fit.
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("Helvetica")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

const char *const StoreItemCaptions[] = {"&Store M1", "S&tore M2", "St&ore M3", "Sto&re M4",
                                         "Stor&e M5", "Store M&6", "Store M&7", "Store M&8"};
const Qt::Key StoreKeys[] = {Qt::Key_S, Qt::Key_T, Qt::Key_O, Qt::Key_R, Qt::Key_E, Qt::Key_6, Qt::Key_7, Qt::Key_8};

// A rate's menu caption, each with its own mnemonic digit.
QString rateCaption(int rate)
{
    const struct {
        int rate;
        const char *caption;
    } captions[] = {{1200, "&1200"},   {2400, "&2400"},   {4800, "&4800"},    {9600, "&9600"},
                    {19200, "192&00"}, {38400, "&38400"}, {57600, "5&7600"}, {115200, "11&5200"}};
    for (const auto &c : captions)
        if (c.rate == rate)
            return QString::fromLatin1(c.caption);
    return QString::number(rate);
}

// How often a lost line's device is looked for.
constexpr int ReconnectIntervalMs = 3000;
}  // namespace

void MainWindow::setDeviceLister(const SerialDeviceLister *lister)
{
    DeviceChoice::setDeviceLister(lister);
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_model(&civ::defaultRigModel())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tolvane"));
    setFont(windowFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    buildControls();
    m_device = new DeviceChoice(this);
    connect(m_device, &DeviceChoice::chosen, this, &MainWindow::reopenPort);
    buildMenus();
    buildHelpMenu();

    // The port's failures reach the user as the window's boxes, one per
    // fault, and COMn opens the device the user's map names.
    SerialPort::setDialogHandler([window = QPointer<MainWindow>(this)](const QString &text) {
        if (window)
            window->portReported(text);
        else
            messages::show(QApplication::activeWindow(), QMessageBox::Critical, QStringLiteral("Error"), text);
    });
    // In the window a COM port is pointed at its device from the COM menu,
    // and a missing device's report says so.
    SerialPort::setDeviceMap([](int n) {
        ComDevice device = resolveComDevice(n);
        if (!device.missingHint.isEmpty())
            device.missingHint = QStringLiteral("Point COM%1 at your serial port with COM > Choose device...").arg(n);
        return device;
    });
    m_port = new SerialPort(this);
    m_port->setPort(SerialPort::Port::Com2);
    SerialLink::setUpPort(*m_port);
    // A rig on the network is looked up and connected to off the window's
    // thread: the window answers meanwhile.
    m_port->setOpenInBackground(true);
    connect(m_port, &SerialPort::openFinished, this, [this](bool active) { guarded([&] { portOpenEnded(active); }); });
    m_link = new SerialLink(m_port, this);
    m_frameLog = std::make_unique<FrameLog>(KeptFrames);
    m_session = new RigSession(new LoggedLink(m_link, m_frameLog.get(), this), this);
    connectSession();
    buildSafetyNet();
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setInterval(ReconnectIntervalMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] { guarded([this] { retryLostPort(); }); });

    // Menu shortcuts win over the focused field: see eventFilter.
    qApp->installEventFilter(this);

    layoutForModel(civ::defaultRigModel());
    setEditing(false);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    m_destroyed = true;
    m_session->cancelStore();
    m_port->setActive(false);
    m_portOpen = false;
    // A window whose first activation never completed (the stored settings
    // could not be loaded) holds only its blank initial values: saving them
    // would overwrite the user's settings with nothing.
    if (m_activated)
        guarded([this] { saveSettings(); });
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *ports = bar->addMenu(QStringLiteral("C&OM"));
    ports->setObjectName(QStringLiteral("portMenu"));
    for (int n = 1; n <= ComPortCount; ++n) {
        QAction *a = ports->addAction(QStringLiteral("COM &%1").arg(n));
        a->setObjectName(QStringLiteral("portAction%1").arg(n));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, n] { m_device->choosePort(n); });
        m_portActions[n - 1] = a;
    }
    connect(ports, &QMenu::aboutToShow, this, [this] {
        guarded([this] {
            updatePortCaptions();
            updateMenuChecks();
        });
    });
    ports->addSeparator();
    QAction *chooseDeviceAction = ports->addAction(QStringLiteral("Choose &device..."));
    chooseDeviceAction->setObjectName(QStringLiteral("chooseDeviceAction"));
    connect(chooseDeviceAction, &QAction::triggered, this, [this] { guarded([this] { m_device->chooseDevice(); }); });

    QMenu *rates = bar->addMenu(QStringLiteral("&Baudrate"));
    rates->setObjectName(QStringLiteral("baudRateMenu"));
    for (const int rate : civ::supportedBaudRates()) {
        QAction *a = rates->addAction(rateCaption(rate));
        a->setObjectName(QStringLiteral("baudRateAction%1").arg(rate));
        a->setCheckable(true);
        a->setData(rate);
        connect(a, &QAction::triggered, this, [this, rate] { m_device->chooseBaudRate(rate); });
        m_baudRateActions << a;
    }
    connect(rates, &QMenu::aboutToShow, this, &MainWindow::updateMenuChecks);

    QMenu *models = bar->addMenu(QStringLiteral("R&ig"));
    models->setObjectName(QStringLiteral("rigMenu"));
    // Grouped so the menu reads at a glance: the classic rigs, the later
    // ones with four memories, those with eight.
    const RigModel *previous = nullptr;
    for (const RigModel &model : civ::rigModels()) {
        if (previous && (previous->memoryCount != model.memoryCount ||
                         (previous->keyerCharacters == nullptr) != (model.keyerCharacters == nullptr)))
            models->addSeparator();
        previous = &model;
        const QString name = QString::fromLatin1(model.name);
        QAction *a = models->addAction(model.displayName());
        a->setObjectName(QStringLiteral("modelAction-") + name);
        a->setCheckable(true);
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, name] { chooseModel(name); });
        m_modelActions << a;
    }
    connect(models, &QMenu::aboutToShow, this, &MainWindow::updateMenuChecks);
    models->addSeparator();
    QAction *findRigAction = models->addAction(QStringLiteral("&Find rig..."));
    findRigAction->setObjectName(QStringLiteral("findRigAction"));
    connect(findRigAction, &QAction::triggered, this, [this] { guarded([this] { findRig(); }); });

    m_actionsMenu = bar->addMenu(QStringLiteral("A&ctions"));
    m_actionsMenu->setObjectName(QStringLiteral("actionsMenu"));
    for (int i = 0; i < MaxMemories; ++i) {
        const int number = i + 1;
        QAction *a = m_actionsMenu->addAction(QString::fromLatin1(StoreItemCaptions[i]));
        a->setObjectName(QStringLiteral("storeAction%1").arg(number));
        a->setShortcut(QKeySequence(Qt::CTRL | StoreKeys[i]));
        connect(a, &QAction::triggered, this, [this, number] { m_store->storeMemory(number); });
        m_storeActions[i] = a;
    }
    m_actionsMenu->addSeparator();
    m_storeAllAction = m_actionsMenu->addAction(QStringLiteral("Store &all"));
    m_storeAllAction->setObjectName(QStringLiteral("storeAllAction"));
    m_storeAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(m_storeAllAction, &QAction::triggered, this, [this] { m_store->storeAll(); });
    m_storeExitAction = m_actionsMenu->addAction(QStringLiteral("Store all && e&xit"));
    m_storeExitAction->setObjectName(QStringLiteral("storeExitAction"));
    m_storeExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(m_storeExitAction, &QAction::triggered, this, [this] { m_store->storeAllAndExit(); });
    m_actionsMenu->addSeparator();
    QAction *clear = m_actionsMenu->addAction(QStringLiteral("Clear all edit &histories"));
    clear->setObjectName(QStringLiteral("clearHistoriesAction"));
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(clear, &QAction::triggered, this, [this] { guarded([this] { clearHistories(); }); });
    // Whether Ctrl+A and Ctrl+X store from inside a memory field or select
    // and cut there: asked at their first press there, changed here.
    m_storeKeysAction = m_actionsMenu->addAction(QStringLiteral("Ctrl+A and Ctrl+X store &inside memory fields"));
    m_storeKeysAction->setObjectName(QStringLiteral("storeKeysInFieldsAction"));
    m_storeKeysAction->setCheckable(true);
    connect(m_storeKeysAction, &QAction::toggled, this, [this](bool on) { chooseStoreKeys(on); });
    // Each store read back and compared, so that what the rig did not keep
    // is named; always so on a rig whose facts are not published first-hand.
    m_readBackAction = m_actionsMenu->addAction(QStringLiteral("Read &back every store"));
    m_readBackAction->setObjectName(QStringLiteral("readBackAction"));
    m_readBackAction->setCheckable(true);
    connect(m_readBackAction, &QAction::toggled, this, [this](bool on) {
        m_session->setReadBack(on);
        SettingsStore::setReadBack(on);
    });
    m_actionsMenu->addSeparator();
    m_saveSetAction = m_actionsMenu->addAction(QStringLiteral("Save messages to file..."));
    m_saveSetAction->setObjectName(QStringLiteral("saveMessagesAction"));
    connect(m_saveSetAction, &QAction::triggered, this, &MainWindow::saveMessageSet);
    m_loadSetAction = m_actionsMenu->addAction(QStringLiteral("Load messages from file..."));
    m_loadSetAction->setObjectName(QStringLiteral("loadMessagesAction"));
    connect(m_loadSetAction, &QAction::triggered, this, &MainWindow::loadMessageSet);
    addLoggerExportAction();
    buildRecentSetsMenu();
}

void MainWindow::connectSession()
{
    RigSession *s = m_session;
    // The stores and their reports: the error panel shows each.
    m_store = std::make_unique<StoreController>(*m_session, *m_rows, *m_marks, this);
    connect(m_store.get(), &StoreController::result, this,
            [this](const QString &text, StatusLife life) { setStatus(1, text, life); });
    connect(m_store.get(), &StoreController::resultEnds, this, &MainWindow::endStatus);
    connect(m_store.get(), &StoreController::exitRequested, this, &MainWindow::exitNow);
    watchFailures();
    watchReconnect();
    connect(s, &RigSession::progress, this, [this](const QString &text) { setStatus(0, text); });
    connect(s, &RigSession::readStarted, this, [this] { setEditing(false); });
    connect(s, &RigSession::memoryRead, m_rows.get(), &MemoryRows::showRigText);
    connect(s, &RigSession::settingRead, this,
            [this](civ::SettingKind kind, int value) { m_settingControls->setValue(kind, value); });
    connect(s, &RigSession::dataArrived, this, [this] { m_linkLamp->setColor(RoundLed::Lime); });
    connect(s, &RigSession::ready, this, [this] {
        setEditing(true);
        endStatus(StatusLife::UntilReady);
        // After a read or a store-all the focus goes back where it was, not
        // onto the exit button that kept it meanwhile.
        placeFocusAfterReady();
    });
    // Where a read ended is announced, as a store's result is: from the
    // event loop, once the session has said it in the progress panel.
    for (auto ended : {&RigSession::ready, &RigSession::notResponding, &RigSession::linkLost})
        connect(s, ended, this, [this] { announceStatus(0); }, Qt::QueuedConnection);
    connect(s, &RigSession::notResponding, this, &MainWindow::showNotResponding);
    connect(s, &RigSession::invalidAddress, this, &MainWindow::showInvalidAddress);
    connect(s, &RigSession::linkLost, this, &MainWindow::showLinkLost);
    connect(s, &RigSession::memoryStoring, this, [this](int, const QString &text) { m_rows->history().add(text); });
    connect(s, &RigSession::storeAllStarted, this, [this] { setEditing(false); });
}

// Gives the menu's Ctrl shortcuts precedence over the focused field: an
// editable field would otherwise take Ctrl+X, Ctrl+A and the like itself.
// Inside a memory field Ctrl+A and Ctrl+X store, or select and cut, as the
// operator chose; before the choice their press asks.
bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return QMainWindow::eventFilter(watched, e);
    QComboBox *field = m_rows->fieldHolding(w);
    // The enabled Actions item whose shortcut the key is, if any.
    const auto pressedAction = [this](const QKeyEvent *ke) -> QAction * {
        const QKeySequence pressed(ke->modifiers() | ke->key());
        for (QAction *a : m_actionsMenu->actions())
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
                return a;
        return nullptr;
    };
    const auto editsInFields = [this](const QAction *a) {
        return a == m_storeAllAction || a == m_storeExitAction;
    };
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        QAction *a = pressedAction(static_cast<QKeyEvent *>(e));
        if (!a)
            break;
        // Accepted, the key goes to the field as a key press: its own
        // Ctrl+A or Ctrl+X, or the question. Ignored, the menu takes it.
        if (field && editsInFields(a) && m_storeKeysInFields != true)
            e->accept();
        else
            e->ignore();
        return true;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        const int key = ke->key();
        m_tabPressed = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (field && !m_storeKeysInFields.has_value()) {
            QAction *a = pressedAction(ke);
            if (a && editsInFields(a)) {
                askStoreKeys(a, field);
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn: {
        // The operator put the focus here: by mouse, Tab or a mnemonic. A
        // focus that moves on because its control locked is not a choice.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        const bool tabbed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && m_tabPressed;
        if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason || tabbed)
            m_chosenFocus = w;
        m_tabPressed = false;
        break;
    }
    case QEvent::Wheel:
        // The wheel over a field would replace its text with a history
        // entry; only a choice from the open list does that.
        if (field)
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::askStoreKeys(QAction *pressed, QComboBox *field)
{
    // A key held down repeats while the question is open.
    if (m_askingStoreKeys)
        return;
    m_askingStoreKeys = true;
    const QPointer<QComboBox> asked(field);
    const bool cut = pressed == m_storeExitAction;
    const QString text =
        QStringLiteral("%1 was pressed in a memory field.\n\n"
                       "Should Ctrl+A and Ctrl+X store from inside the memory fields, as they do elsewhere in "
                       "the window (Ctrl+A stores all, Ctrl+X stores all and exits), or select and cut the "
                       "field's text, as in any editor?\n\n"
                       "The choice is kept; \"Actions\" > \"%2\" changes it. Ctrl+S, Ctrl+T and the other "
                       "keys of one memory store from inside the fields either way.")
            .arg(pressed->shortcut().toString(QKeySequence::NativeText), shownCaption(m_storeKeysAction->text()));
    const QMessageBox::StandardButton answer =
        messages::show(this, QMessageBox::Question, windowTitle(), text,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                       {{QMessageBox::Yes, QStringLiteral("&Store")},
                        {QMessageBox::No, QStringLiteral("Select and &cut")}});
    m_askingStoreKeys = false;
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return;  // Escape: nothing chosen, nothing done; the next press asks again
    chooseStoreKeys(answer == QMessageBox::Yes);
    // The key that asked now does what the operator chose.
    if (answer == QMessageBox::Yes) {
        if (pressed->isEnabled())
            pressed->trigger();
    } else if (asked && asked->isEnabled()) {
        if (cut)
            asked->lineEdit()->cut();
        else
            asked->lineEdit()->selectAll();
    }
}

void MainWindow::chooseStoreKeys(bool store)
{
    m_storeKeysInFields = store;
    SettingsStore::setStoreKeysInFields(store);
    const QSignalBlocker quiet(m_storeKeysAction);
    m_storeKeysAction->setChecked(store);
}
