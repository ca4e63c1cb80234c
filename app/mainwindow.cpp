// The window's construction: controls, menus, the port, the session and
// the ties between them.
#include "mainwindow.h"

#include "addressedit.h"
#include "application.h"
#include "comdevices.h"
#include "devicelist.h"
#include "messages.h"
#include "messagehistory.h"
#include "radiogroup.h"
#include "rigsession.h"
#include "roundled.h"
#include "seriallink.h"
#include "serialport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

namespace {
constexpr int ClientWidth = 532;
constexpr int ClientHeight = 208;
constexpr int StatusBarHeight = 19;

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

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption, QRect geometry)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int left, int top)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(left, top, 75, 25);
    return button;
}

// Store buttons and menu items: the letters of "Store" mark the first five;
// the buttons of M6 to M8 have none, since Alt and the digit goes to the
// field's label, while in the menu the digit serves.
const char *const StoreButtonCaptions[] = {"&Store M1", "S&tore M2", "St&ore M3", "Sto&re M4",
                                           "Stor&e M5", "Store M6",  "Store M7",  "Store M8"};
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

// Each memory row is RowHeight pixels below the last; the controls under
// the rows move down with each row past the fourth.
constexpr int RowHeight = 24;
constexpr int ClassicRows = 4;

const SerialDeviceLister *installedLister = nullptr;

// How often a lost line's device is looked for.
constexpr int ReconnectIntervalMs = 3000;
}  // namespace

void MainWindow::setDeviceLister(const SerialDeviceLister *lister)
{
    installedLister = lister;
}

