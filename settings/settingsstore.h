// The settings that the window keeps between runs, in the per-user
// settings file: port, baud rate, rig model, CI-V address and the first ten
// entries of the message history. A damaged file is kept aside before it is
// ever overwritten.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct StoredSettings {
    QString portName;        // "COM1" .. "COM8", agreeing with portNumber
    int baudRate = 9600;     // one of the menu's rates
    int portNumber = 1;      // 1 .. 8
    QString model;           // a name of the model table
    int address = 0x5C;      // the rig's CI-V address, 00 .. FF
    QStringList history;     // oldest first, trimmed, no empty or repeated entry
};

class SettingsStore {
public:
    // The stored settings, or nothing when the file holds none (then the
    // defaults apply). Values the window cannot use fall back to the
    // first-start defaults; an address outside 0 .. 255 falls back to the
    // model's own, and notice() says so. A missing or unreadable value
    // throws std::runtime_error, naming it. A damaged file is described in
    // notice() and what could be read of it is returned; the window, which
    // will write the file anew, has it copied aside first (keepDamaged), a
    // reader that writes nothing leaves it alone.
    enum class Damaged { Keep, LeaveAlone };
    std::optional<StoredSettings> load(Damaged damaged = Damaged::Keep);
    // What the last load found wrong with the file, for the user; empty
    // when it was sound.
    QString notice() const { return m_notice; }
    // A damaged file that could not be copied aside is left alone: save and
    // clearHistory do nothing then.
    bool leftAlone() const { return m_leftAlone; }

    // Writes every value and the first ten history entries; throws
    // std::runtime_error when they did not reach the file.
    void save(const StoredSettings &settings);
    // Writes the ten stored history entries as empty texts.
    void clearHistory();

    // The folder of the message set file used last (empty at first), and
    // remembering another one.
    static QString messageFolder();
    static void setMessageFolder(const QString &folder);

    // The operator's call, as given last (empty at first).
    static QString operatorCall();
    static void setOperatorCall(const QString &call);

    // The message set files loaded or saved last, newest first, at most
    // stored::RecentSetCount; adding a file puts it first, once.
    static QStringList recentSets();
    static void addRecentSet(const QString &path);
    static void removeRecentSet(const QString &path);

    // Whether Ctrl+A and Ctrl+X store from inside the memory fields (true)
    // or select and cut there (false); none until the operator chose.
    static std::optional<bool> storeKeysInFields();
    static void setStoreKeysInFields(bool on);
    // Whether every store is read back: yes unless the operator turned it off.
    static bool readBack();
    static void setReadBack(bool on);

    // The model's default address, the address a file without one loads with.
    static int defaultAddress(const QString &model);

private:
    // Reads the five values and the history; a value it had to replace is
    // added to the notice.
    StoredSettings read(const class QSettings &settings);
    void addNotice(const QString &text);
    void keepDamaged(const QString &fileName, bool unreadable);
    static QString filePathUnopened();

    QString m_notice;
    bool m_leftAlone = false;
};
