// The main window: controls, menus, activation, port, baud rate and model
// choice, and the locking and unlocking of the editing controls.
#include "zevu.h"

#include "Serial4.h"
#include "addressedit.h"
#include "application.h"
#include "radiogroup.h"
#include "roundled.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

Tzevform *zevform = nullptr;

namespace {
constexpr int ClientWidth = 532;
constexpr int ClientHeight = 208;
constexpr int StatusBarHeight = 19;

struct ModelProfile {
    const char *Name;
    const char *Id;
    int MaxMessageLength;
    bool HasSerialNumberSettings;
};

// The supported rigs: ID (also the default CI-V address), keyer memory
// length, and whether the rig has the three serial-number settings.
constexpr ModelProfile ModelProfiles[] = {
    {"IC-746", "56", 50, false},
    {"IC-746Pro", "66", 50, true},
    {"IC-756Pro", "5C", 55, false},
    {"IC-756Pro2", "64", 55, true},
};

QFont WindowFont()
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

QLabel *MakeLabel(QWidget *parent, const QString &Caption, int Left, int Top, int Width, int Height)
{
    auto *l = new QLabel(Caption, parent);
    l->setGeometry(Left, Top, Width, Height);
    return l;
}

QPushButton *MakeButton(QWidget *parent, const QString &Caption, int Left, int Top)
{
    auto *b = new QPushButton(Caption, parent);
    b->setGeometry(Left, Top, 75, 25);
    return b;
}
}  // namespace

