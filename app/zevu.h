// Tzevform: the main window. It owns the controls, the serial port, the
// one-second timer and the lamp, and holds the rig control state that the
// CI-V receiver, the read cycle and the store operations work on.
#pragma once

#include "civframe.h"

#include <QByteArray>
#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSettings;
class QSpinBox;
class QTimer;
class TAddressEdit;
class TRadioGroup;
class RoundLed;
class TSerial;

// The states of the read cycle.
enum TCycleState : std::uint8_t {
    csOff,
    csConnect,
    csAwaitId,
    csReadMemory,
    csReadKeySpeed,
    csReadNumberStyle,
    csReadTrigger,
    csReadSerialNumber,
    csIdle
};

// How a store's wait for the rig's answer ended.
enum class TStoreAnswer { Ok, Ng, NoAnswer, NotRead, PortClosed, Quitting };

class Tzevform : public QMainWindow {
    Q_OBJECT
    friend struct TzevformAccess;  // lets the test programs look at the state

public:
    explicit Tzevform(QWidget *parent = nullptr);
    ~Tzevform() override;

    // Controls, under the names the rest of the program uses.
    QLabel *comlabel;
    QLabel *modlabel;
    TAddressEdit *edadr;
    QLabel *Label5;
    RoundLed *comled;
    QLabel *Label6;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QComboBox *cb1, *cb2, *cb3, *cb4;
    QLabel *lbl1, *lbl2, *lbl3, *lbl4;
    TRadioGroup *rgtrig;
    QPushButton *btStore1, *btStore2, *btStore3, *btStore4;
    QPushButton *btStoreAll;
    QPushButton *btStoreExit;
    TRadioGroup *rgNumStyle;
    QGroupBox *gbSerNr;
    QSpinBox *seSerNr;
    QGroupBox *gbKeySpeed;
    QSpinBox *seSpeed;
    QLabel *sbarPanel0, *sbarPanel1;  // the two panels of the status bar

    TSerial *Serial1;
    QTimer *Timer1;

    // Menu items.
    QMenu *COM1, *Baudrate1, *Rig1, *Actions1;
    QAction *COM11, *COM21, *COM31, *COM41, *COM51, *COM61, *COM71, *COM81;
    QAction *N12001, *N24001, *N48001, *N96001, *N192001;
    QAction *IC7461, *IC746Pro1, *IC756Pro1, *IC756Pro21;
    QAction *StoreM11, *StoreM21, *StoreM31, *StoreM41;
    QAction *Storeall1, *Storeallexit1, *Clearalledithistories1;

    // Window handlers.
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void COM11Click(int Tag);
    void N12001Click(int Tag);
    void IC7461Click();
    void IC746Pro1Click();
    void IC756Pro1Click();
    void IC756Pro21Click();
    void edAdrChange();
    void EnableEditing();
    void DisableEditing();

    // Model profiles.
    void ApplyModel(const QString &ModelName);

    // CI-V frames.
    // True when the whole frame went to the line; false when the port is
    // closed or the far end took nothing within the write time.
    bool SendCommand(std::uint8_t Address, const QByteArray &Body);
    int GetCivAddress() const;
    // The address that a field text names; throws std::invalid_argument,
    // quoting the text, when it is not a hexadecimal number.
    static int ParseCivAddress(const QString &Text);
    // The same without throwing: -1 for a text that names no address.
    static int CivAddressOf(const QString &Text);
    // The default CI-V address (the ID) of a model, or an empty text for a
    // name that is not in the model table.
    static QString ModelDefaultId(const QString &ModelName);
    // True for one to eight hexadecimal digits, nothing else.
    static bool IsHexNumber(const QString &Text);
    // Item code of a serial-number setting (0 style, 1 trigger, 2 number).
    std::uint8_t SerialItemCode(int Setting) const;
    // 1A 05 and that item code: the read request, and the start of a write.
    QByteArray SerialItemBody(int Setting) const;

    // Receiver and dispatch.
    void Serial1RxData();
    void ReceiveByte(std::uint8_t b);
    void ProcessReplies();

    // Read cycle.
    void Timer1Timer();
    void RigNotResponding();

    // Store operations.
    void btStore1Click(int Tag);
    // False when nothing was stored: not allowed now, or a text the rig
    // cannot take (named in panel 1).
    bool btStoreAllClick();
    void btStoreExitClick();

    // History and length counters.
    void AddToHistory(const QString &Text);
    void cb1Change();
    void cb2Change();
    void cb3Change();
    void cb4Change();
    void Clearalledithistories1Click();

    // Settings.
    bool LoadSettings();
    void SaveSettings();

