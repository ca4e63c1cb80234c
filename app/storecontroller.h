// The stores the operator asks for and what comes of them: a memory, all
// of them, all and then exit; what each write, refusal and store's end
// reports for the error panel; and the question before what differs from
// the rig is dropped (by a close or a fresh read).
#pragma once

#include "statuslife.h"

#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

class ComparisonMarks;
class MemoryRows;
class QWidget;
class RigSession;
class SettingControls;

class StoreController : public QObject {
    Q_OBJECT

public:
    // Stores what rows and the setting controls show through session; its
    // question opens over window.
    StoreController(RigSession &session, MemoryRows &rows, const ComparisonMarks &marks, QWidget *window);

    // The controls of the model's settings; null while there are none.
    void setSettingControls(const SettingControls *settings) { m_settings = settings; }
    // The window is closing: a store that ends now does not close it again.
    void setClosing() { m_closing = true; }

    void storeMemory(int number);
    // False when the session refused to start the store.
    bool storeAll();
    // Stores all and asks for the exit once the store ended well; with no
    // complete read standing, asks for it at once without writing.
    void storeAllAndExit();

    // The items whose shown value differs from what a complete read found.
    QStringList differingItems() const;
    // True when nothing differs, or the operator chose to discard it;
    // Cancel is the default, so that Enter keeps the operator's texts.
    bool discardConfirmed(const QString &question);
    // True when the window may close now. A close during a store ends the
    // store and does not ask. With changes, the question also offers
    // "Store and close": what the operator changed is stored, and the exit
    // is asked for once every write ended well; a store that fails or
    // cannot start keeps the window open, its reason in the error panel.
    bool closeConfirmed();

signals:
    // A text for the error panel, and how long it holds.
    void result(const QString &text, StatusLife life);
    // The error panel's text of that life no longer holds.
    void resultEnds(StatusLife life);
    // The window should let go of the rig and close.
    void exitRequested();

private:
    void storeFinished(bool completed);
    // The question before what differs is dropped: the items, the
    // question, the buttons offered; Cancel is the default.
    QMessageBox::StandardButton askAboutChanges(const QStringList &items, const QString &question,
                                                QMessageBox::StandardButtons buttons,
                                                const QMap<QMessageBox::StandardButton, QString> &captions = {});
    // Stores the items the operator changed, then asks for the exit.
    void storeChangedAndExit();

    RigSession &m_session;
    MemoryRows &m_rows;
    const ComparisonMarks &m_marks;
    QWidget *m_window;
    const SettingControls *m_settings = nullptr;
    QString m_backupNote;          // why the running store has no backup
    bool m_exitAfterStore = false; // store-all-and-exit waits for its store
    bool m_closing = false;
};