Tzevform::Tzevform(QWidget *parent) : QMainWindow(parent)
{
    zevform = this;
    setWindowTitle(QStringLiteral("Tolvane"));
    setFont(WindowFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    BuildControls();
    BuildMenus();

    Serial1 = new TSerial(this);
    Serial1->SetPort(2);
    Serial1->SetDataBits(d8bit);
    Serial1->SetCheckParity(false);
    Serial1->SetWaitOnTxFull(true);
    Serial1->OnRxData = [this](TSerial *) { Serial1RxData(); };

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    // Menu shortcuts win over the focused field: see eventFilter.
    qApp->installEventFilter(this);

    FormCreate();

    setFixedSize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

Tzevform::~Tzevform()
{
    qApp->removeEventFilter(this);
    if (!FDestroyed)
        Guarded([this] { FormDestroy(); });
    if (zevform == this)
        zevform = nullptr;
}

void Tzevform::BuildControls()
{
    auto *client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(client);

    // Labels get room for their longest text in the fallback font, which is
    // wider than the classic one.
    comlabel = MakeLabel(client, QStringLiteral("COM1: 19200"), 6, 0, 88, 13);
    modlabel = MakeLabel(client, QStringLiteral("IC-756Pro"), 96, 0, 78, 13);
    edadr = new TAddressEdit(client);
    edadr->setGeometry(176, 0, 25, 21);
    connect(edadr, &TAddressEdit::Changed, this, [this] { edAdrChange(); });
    Label5 = MakeLabel(client, QStringLiteral("CI-V A&dress"), 200, 0, 62, 13);
    Label5->setBuddy(edadr);
    comled = new RoundLed(client);
    comled->setGeometry(264, 0, 10, 10);
    comled->setLit(true);
    Label6 = MakeLabel(client, QStringLiteral("Len"), 392, 8, 18, 13);

    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    QComboBox **fields[] = {&cb1, &cb2, &cb3, &cb4};
    QLabel **counters[] = {&lbl1, &lbl2, &lbl3, &lbl4};
    QPushButton **stores[] = {&btStore1, &btStore2, &btStore3, &btStore4};
    const char *storeCaptions[] = {"&Store M1", "S&tore M2", "St&ore M3", "Sto&re M4"};
    const int counterTops[] = {28, 53, 77, 101};
    void (Tzevform::*const changeHandlers[])() = {&Tzevform::cb1Change, &Tzevform::cb2Change,
                                                    &Tzevform::cb3Change, &Tzevform::cb4Change};
    for (int i = 0; i < 4; ++i) {
        const int top = 24 + 24 * i;
        auto *cb = new QComboBox(client);
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setMaxVisibleItems(10);
        cb->setGeometry(32, top, 361, 21);
        *fields[i] = cb;
        const int number = i + 1;
        connect(cb, &QComboBox::editTextChanged, this, changeHandlers[i]);

        *labels[i] = MakeLabel(client, QStringLiteral("M&%1:").arg(number), 8, 32 + 24 * i, 18, 13);
        (*labels[i])->setBuddy(cb);
        *counters[i] = MakeLabel(client, QStringLiteral("0"), 400, counterTops[i], 12, 13);
        *stores[i] = MakeButton(client, QString::fromLatin1(storeCaptions[i]), 456, top);
        connect(*stores[i], &QPushButton::clicked, this, [this, number] { Guarded([this, number] { btStore1Click(number); }); });
    }

    rgtrig = new TRadioGroup(QStringLiteral("Tri&g"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, 1, client);
    rgtrig->setGeometry(412, 8, 41, 121);
    rgtrig->SetItemIndex(1);

    btStoreAll = MakeButton(client, QStringLiteral("Store &all"), 456, 136);
    connect(btStoreAll, &QPushButton::clicked, this, [this] { Guarded([this] { btStoreAllClick(); }); });
    btStoreExit = MakeButton(client, QStringLiteral("Store all && E&xit"), 456, 160);
    connect(btStoreExit, &QPushButton::clicked, this, [this] { Guarded([this] { btStoreExitClick(); }); });

    rgNumStyle = new TRadioGroup(QStringLiteral("Short numbers style"),
                                 {QStringLiteral("Normal"), QStringLiteral("190 as ANO"), QStringLiteral("  90 as NO"),
                                  QStringLiteral("190 as ANT"), QStringLiteral(" 90 as NT")},
                                 2, client);
    rgNumStyle->setGeometry(32, 120, 185, 65);
    rgNumStyle->SetItemIndex(0);

    gbSerNr = new QGroupBox(QStringLiteral("Current Serial Nr"), client);
    gbSerNr->setGeometry(216, 120, 105, 65);
    seSerNr = new QSpinBox(gbSerNr);
    seSerNr->setGeometry(8, 24, 89, 22);
    seSerNr->setRange(1, 9999);
    seSerNr->setValue(1);

    gbKeySpeed = new QGroupBox(QStringLiteral("Key Speed"), client);
    gbKeySpeed->setGeometry(320, 120, 73, 65);
    seSpeed = new QSpinBox(gbKeySpeed);
    seSpeed->setGeometry(8, 24, 57, 22);
    seSpeed->setRange(0, 255);
    seSpeed->setValue(0);

    // The status bar: panel 0 (200 pixels) for progress, panel 1 for write
    // errors, reaching to the right edge so that long texts can be read.
    QStatusBar *sbar = statusBar();
    sbar->setSizeGripEnabled(false);
    sbar->setFixedHeight(StatusBarHeight);
    sbarPanel0 = new QLabel(sbar);
    sbarPanel0->setFixedWidth(200);
    sbarPanel0->setFrameShape(QFrame::Panel);
    sbarPanel0->setFrameShadow(QFrame::Sunken);
    sbarPanel1 = new QLabel(sbar);
    sbarPanel1->setMinimumWidth(50);
    sbarPanel1->setFrameShape(QFrame::Panel);
    sbarPanel1->setFrameShadow(QFrame::Sunken);
    sbar->addWidget(sbarPanel0, 0);
    sbar->addWidget(sbarPanel1, 1);

    // Tab order: the store buttons first, then the fields and settings,
    // the address field last.
    QWidget *order[] = {btStore1, btStore2, btStore3, btStore4, btStoreAll, btStoreExit,
                        cb1, cb2, cb3, cb4, rgtrig->Button(0), rgNumStyle->Button(0),
                        seSerNr, seSpeed, edadr};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void Tzevform::BuildMenus()
{
    QMenuBar *bar = menuBar();
    COM1 = bar->addMenu(QStringLiteral("C&OM"));
    QAction **ports[] = {&COM11, &COM21, &COM31, &COM41, &COM51, &COM61, &COM71, &COM81};
    for (int n = 1; n <= 8; ++n) {
        QAction *a = COM1->addAction(QStringLiteral("COM &%1").arg(n));
        a->setData(n);
        connect(a, &QAction::triggered, this, [this, n] { Guarded([this, n] { COM11Click(n); }); });
        *ports[n - 1] = a;
    }

    Baudrate1 = bar->addMenu(QStringLiteral("&Baudrate"));
    const struct { QAction **Item; const char *Caption; int Rate; } rates[] = {
        {&N12001, "&1200", 1200}, {&N24001, "&2400", 2400}, {&N48001, "&4800", 4800},
        {&N96001, "&9600", 9600}, {&N192001, "192&00", 19200}};
    for (const auto &r : rates) {
        QAction *a = Baudrate1->addAction(QString::fromLatin1(r.Caption));
        a->setData(r.Rate);
        const int rate = r.Rate;
        connect(a, &QAction::triggered, this, [this, rate] { Guarded([this, rate] { N12001Click(rate); }); });
        *r.Item = a;
    }

    Rig1 = bar->addMenu(QStringLiteral("R&ig"));
    IC7461 = Rig1->addAction(QStringLiteral("IC-746"));
    IC746Pro1 = Rig1->addAction(QStringLiteral("IC-746Pro"));
    IC756Pro1 = Rig1->addAction(QStringLiteral("IC-756Pro"));
    IC756Pro21 = Rig1->addAction(QStringLiteral("IC-756Pro2"));
    connect(IC7461, &QAction::triggered, this, [this] { Guarded([this] { IC7461Click(); }); });
    connect(IC746Pro1, &QAction::triggered, this, [this] { Guarded([this] { IC746Pro1Click(); }); });
    connect(IC756Pro1, &QAction::triggered, this, [this] { Guarded([this] { IC756Pro1Click(); }); });
    connect(IC756Pro21, &QAction::triggered, this, [this] { Guarded([this] { IC756Pro21Click(); }); });

    Actions1 = bar->addMenu(QStringLiteral("A&ctions"));
    QAction **storeItems[] = {&StoreM11, &StoreM21, &StoreM31, &StoreM41};
    const char *storeCaptions[] = {"&Store M1", "S&tore M2", "St&ore M3", "Sto&re M4"};
    const Qt::Key storeKeys[] = {Qt::Key_S, Qt::Key_T, Qt::Key_O, Qt::Key_R};
    for (int n = 1; n <= 4; ++n) {
        QAction *a = Actions1->addAction(QString::fromLatin1(storeCaptions[n - 1]));
        a->setData(n);
        a->setShortcut(QKeySequence(Qt::CTRL | storeKeys[n - 1]));
        connect(a, &QAction::triggered, this, [this, n] { Guarded([this, n] { btStore1Click(n); }); });
        *storeItems[n - 1] = a;
    }
    Actions1->addSeparator();
    Storeall1 = Actions1->addAction(QStringLiteral("Store &all"));
    Storeall1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(Storeall1, &QAction::triggered, this, [this] { Guarded([this] { btStoreAllClick(); }); });
    Storeallexit1 = Actions1->addAction(QStringLiteral("Store all && e&xit"));
    Storeallexit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(Storeallexit1, &QAction::triggered, this, [this] { Guarded([this] { btStoreExitClick(); }); });
    Actions1->addSeparator();
    Clearalledithistories1 = Actions1->addAction(QStringLiteral("Clear all edit &histories"));
    Clearalledithistories1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(Clearalledithistories1, &QAction::triggered, this,
            [this] { Guarded([this] { Clearalledithistories1Click(); }); });
}

// Gives the menu's Ctrl shortcuts precedence over the focused field: an
// editable field would otherwise take Ctrl+X, Ctrl+A and the like itself.
bool Tzevform::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            auto *ke = static_cast<QKeyEvent *>(e);
            const QKeySequence pressed(ke->modifiers() | ke->key());
            for (QAction *a : Actions1->actions()) {
                if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) {
                    e->ignore();
                    return true;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

bool Tzevform::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        Guarded([this] { FormActivate(); });
    } else if (e->type() == QEvent::Show && !FShown) {
        // The first activation belongs to the first showing of the window,
        // also where no window manager makes the window active. It runs once
        // the window is on the screen, so that its dialogs have a parent.
        FShown = true;
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

void Tzevform::closeEvent(QCloseEvent *e)
{
    if (FStoreBusy) {
        // A store is waiting for the rig: end that wait first; the store
        // operation closes the window once it has unwound.
        FQuitRequested = true;
        EndStoreWait();
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

QString Tzevform::PanelText(int Panel) const
{
    return (Panel == 0 ? sbarPanel0 : sbarPanel1)->text();
}

void Tzevform::SetPanelText(int Panel, const QString &Text)
{
    (Panel == 0 ? sbarPanel0 : sbarPanel1)->setText(Text);
    emit StatusChanged(Panel, Text);
}

void Tzevform::FormCreate()
{
    FReplyQueue.reset();
    FFrameInProgress.reset();
    FActivated = false;
    FPortName.clear();
    FPortNumber = 0;
    FBaudrate = 0;
    FCivAddress = 0x5C;
    FModelId = QStringLiteral("5C");
    FModelName = QStringLiteral("IC-756Pro");
    FMaxMessageLength = 55;
    FCycleState = csOff;
    FMemoryNumber = 0;
    FRigIdList.clear();
    FDataRead = false;
    FNumberStyleValue = -1;
    FTriggerValue = -1;
    FSerialNumberValue = -1;
    FKeySpeedValue = -1;
    FGotOk = false;
    FGotNg = false;
    DisableEditing();
}

QString Tzevform::ModelDefaultId(const QString &ModelName)
{
    for (const ModelProfile &p : ModelProfiles)
        if (ModelName == QLatin1String(p.Name))
            return QLatin1String(p.Id);
    return QString();
}

void Tzevform::ApplyModel(const QString &ModelName)
{
    FMaxMessageLength = 0;
    for (const ModelProfile &p : ModelProfiles) {
        if (ModelName == QLatin1String(p.Name)) {
            FModelId = QLatin1String(p.Id);
            FMaxMessageLength = p.MaxMessageLength;
            FHasKeySpeed = true;
            FHasNumberStyle = p.HasSerialNumberSettings;
            FHasSerialNumber = p.HasSerialNumberSettings;
            FHasTrigger = p.HasSerialNumberSettings;
            break;
        }
    }
    modlabel->setText(FModelName);
    edadr->SetText(FModelId);
    // 0 means no limit; a line edit's own "no limit" is its largest length.
    const int limit = FMaxMessageLength > 0 ? FMaxMessageLength : 32767;
    for (QComboBox *cb : {cb1, cb2, cb3, cb4})
        cb->lineEdit()->setMaxLength(limit);
    ShowProfileGroups(false);
}

void Tzevform::ShowProfileGroups(bool AlsoEnable)
{
    const std::pair<QWidget *, bool> groups[] = {{gbKeySpeed, FHasKeySpeed},
                                                 {gbSerNr, FHasSerialNumber},
                                                 {rgtrig, FHasTrigger},
                                                 {rgNumStyle, FHasNumberStyle}};
    for (const auto &[group, flag] : groups) {
        if (AlsoEnable)
            group->setEnabled(flag);
        group->setVisible(flag);
    }
}

void Tzevform::SetEditing(bool Enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cb1, cb2, cb3, cb4, btStore1, btStore2, btStore3, btStore4,
                                                       btStoreAll})
        w->setEnabled(Enabled);
    // The store items and their shortcuts follow the store buttons; the
    // exit item stays, as the exit button does.
    for (QAction *a : {StoreM11, StoreM21, StoreM31, StoreM41, Storeall1})
        a->setEnabled(Enabled);
    btStoreExit->setText(Enabled ? QStringLiteral("Store all && E&xit") : QStringLiteral("E&xit"));
}

void Tzevform::EnableEditing()
{
    SetEditing(true);
    ShowProfileGroups(true);
}

void Tzevform::DisableEditing()
{
    SetEditing(false);
}

void Tzevform::FormActivate()
{
    // The dialogs of an activation (a failed open, a settings error)
    // activate the window again when they close; that is not a new
    // activation.
    if (FInActivate)
        return;
    FInActivate = true;
    struct Leave {
        bool &Flag;
        ~Leave() { Flag = false; }
    } leave{FInActivate};

    if (FActivated) {
        // Later activations keep the model and the address as they are, so
        // an address typed since, or a new model's address, stays in force.
        comlabel->setText(FPortName + QStringLiteral(": ") + QString::number(FBaudrate));
        return;
    }

    bool loaded = false;
    try {
        loaded = LoadSettings();
    } catch (const std::exception &Error) {
        // The activation stops here and the next one tries again. The same
        // failure is shown once, not at every return to the window.
        const QString text = QString::fromLocal8Bit(Error.what());
        if (text != FLastLoadError) {
            FLastLoadError = text;
            throw;
        }
        return;
    }
    if (!loaded) {
        FPortName = QStringLiteral("COM1");
        FPortNumber = 1;
        FBaudrate = 9600;
        FCivAddress = 0x5C;
        edadr->SetText(QStringLiteral("5C"));
        FModelName = QStringLiteral("IC-756Pro");
    }
    Serial1->SetPort(static_cast<sPorts>(FPortNumber));
    Serial1->SetBaudrate(FBaudrate);
    comlabel->setStyleSheet(QStringLiteral("color: black"));
    // The read starts only once the port is open: while the port's own
    // dialogs are up no step may run against a port that is not there
    // (putting the loaded address into the field has asked for one).
    FCycleState = csOff;
    Serial1->SetActive(true);
    FPortOpen = Serial1->Active();
    if (FPortOpen) {
        FCycleState = csConnect;
    } else {
        RunOpenFailurePath();
        comled->setColor(RoundLed::Red);
    }

    ApplyModel(FModelName);
    edadr->SetText(QStringLiteral("%1").arg(FCivAddress, 2, 16, QLatin1Char('0')).toUpper());
    // Putting the model's and the loaded address into the field asks for a
    // read; with the port not open that read could only end in "Rig is not
    // responding." on top of the open failure the user has just seen.
    if (!FPortOpen)
        FCycleState = csOff;
    comlabel->setText(FPortName + QStringLiteral(": ") + QString::number(FBaudrate));
    FActivated = true;
    if (!FSettingsNotice.isEmpty()) {
        const QString notice = FSettingsNotice;
        FSettingsNotice.clear();
        QMessageBox::warning(this, windowTitle(), notice);
    }
}

void Tzevform::RunOpenFailurePath()
{
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("COM-Port not valid or in use.\rCheck hardware or select other COM-Port."),
                          QMessageBox::Ok);
    Serial1->SetActive(false);
    FPortOpen = false;
    comlabel->setStyleSheet(QStringLiteral("color: red"));
    FCycleState = csOff;
    FReadComplete = false;
    DisableEditing();
}

void Tzevform::PortLost()
{
    // The port has already told the user once; the window shows the port as
    // closed, like after a failed open, and waits for the port to be chosen
    // again instead of sending into a closed port.
    FPortOpen = false;
    comlabel->setStyleSheet(QStringLiteral("color: red"));
    comled->setColor(RoundLed::Red);
    FCycleState = csOff;
    FDataRead = false;
    FReadComplete = false;
    DisableEditing();
    SetPanelText(0, QStringLiteral("Port closed"));
}

void Tzevform::ReopenPort()
{
    // Nothing is read while the port changes; the read starts only once the
    // new port is open.
    FCycleState = csOff;
    FReadComplete = false;
    Serial1->SetActive(false);
    FPortOpen = false;
    Serial1->SetPort(static_cast<sPorts>(FPortNumber));
    Serial1->SetBaudrate(FBaudrate);
    comlabel->setStyleSheet(QStringLiteral("color: black"));
    comled->setColor(RoundLed::Red);
    Serial1->SetActive(true);
    FPortOpen = Serial1->Active();
    if (FPortOpen)
        FCycleState = csConnect;
    else
        RunOpenFailurePath();
    comlabel->setText(FPortName + QStringLiteral(": ") + QString::number(FBaudrate));
}

void Tzevform::COM11Click(int Tag)
{
    FPortName = QStringLiteral("COM") + QString::number(Tag);
    FPortNumber = Tag;
    ReopenPort();
}

void Tzevform::N12001Click(int Tag)
{
    FBaudrate = Tag;
    ReopenPort();
}

void Tzevform::SetModel(const QString &ModelName)
{
    FModelName = ModelName;
    ApplyModel(FModelName);
    comled->setColor(RoundLed::Red);
    FCycleState = csConnect;
}

void Tzevform::IC7461Click() { SetModel(QStringLiteral("IC-746")); }
void Tzevform::IC746Pro1Click() { SetModel(QStringLiteral("IC-746Pro")); }
void Tzevform::IC756Pro1Click() { SetModel(QStringLiteral("IC-756Pro")); }
void Tzevform::IC756Pro21Click() { SetModel(QStringLiteral("IC-756Pro2")); }

void Tzevform::edAdrChange()
{
    const QString text = edadr->Text();
    const int address = CivAddressOf(text);
    if (address >= 0)
        FLastValidAddress = address;
    if (!text.isEmpty())
        FCycleState = csConnect;
}

bool Tzevform::StoresAllowed() const
{
    return FReadComplete && FCycleState == csIdle;
}

void Tzevform::FormDestroy()
{
    FDestroyed = true;
    Serial1->SetActive(false);
    FPortOpen = false;
    // A window whose first activation never completed (the stored settings
    // could not be loaded) holds only its blank initial values: saving them
    // would overwrite the user's settings with nothing.
    if (FActivated)
        SaveSettings();
}
