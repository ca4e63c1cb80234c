// MainWindow: the program's one window, a view on a RigSession. It builds
// the controls and menus, places them, opens the serial port, hands the
// operator's choices to the session and shows what the session reports. Its
// parts do one job each and the window wires them: the memory rows
// (MemoryRows), the marks on what differs from the rig (ComparisonMarks),
// the stores with their reports and questions (StoreController) and the
// port's device and baud rate (DeviceChoice). It keeps the settings.
#pragma once

#include "captions.h"
#include "comdevices.h"
#include "memoryrows.h"
#include "statuslife.h"
#include "storeresult.h"
#include "settingsstore.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct FoundRig;
struct KeyerContents;
struct SerialDevice;
class AddressEdit;
class ClientScrollArea;
class ComparisonMarks;
class DeviceChoice;
class FrameLog;
class MemoryRows;
class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class SettingControls;
class StoreController;
struct RigModel;
class RigSession;
class RoundLed;
class SerialLink;
class SerialDeviceLister;
class SerialPort;
class QTimer;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    RigSession *session() const { return m_session; }
    // The newest frames of the line, as "Save CI-V log..." writes them.
    static constexpr int KeptFrames = 2000;
    const FrameLog &frameLog() const { return *m_frameLog; }
    SerialPort *port() const { return m_port; }
    // The texts of the status bar: 0 progress, 1 write errors.
    QString statusText(int panel) const;

    // Where the COM menu, "Choose device..." and "Find rig..." learn which
    // serial devices there are; null: the system's. Tests list their
    // simulated rigs' lines.
    static void setDeviceLister(const SerialDeviceLister *lister);

