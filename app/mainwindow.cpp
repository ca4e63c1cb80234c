// The window's construction: controls, menus, the port, the session and
// the ties between them.
#include "mainwindow.h"

#include "addressedit.h"
#include "application.h"
#include "comdevices.h"
#include "devicelist.h"
#include "messages.h"
#include "messagehistory.h"
#include "rigsession.h"
#include "roundled.h"
#include "seriallink.h"
#include "serialport.h"
#include "settingcontrols.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
constexpr int StatusBarHeight = 19;
// The classic window: fields of 361 pixels, buttons of 75, a column of 41
// beside the memories; 532 by 208 pixels with four memory rows.
constexpr int ClassicFieldWidth = 361;
constexpr int ClassicButtonWidth = 75;
constexpr int ClassicBesideWidth = 41;
// Rigs whose memories hold no more than this keep the classic field width.
constexpr int ClassicMemoryLength = 55;
// Each memory row is RowHeight pixels below the last.
constexpr int RowHeight = 24;
// Under the memories: the setting groups' height and the space below them.
constexpr int UnderRowHeight = 69;
constexpr int SettingGroupHeight = 65;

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

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption, QSize size)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFixedSize(size);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int height)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(ClassicButtonWidth, height);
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

// A caption as a button shows it: "&&" is an ampersand, a single one marks
// the mnemonic.
QString shownCaption(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    return caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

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

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_model(&civ::defaultRigModel())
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

void MainWindow::buildControls()
{
    // A grid without spacing: the label column, the fields, the counters,
    // the column beside the memories, a gap, the buttons, a border. Rows: the
    // top line, one row per memory, the settings under the memories.
    auto *client = new QWidget(this);
    setCentralWidget(client);
    m_grid = new QGridLayout(client);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
    m_grid->setColumnMinimumWidth(ColumnLabels, 32);
    m_grid->setColumnMinimumWidth(ColumnCounters, 19);
    m_grid->setColumnMinimumWidth(ColumnGap, 3);
    m_grid->setColumnMinimumWidth(ColumnBorder, 1);
    m_grid->setRowMinimumHeight(0, RowHeight);

    // The top line: port, model, address, lamp. Labels get room for their
    // longest text in the fallback font, which is wider than the classic one.
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(6, 0, 0, 0);
    m_portLabel = makeLabel(client, QStringLiteral("portLabel"), QStringLiteral("COM1: 19200"), {88, 13});
    m_modelLabel = makeLabel(client, QStringLiteral("modelLabel"), civ::defaultRigModel().nameText(), {78, 13});
    m_addressEdit = new AddressEdit(client);
    m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
    m_addressEdit->setFixedSize(25, 21);
    connect(m_addressEdit, &AddressEdit::addressChanged, this, &MainWindow::addressEdited);
    QLabel *addressLabel = makeLabel(client, QStringLiteral("addressLabel"), QStringLiteral("CI-V A&dress"), {62, 13});
    addressLabel->setBuddy(m_addressEdit);
    m_linkLamp = new RoundLed(client);
    m_linkLamp->setObjectName(QStringLiteral("linkLamp"));
    m_linkLamp->setFixedSize(10, 10);
    m_linkLamp->setLit(true);
    top->addWidget(m_portLabel, 0, Qt::AlignTop);
    top->addSpacing(2);
    top->addWidget(m_modelLabel, 0, Qt::AlignTop);
    top->addSpacing(2);
    top->addWidget(m_addressEdit, 0, Qt::AlignTop);
    top->addWidget(addressLabel, 0, Qt::AlignTop);
    top->addSpacing(1);
    top->addWidget(m_linkLamp, 0, Qt::AlignTop);
    top->addStretch();
    m_grid->addLayout(top, 0, ColumnLabels, 1, 2);
    QLabel *lengthHeading = makeLabel(client, QStringLiteral("lengthHeading"), QStringLiteral("Len"), {18, 13});
    m_grid->addWidget(lengthHeading, 0, ColumnCounters, Qt::AlignLeft | Qt::AlignBottom);

    for (int i = 0; i < MaxMemories; ++i) {
        const int number = i + 1;
        auto *field = new QComboBox(client);
        field->setObjectName(QStringLiteral("memoryField%1").arg(number));
        field->setEditable(true);
        field->setInsertPolicy(QComboBox::NoInsert);
        field->setMaxVisibleItems(10);
        field->setFixedSize(ClassicFieldWidth, 21);
        m_memoryFields[i] = field;
        m_memoryLabels[i] = makeLabel(client, QStringLiteral("memoryLabel%1").arg(number),
                                      QStringLiteral("M&%1:").arg(number), {32, RowHeight});
        m_memoryLabels[i]->setIndent(8);
        m_memoryLabels[i]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        m_memoryLabels[i]->setBuddy(field);
        m_lengthLabels[i] = makeLabel(client, QStringLiteral("lengthLabel%1").arg(number), QStringLiteral("0"),
                                      {19, RowHeight});
        m_lengthLabels[i]->setIndent(7);
        connect(field, &QComboBox::editTextChanged, this, [this, number] { updateLengthLabel(number); });
        m_storeButtons[i] = makeButton(client, QStringLiteral("storeButton%1").arg(number),
                                       QString::fromLatin1(StoreButtonCaptions[i]), RowHeight);
        connect(m_storeButtons[i], &QPushButton::clicked, this, [this, number] { storeMemory(number); });
        m_grid->addWidget(m_memoryLabels[i], number, ColumnLabels, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(field, number, ColumnFields, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(m_lengthLabels[i], number, ColumnCounters, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(m_storeButtons[i], number, ColumnButtons, Qt::AlignLeft | Qt::AlignTop);
    }

    // Beside the memories (from the top line down), and under them: the
    // model's setting groups, filled in by applyModel.
    m_besideColumn = new QVBoxLayout;
    m_besideColumn->setSpacing(0);
    m_besideColumn->addSpacing(8);
    m_besideColumn->addStretch();
    m_underRow = new QHBoxLayout;
    m_underRow->setSpacing(0);
    m_underRow->addStretch();

    m_storeAllButton = makeButton(client, QStringLiteral("storeAllButton"), QStringLiteral("Store &all"), 24);
    connect(m_storeAllButton, &QPushButton::clicked, this, [this] { storeAll(); });
    m_storeExitButton = makeButton(client, QStringLiteral("storeExitButton"), QStringLiteral("Store all && E&xit"), 25);
    connect(m_storeExitButton, &QPushButton::clicked, this, &MainWindow::storeAllAndExit);
    m_bottomButtons = new QVBoxLayout;
    m_bottomButtons->setSpacing(0);
    m_bottomButtons->addSpacing(16);
    m_bottomButtons->addWidget(m_storeAllButton);
    m_bottomButtons->addWidget(m_storeExitButton);
    m_bottomButtons->addStretch();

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
    connect(s, &RigSession::readStarted, this, [this] { setEditing(false); });
    connect(s, &RigSession::memoryRead, this, &MainWindow::showMemory);
    connect(s, &RigSession::settingRead, this,
            [this](civ::SettingKind kind, int value) { m_settingControls->setValue(kind, value); });
    // Each memory write starts with a clean error panel; the settings'
    // writes do not clear it.
    connect(s, &RigSession::writeStarted, this, [this](const store::Item &item) {
        if (item.isMemory())
            setStatus(1, QString());
    });
    connect(s, &RigSession::writeEnded, this, [this](const store::Item &item, store::WriteResult result) {
        const QString text = store::failureText(item, result);
        if (!text.isEmpty())
            setStatus(1, text);
    });
    connect(s, &RigSession::textRefused, this,
            [this](int number, char32_t c) { setStatus(1, store::unsendableText(number, c)); });
    connect(s, &RigSession::storeRefused, this,
            [this](store::Refusal refusal) { setStatus(1, store::refusalText(refusal)); });
    connect(s, &RigSession::dataArrived, this, [this] { m_linkLamp->setColor(RoundLed::Lime); });
    connect(s, &RigSession::ready, this, [this] { setEditing(true); });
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

// Lays the window out for a model: its memory rows and their menu items,
// its setting groups made from its rows, and the window's fixed size. A rig
// whose memories fit the classic field gets the classic window; a rig with
// longer memories gets fields that show them whole, and the captions of
// buttons and groups are never cut.
void MainWindow::layoutForModel(const RigModel &model)
{
    const int count = qBound(1, model.memoryCount, int(MaxMemories));
    const bool classic = model.memoryLength <= ClassicMemoryLength;
    for (int i = 0; i < MaxMemories; ++i) {
        const bool shown = i < count;
        for (QWidget *w : {static_cast<QWidget *>(m_memoryFields[i]), static_cast<QWidget *>(m_memoryLabels[i]),
                           static_cast<QWidget *>(m_lengthLabels[i]), static_cast<QWidget *>(m_storeButtons[i])})
            w->setVisible(shown);
        m_storeActions[i]->setVisible(shown);
        m_grid->setRowMinimumHeight(i + 1, shown ? RowHeight : 0);
    }

    int fieldWidth = ClassicFieldWidth;
    if (!classic) {
        QComboBox *field = m_memoryFields[0];
        field->setMinimumContentsLength(model.memoryLength);
        field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        fieldWidth = qMax(fieldWidth, field->sizeHint().width());
    }
    for (QComboBox *field : m_memoryFields)
        field->setFixedWidth(fieldWidth);
    int buttonWidth = ClassicButtonWidth;
    QList<QPushButton *> buttons(std::begin(m_storeButtons), std::end(m_storeButtons));
    buttons << m_storeAllButton << m_storeExitButton;
    if (!classic)
        for (QPushButton *b : buttons)
            for (const QString &caption : {b->text(), QStringLiteral("Store all && E&xit")})
                buttonWidth = qMax(buttonWidth, b->fontMetrics().horizontalAdvance(shownCaption(caption)) + 16);
    for (QPushButton *b : buttons)
        b->setFixedWidth(buttonWidth);

    // The setting groups of the last model go; the model's own take their place.
    m_settingControls.reset();
    m_settingControls = std::make_unique<SettingControls>(model, centralWidget());
    if (QGroupBox *beside = m_settingControls->besideMemories()) {
        beside->setFixedSize(classic ? ClassicBesideWidth : qMax(ClassicBesideWidth, beside->sizeHint().width()),
                             RowHeight * count + 25);
        m_besideColumn->insertWidget(1, beside);
    }
    int place = 0;
    for (QGroupBox *group : m_settingControls->underMemories()) {
        group->setFixedSize(qMax(group->sizeHint().width(), group->minimumWidth()), SettingGroupHeight);
        m_underRow->insertWidget(place++, group, 0, Qt::AlignTop);
    }
    for (QGroupBox *group : m_settingControls->underMemories())
        group->show();
    if (QGroupBox *beside = m_settingControls->besideMemories())
        beside->show();

    // Beside the memories from the top line down; under them, the groups
    // and the last two buttons.
    m_grid->removeItem(m_besideColumn);
    m_grid->removeItem(m_underRow);
    m_grid->removeItem(m_bottomButtons);
    m_grid->addLayout(m_besideColumn, 0, ColumnBeside, MaxMemories + 2, 1);
    m_grid->addLayout(m_underRow, UnderRow, ColumnFields, 1, 2);
    m_grid->addLayout(m_bottomButtons, UnderRow, ColumnButtons);
    m_grid->setColumnMinimumWidth(ColumnBeside, m_settingControls->besideMemories() ? 0 : ClassicBesideWidth);
    m_grid->setRowMinimumHeight(UnderRow, UnderRowHeight);

    // Tab order: the store buttons first, then the fields and settings, the
    // address field last. Hidden rows are passed over.
    QList<QWidget *> order(std::begin(m_storeButtons), std::end(m_storeButtons));
    order << m_storeAllButton << m_storeExitButton;
    order.append(QList<QWidget *>(std::begin(m_memoryFields), std::end(m_memoryFields)));
    order << m_settingControls->focusOrder() << m_addressEdit;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    m_grid->activate();
    const QSize client = m_grid->sizeHint();
    centralWidget()->setFixedSize(client);
    setFixedSize(client.width(), menuBar()->sizeHint().height() + client.height() + StatusBarHeight);
}

QComboBox *MainWindow::memoryField(int number) const
{
    return m_memoryFields[number - 1];
}

QLabel *MainWindow::lengthLabel(int number) const
{
    return m_lengthLabels[number - 1];
}