const SerialDeviceLister &MainWindow::deviceLister()
{
    static const SystemSerialDevices system;
    return installedLister ? *installedLister : system;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tolvane"));
    setFont(windowFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    buildControls();
    buildMenus();
    m_history = std::make_unique<MessageHistory>(
        QList<QComboBox *>(std::begin(m_memoryFields), std::end(m_memoryFields)));

    // The port's failures reach the user as the window's boxes, and COMn
    // opens the device the user's map names.
    SerialPort::setDialogHandler([](const QString &text) {
        messages::show(QApplication::activeWindow(), QMessageBox::Critical, QStringLiteral("Error"), text);
    });
    SerialPort::setDeviceMap(resolveComDevice);
    m_port = new SerialPort(this);
    m_port->setPort(SerialPort::Port::Com2);
    m_port->setDataBits(SerialPort::DataBits::Eight);
    m_port->setCheckParity(false);
    m_port->setWaitOnTxFull(true);
    m_link = new SerialLink(m_port, this);
    m_session = new RigSession(m_link, this);
    connectSession();
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setInterval(ReconnectIntervalMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] { guarded([this] { retryLostPort(); }); });

    // Menu shortcuts win over the focused field: see eventFilter.
    qApp->installEventFilter(this);

    setEditing(false);
    showMemoryRows(ClassicRows);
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

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(client);

    // Labels get room for their longest text in the fallback font, which is
    // wider than the classic one.
    m_portLabel = makeLabel(client, QStringLiteral("portLabel"), QStringLiteral("COM1: 19200"), {6, 0, 88, 13});
    m_modelLabel = makeLabel(client, QStringLiteral("modelLabel"), QStringLiteral("IC-756Pro"), {96, 0, 78, 13});
    m_addressEdit = new AddressEdit(client);
    m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
    m_addressEdit->setGeometry(176, 0, 25, 21);
    connect(m_addressEdit, &AddressEdit::addressChanged, this, &MainWindow::addressEdited);
    QLabel *addressLabel = makeLabel(client, QStringLiteral("addressLabel"), QStringLiteral("CI-V A&dress"), {200, 0, 62, 13});
    addressLabel->setBuddy(m_addressEdit);
    m_linkLamp = new RoundLed(client);
    m_linkLamp->setObjectName(QStringLiteral("linkLamp"));
    m_linkLamp->setGeometry(264, 0, 10, 10);
    m_linkLamp->setLit(true);
    makeLabel(client, QStringLiteral("lengthHeading"), QStringLiteral("Len"), {392, 8, 18, 13});

    // The counters sit a pixel lower on some rows, as they always have.
    const int counterTops[] = {28, 53, 77, 101, 125, 149, 173, 197};
    for (int i = 0; i < MaxMemories; ++i) {
        const int number = i + 1;
        const int top = 24 + RowHeight * i;
        auto *field = new QComboBox(client);
        field->setObjectName(QStringLiteral("memoryField%1").arg(number));
        field->setEditable(true);
        field->setInsertPolicy(QComboBox::NoInsert);
        field->setMaxVisibleItems(10);
        field->setGeometry(32, top, 361, 21);
        m_memoryFields[i] = field;
        m_memoryLabels[i] = makeLabel(client, QStringLiteral("memoryLabel%1").arg(number),
                                      QStringLiteral("M&%1:").arg(number), {8, 32 + RowHeight * i, 18, 13});
        m_memoryLabels[i]->setBuddy(field);
        m_lengthLabels[i] = makeLabel(client, QStringLiteral("lengthLabel%1").arg(number), QStringLiteral("0"),
                                      {400, counterTops[i], 12, 13});
        connect(field, &QComboBox::editTextChanged, this, [this, number] { updateLengthLabel(number); });
        m_storeButtons[i] = makeButton(client, QStringLiteral("storeButton%1").arg(number),
                                       QString::fromLatin1(StoreButtonCaptions[i]), 456, top);
        connect(m_storeButtons[i], &QPushButton::clicked, this, [this, number] { storeMemory(number); });
    }

    m_triggerGroup = new RadioGroup(QStringLiteral("Tri&g"),
                                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                                    1, client);
    m_triggerGroup->setObjectName(QStringLiteral("triggerGroup"));
    m_triggerGroup->setGeometry(412, 8, 41, 121);
    m_triggerGroup->setCurrentIndex(1);

    m_storeAllButton = makeButton(client, QStringLiteral("storeAllButton"), QStringLiteral("Store &all"), 456, 136);
    connect(m_storeAllButton, &QPushButton::clicked, this, [this] { storeAll(); });
    m_storeExitButton =
        makeButton(client, QStringLiteral("storeExitButton"), QStringLiteral("Store all && E&xit"), 456, 160);
    connect(m_storeExitButton, &QPushButton::clicked, this, &MainWindow::storeAllAndExit);

    m_numberStyleGroup = new RadioGroup(QStringLiteral("Short numbers style"),
                                        {QStringLiteral("Normal"), QStringLiteral("190 as ANO"), QStringLiteral("  90 as NO"),
                                         QStringLiteral("190 as ANT"), QStringLiteral(" 90 as NT")},
                                        2, client);
    m_numberStyleGroup->setObjectName(QStringLiteral("numberStyleGroup"));
    m_numberStyleGroup->setGeometry(32, 120, 185, 65);
    m_numberStyleGroup->setCurrentIndex(0);

    m_serialNumberGroup = new QGroupBox(QStringLiteral("Current Serial Nr"), client);
    m_serialNumberGroup->setObjectName(QStringLiteral("serialNumberGroup"));
    m_serialNumberGroup->setGeometry(216, 120, 105, 65);
    m_serialNumberSpin = new QSpinBox(m_serialNumberGroup);
    m_serialNumberSpin->setObjectName(QStringLiteral("serialNumberSpin"));
    m_serialNumberSpin->setGeometry(8, 24, 89, 22);
    m_serialNumberSpin->setRange(1, 9999);
    m_serialNumberSpin->setValue(1);

    m_keySpeedGroup = new QGroupBox(QStringLiteral("Key Speed"), client);
    m_keySpeedGroup->setObjectName(QStringLiteral("keySpeedGroup"));
    m_keySpeedGroup->setGeometry(320, 120, 73, 65);
    m_keySpeedSpin = new QSpinBox(m_keySpeedGroup);
    m_keySpeedSpin->setObjectName(QStringLiteral("keySpeedSpin"));
    m_keySpeedSpin->setGeometry(8, 24, 57, 22);
    m_keySpeedSpin->setRange(0, 255);
    m_keySpeedSpin->setValue(0);

    // The status bar: progress (200 pixels), then write errors, reaching to
    // the right edge so that long texts can be read.
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(StatusBarHeight);
    for (int panel = 0; panel < 2; ++panel) {
        auto *label = new QLabel(bar);
        label->setObjectName(panel == 0 ? QStringLiteral("progressPanel") : QStringLiteral("errorPanel"));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (panel == 0)
            label->setFixedWidth(200);
        else
            label->setMinimumWidth(50);
        bar->addWidget(label, panel);
        m_statusPanels[panel] = label;
    }

    // Tab order: the store buttons first, then the fields and settings, the
    // address field last.
    // Hidden rows are passed over.
    QList<QWidget *> order(std::begin(m_storeButtons), std::end(m_storeButtons));
    order << m_storeAllButton << m_storeExitButton;
    order.append(QList<QWidget *>(std::begin(m_memoryFields), std::end(m_memoryFields)));
    order << m_triggerGroup->button(0) << m_numberStyleGroup->button(0) << m_serialNumberSpin << m_keySpeedSpin
          << m_addressEdit;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *ports = bar->addMenu(QStringLiteral("C&OM"));
    ports->setObjectName(QStringLiteral("portMenu"));
    for (int n = 1; n <= 8; ++n) {
        QAction *a = ports->addAction(QStringLiteral("COM &%1").arg(n));
        a->setObjectName(QStringLiteral("portAction%1").arg(n));
        connect(a, &QAction::triggered, this, [this, n] { choosePort(n); });
        m_portActions[n - 1] = a;
    }
    connect(ports, &QMenu::aboutToShow, this, [this] { guarded([this] { updatePortCaptions(); }); });
    ports->addSeparator();
    QAction *chooseDeviceAction = ports->addAction(QStringLiteral("Choose &device..."));
    chooseDeviceAction->setObjectName(QStringLiteral("chooseDeviceAction"));
    connect(chooseDeviceAction, &QAction::triggered, this, [this] { guarded([this] { chooseDevice(); }); });

    QMenu *rates = bar->addMenu(QStringLiteral("&Baudrate"));
    rates->setObjectName(QStringLiteral("baudRateMenu"));
    for (const int rate : civ::supportedBaudRates()) {
        QAction *a = rates->addAction(rateCaption(rate));
        a->setObjectName(QStringLiteral("baudRateAction%1").arg(rate));
        connect(a, &QAction::triggered, this, [this, rate] { chooseBaudRate(rate); });
    }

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
        connect(a, &QAction::triggered, this, [this, name] { chooseModel(name); });
    }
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
        connect(a, &QAction::triggered, this, [this, number] { storeMemory(number); });
        m_storeActions[i] = a;
    }
    m_actionsMenu->addSeparator();
    m_storeAllAction = m_actionsMenu->addAction(QStringLiteral("Store &all"));
    m_storeAllAction->setObjectName(QStringLiteral("storeAllAction"));
    m_storeAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(m_storeAllAction, &QAction::triggered, this, [this] { storeAll(); });
    QAction *storeExit = m_actionsMenu->addAction(QStringLiteral("Store all && e&xit"));
    storeExit->setObjectName(QStringLiteral("storeExitAction"));
    storeExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(storeExit, &QAction::triggered, this, &MainWindow::storeAllAndExit);
    m_actionsMenu->addSeparator();
    QAction *clear = m_actionsMenu->addAction(QStringLiteral("Clear all edit &histories"));
    clear->setObjectName(QStringLiteral("clearHistoriesAction"));
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(clear, &QAction::triggered, this, [this] { guarded([this] { clearHistories(); }); });
    m_actionsMenu->addSeparator();
    m_saveSetAction = m_actionsMenu->addAction(QStringLiteral("Save messages to file..."));
    m_saveSetAction->setObjectName(QStringLiteral("saveMessagesAction"));
    connect(m_saveSetAction, &QAction::triggered, this, &MainWindow::saveMessageSet);
    m_loadSetAction = m_actionsMenu->addAction(QStringLiteral("Load messages from file..."));
    m_loadSetAction->setObjectName(QStringLiteral("loadMessagesAction"));
    connect(m_loadSetAction, &QAction::triggered, this, &MainWindow::loadMessageSet);
}