    // True when the last read reached "Ready" and nothing has asked for a
    // fresh one since: only then do the fields show what the rig holds, and
    // only then may a store write them.
    bool StoresAllowed() const;

    // Texts of the two status bar panels.
    QString PanelText(int Panel) const;
    void SetPanelText(int Panel, const QString &Text);

signals:
    // A status bar panel got a new text (progress in 0, write errors in 1).
    void StatusChanged(int Panel, const QString &Text);

public:
    // How long a store waits for OK or NG before it gives up (ms).
    static constexpr int DefaultStoreTimeoutMs = 3000;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildControls();
    void BuildMenus();
    void SetEditing(bool Enabled);
    void ShowProfileGroups(bool AlsoEnable);
    void RunOpenFailurePath();
    void PortLost();
    void ReopenPort();
    void SetModel(const QString &ModelName);
    void ShowMemoryText(int Number, const QString &Text);
    void Request(const QByteArray &Body, const QString &Status, std::uint8_t Next);
    void Ready();
    QComboBox *MessageField(int Number) const;
    QLabel *LengthLabel(int Number) const;
    void LengthChanged(int Number);
    bool ReadCycleSends() const;
    TStoreAnswer WaitForAnswer();
    TStoreAnswer SendAndWait(std::uint8_t Address, const QByteArray &Body);
    void EndStoreWait();  // an answer is in: a waiting store goes on at once
    TStoreAnswer StoreMemory(int Number);
    bool CheckSendable(int Number);
    void StoreSetting(const QByteArray &Body, const QString &ErrorText);
    void ReportStoreEnd(TStoreAnswer Answer, const QString &ErrorText);
    void RefillHistoryCopies();
    void WriteEmptyStoredHistory();
    bool ApplyStoredSettings(const QSettings &Settings);
    void KeepDamagedSettings(const QString &FileName, bool Unreadable);
    bool CheckAddressForCycle();

    bool IsReplyForUs(const CivFrame &Frame) const;
    void HandleKeySpeedReply(const CivFrame &Frame);
    void HandleIdReply(const CivFrame &Frame);
    void HandleSettingReply(const CivFrame &Frame);
    void HandleMemoryReply(const CivFrame &Frame);
    void HandleNumberStyleReply(const CivFrame &Frame);
    void HandleTriggerReply(const CivFrame &Frame);
    void HandleSerialNumberReply(const CivFrame &Frame);

    // Rig control state.
    QString FPortName;
    int FPortNumber = 0;
    int FBaudrate = 0;
    std::unique_ptr<CivFrame> FReplyQueue;
    std::unique_ptr<CivFrame> FFrameInProgress;
    bool FActivated = false;
    std::uint8_t FRxState = rsIdle;
    std::uint8_t FCivAddress = 0;
    QString FModelName;
    std::uint8_t FCycleState = csOff;
    int FRetriesLeft = 0;
    int FMaxMessageLength = 0;
    QString FRigIdList;
    int FReceivedMemoryNumber = 0;
    QString FReceivedMemoryText;
    int FMemoryNumber = 0;
    bool FDataRead = false;
    bool FHasKeySpeed = false;
    bool FHasTrigger = false;
    bool FHasNumberStyle = false;
    bool FHasSerialNumber = false;
    int FNumberStyleValue = -1;
    int FTriggerValue = -1;
    int FSerialNumberValue = -1;
    int FKeySpeedValue = -1;
    bool FGotOk = false;
    bool FGotNg = false;
    QString FModelId;

    // Window-side bookkeeping beyond the rig control state.
    bool FPortOpen = false;         // the window opened the port and has not closed it
    bool FShown = false;            // the window has been shown once
    bool FInActivate = false;       // an activation is running (its dialogs re-activate the window)
    QString FLastLoadError;         // the settings error shown last, so a retry does not repeat it
    bool FStoreBusy = false;        // a store is waiting for the rig's answer
    bool FQuitRequested = false;    // the window was asked to close during a store
    int FStoreTimeoutMs = DefaultStoreTimeoutMs;
    class QEventLoop *FStoreWait = nullptr;
    bool FDestroyed = false;
    bool FReadComplete = false;     // the last read reached "Ready" and no fresh one was asked for
    bool FBadAddressReported = false;  // an invalid address text stopped the cycle and was shown
    int FLastValidAddress = -1;     // the address the field last named, for the save at exit
    QString FSettingsNotice;        // what the load found wrong with the settings file, to show once
    bool FSettingsUnsaved = false;  // a damaged settings file could not be kept: do not overwrite it
};

extern Tzevform *zevform;