signals:
    // A status bar panel got a new text.
    void statusChanged(int panel, const QString &text);

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Building (mainwindow.cpp; the controls and their layout in mainwindow_layout.cpp,
    // the classic placement and the size on the screen in mainwindow_screen.cpp).
    void buildControls();
    void buildMenus();
    void layoutForModel(const RigModel &model);
    void sizeFieldsAndButtons(const RigModel &model, bool classic);
    void replaceSettingGroups(const RigModel &model, bool classic, int count);
    void placeRows(int count, bool stacked);
    void sizeLaterWindow(const RigModel &model);
    void placeClassic();
    void fitToScreen(QSize client);
    QSize roomOnScreen() const;
    void connectSession();

    // The operator's choices (mainwindow_choices.cpp).
    void activate();
    void chooseModel(const QString &name);
    void addressEdited();
    void applyModel(const RigModel &model);
    void updateReadBackAction();
    void reopenPort();
    void openFailed();
    void setEditing(bool enabled);
    // When a read reaches "Ready": the focus back where editing found it,
    // or onto M1 from a button the operator did not choose.
    void placeFocusAfterReady();
    void updatePortLabel();
    // The port label in red while the port is closed, else in the window's
    // own colour and font.
    void markPortClosed(bool closed);
    // The COM, Baudrate and Rig menus check the current choice.
    void updateMenuChecks();
    // How long the error panel's text holds: see StatusLife.
    void setStatus(int panel, const QString &text, StatusLife life = StatusLife::Lasting);
    // Clears the error panel when its text lives no longer than that.
    void endStatus(StatusLife life);
    void announceStatus(int panel);
    // The result of an action in the error panel, said to a screen reader
    // also when the same text stands there already.
    void sayResult(const QString &text, StatusLife life);
    // A store's failure text goes when an item it names changes, or when
    // the next read reaches "Ready" (mainwindow_status.cpp).
    void watchFailures();
    void failedItemChanged(const store::Item &item);
    void updatePortCaptions();
    void findRig();
    void applyFoundRig(const FoundRig &rig, const QList<SerialDevice> &devices);

    // The Help menu (mainwindow_help.cpp).
    void buildHelpMenu();
    void showKeyerCharacters();
    void showShortcuts();
    void showAbout();

    // What the session reports (mainwindow_session.cpp).
    // One box per fault: a box about the line or the rig is not stacked on
    // another one still up (a real box runs the window's loop meanwhile, so
    // a reconnect, a read and its failure can come while it is up); the
    // port's reports during an open the window started go into the open
    // failure's one box.
    void showFault(const QString &title, const QString &text, bool withCancel = false);
    void portReported(const QString &text);
    void holdPortReports();
    // The open ended well: what the port reported meanwhile is shown now.
    void releasePortReports();
    void showNotResponding();
    void showInvalidAddress(bool firstReport);
    void showLinkLost();
    void retryLostPort();
    // A rig on the network is connected to in the background: what the
    // window does once that open has ended, by what started it.
    void portOpenEnded(bool active);
    // Forgets an open under way that is being called off (its reports back
    // on after a quiet retry).
    void dropPendingOpen();
    void reconnected();
    // "Reconnected to ..." waits for the first answer of the rig.
    void watchReconnect();
    void exitNow();
    void clearHistories();

    // Message set files (mainwindow_messagesets.cpp).
    void saveMessageSet();
    void loadMessageSet();
    // A message set, or a contest logger's function key file through the
    // preview dialog, into the fields.
    // withSerial: the set's contest number goes into its field too (the
    // operator ticked it); otherwise it is left out and the status says so.
    void loadFile(const QString &path, bool withSerial = false);
    void importLoggerFile(const QString &path, const QByteArray &contents);
    // "Save messages for a logger...": the fields as a logger's keys.
    void addLoggerExportAction();
    void saveForLogger();
    std::optional<KeyerContents> fieldsAsSet(bool withEmpty);
    // Fills the fields from a set and says what was filled from where
    // (source: a file's path, "the backup of ..."; leftOut: what of the set
    // was kept out of the fields, said after it).
    void fillFields(const KeyerContents &set, const QString &source, const QString &leftOut = QString());
    // The Actions menu's list of the sets loaded or saved last.
    void buildRecentSetsMenu();
    void showRecentSets();
    void loadRecentSet(const QString &path);

    // The safety net (mainwindow_backups.cpp): read again, the marks on
    // what differs from the rig and their list, backups and the CI-V log.
    void buildSafetyNet();
    void watchSettingControls();
    void readAgain();
    // The marks follow the fields, the settings and what the rig holds.
    void updateDifferenceMarks();
    // Every item that differs from the rig, with the rig's value, in a box.
    void showDifferences();
    void restoreBackup();
    void saveFrameLog();
    // source: how the result names the file; its path when empty.
    bool loadMessageSetFile(const QString &path, bool withSerial, const QString &source = QString());
    // Ctrl+A or Ctrl+X pressed in a field before the operator chose what they
    // do there: asks, keeps the answer, and then does what the key does.
    void askStoreKeys(QAction *pressed, QComboBox *field);
    void chooseStoreKeys(bool store);

    // Settings (mainwindow_settings.cpp).
    bool loadSettings();
    void saveSettings();

    // Controls.
    QLabel *m_portLabel = nullptr;
    QLabel *m_modelLabel = nullptr;
    AddressEdit *m_addressEdit = nullptr;
    RoundLed *m_linkLamp = nullptr;
    static constexpr int MaxMemories = MemoryRows::MaxMemories;
    std::unique_ptr<MemoryRows> m_rows;    // the memory rows and their history
    std::unique_ptr<ComparisonMarks> m_marks;
    std::unique_ptr<StoreController> m_store;  // the stores asked for and what comes of them
    QPushButton *m_storeAllButton = nullptr;
    QPushButton *m_storeExitButton = nullptr;
    std::unique_ptr<SettingControls> m_settingControls;  // the model's settings
    QLabel *m_statusPanels[2] = {};
    // The layout: the grid's columns and rows, and the parts that follow the model.
    enum Column { ColumnLabels, ColumnFields, ColumnCounters, ColumnTimes, ColumnBeside, ColumnGap, ColumnButtons, ColumnBorder };
    static constexpr int UnderRow = MaxMemories + 1;  // after the top line and the memory rows
    ClientScrollArea *m_scroll = nullptr;  // holds the client area; scrolls only where the screen is too small
    QWidget *m_client = nullptr;
    QGridLayout *m_grid = nullptr;
    QVBoxLayout *m_besideColumn = nullptr;
    QHBoxLayout *m_underRow = nullptr;
    QVBoxLayout *m_bottomButtons = nullptr;

    // Menu items.
    QAction *m_portActions[ComPortCount] = {};
    QList<QAction *> m_baudRateActions;
    QList<QAction *> m_modelActions;
    QMenu *m_actionsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_storeActions[MaxMemories] = {};
    QAction *m_storeAllAction = nullptr;
    QAction *m_saveSetAction = nullptr;
    QAction *m_loadSetAction = nullptr;
    QMenu *m_recentSetsMenu = nullptr;
    QAction *m_readAgainAction = nullptr;
    QAction *m_restoreAction = nullptr;

    SerialPort *m_port = nullptr;
    SerialLink *m_link = nullptr;
    RigSession *m_session = nullptr;
    std::unique_ptr<FrameLog> m_frameLog;  // the line's newest frames
    QTimer *m_reconnectTimer = nullptr;  // after a lost line: looks for the device again

    // Link settings and model, as chosen and as saved.
    DeviceChoice *m_device = nullptr;  // the port, its device and the baud rate
    int m_loadedAddress = 0x5C;
    const RigModel *m_model;
    int m_lastValidAddress = -1;   // the address the field last named, for the save at exit

    bool m_activated = false;      // the first activation has completed
    bool m_inActivate = false;     // an activation runs (its dialogs activate the window again)
    bool m_shown = false;
    bool m_portOpen = false;       // the window opened the port and has not closed it
    // An open of a network device under way: started by a choice (the
    // first activation, a port or device chosen) or by the quiet retry
    // after a lost line, whose reports stay off until it ends.
    enum class PendingOpen { None, Chosen, Reconnect };
    PendingOpen m_pendingOpen = PendingOpen::None;
    bool m_faultBoxUp = false;       // a box about the line or the rig is up
    bool m_holdingPortReports = false;  // an open the window started runs
    QStringList m_heldPortReports;
    // The failure text the error panel shows, the items it names (a memory
    // number, or 0 and a setting kind) and whether a read began since.
    QString m_failureText;
    QList<store::Item> m_failedItems;
    bool m_readSinceFailure = false;
    QString m_reconnectedNote;  // said when the rig first answers after a reconnect
    int m_notifyModeBeforeRetry = 0;
    StatusLife m_errorLife = StatusLife::Lasting;  // how long the error panel's text holds
    // Where the focus was when editing locked and took it away: it goes
    // back there when editing unlocks. And the widget the operator last
    // put the focus on by mouse, Tab or mnemonic.
    QPointer<QWidget> m_focusBeforeLock;
    QPointer<QWidget> m_chosenFocus;
    bool m_tabPressed = false;            // a Tab key is moving the focus
    // Whether Ctrl+A and Ctrl+X store from inside a memory field (true) or
    // select and cut there (false); none until the operator answered the
    // question their first press there asks (read at the first activation).
    std::optional<bool> m_storeKeysInFields;
    QAction *m_storeKeysAction = nullptr;
    QAction *m_storeExitAction = nullptr;
    bool m_askingStoreKeys = false;       // that question is open
    QAction *m_readBackAction = nullptr;  // read back every store; fixed on for a rig that always does
    bool m_closing = false;        // the window is closing
    bool m_destroyed = false;
    QString m_lastLoadError;       // the settings error shown last, so a retry does not repeat it
    SettingsStore m_settings;
    QString m_settingsNotice;      // what the load found wrong with the settings file, shown once
};