void MainWindow::connectSession()
{
    RigSession *s = m_session;
    connect(s, &RigSession::progress, this, [this](const QString &text) { setStatus(0, text); });
    connect(s, &RigSession::writeError, this, [this](const QString &text) { setStatus(1, text); });
    connect(s, &RigSession::readStarted, this, [this] { setEditing(false); });
    connect(s, &RigSession::memoryRead, this, &MainWindow::showMemory);
    connect(s, &RigSession::keySpeedRead, this,
            [this](int value) { m_keySpeedSpin->setValue(qMin(value, m_keySpeedSpin->maximum())); });
    connect(s, &RigSession::numberStyleRead, this, [this](int value) { m_numberStyleGroup->setCurrentIndex(value); });
    connect(s, &RigSession::triggerRead, this, [this](int value) { m_triggerGroup->setCurrentIndex(value); });
    connect(s, &RigSession::serialNumberRead, this, [this](int value) {
        m_serialNumberSpin->setValue(qBound(m_serialNumberSpin->minimum(), value, m_serialNumberSpin->maximum()));
    });
    connect(s, &RigSession::dataArrived, this, [this] { m_linkLamp->setColor(RoundLed::Lime); });
    connect(s, &RigSession::ready, this, [this] {
        setEditing(true);
        showProfileGroups(true);
    });
    connect(s, &RigSession::notResponding, this, &MainWindow::showNotResponding);
    connect(s, &RigSession::invalidAddress, this, &MainWindow::showInvalidAddress);
    connect(s, &RigSession::linkLost, this, &MainWindow::showLinkLost);
    connect(s, &RigSession::memoryStoring, this, [this](int, const QString &text) { m_history->add(text); });
    connect(s, &RigSession::storeAllStarted, this, [this] { setEditing(false); });
    connect(s, &RigSession::storeFinished, this, &MainWindow::storeFinished);
}

// Gives the menu's Ctrl shortcuts precedence over the focused field: an
// editable field would otherwise take Ctrl+X, Ctrl+A and the like itself.
bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            auto *ke = static_cast<QKeyEvent *>(e);
            const QKeySequence pressed(ke->modifiers() | ke->key());
            for (QAction *a : m_actionsMenu->actions()) {
                if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) {
                    e->ignore();
                    return true;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Shows the first count memory rows and their menu items, and moves the
// controls below the rows to fit: a four-memory rig gets the classic window.
void MainWindow::showMemoryRows(int count)
{
    count = qBound(1, count, int(MaxMemories));
    for (int i = 0; i < MaxMemories; ++i) {
        const bool shown = i < count;
        for (QWidget *w : {static_cast<QWidget *>(m_memoryFields[i]), static_cast<QWidget *>(m_memoryLabels[i]),
                           static_cast<QWidget *>(m_lengthLabels[i]), static_cast<QWidget *>(m_storeButtons[i])})
            w->setVisible(shown);
        m_storeActions[i]->setVisible(shown);
    }
    const int extra = RowHeight * qMax(0, count - ClassicRows);
    m_numberStyleGroup->move(32, 120 + extra);
    m_serialNumberGroup->move(216, 120 + extra);
    m_keySpeedGroup->move(320, 120 + extra);
    m_storeAllButton->move(456, 136 + extra);
    m_storeExitButton->move(456, 160 + extra);
    centralWidget()->setFixedSize(ClientWidth, ClientHeight + extra - StatusBarHeight);
    setFixedSize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight + extra);
}

QComboBox *MainWindow::memoryField(int number) const
{
    return m_memoryFields[number - 1];
}

QLabel *MainWindow::lengthLabel(int number) const
{
    return m_lengthLabels[number - 1];
}
