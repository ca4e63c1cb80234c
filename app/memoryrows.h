// The window's memory rows: for each memory its field, its caption ("M1:"),
// the length counter, the sending time and the store button, and the
// history of texts the fields share. It keeps what a row says of its text
// (the length, in red with the characters the model cannot send, the time
// the text takes to send, what a screen reader hears besides the name) up
// to date as the text changes; where the rows stand is the window's to say.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MessageHistory;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class SettingControls;
struct RigModel;

class MemoryRows : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxMemories = 8;  // rows built; the model's count are shown

    // Builds every row's controls as children of parent, row by row: the
    // field, its caption, the counter, the time and the store button.
    explicit MemoryRows(QWidget *parent);
    ~MemoryRows() override;

    // Each accessor takes a memory's number, 1 to MaxMemories.
    QComboBox *field(int number) const { return m_fields[number - 1]; }
    QLabel *caption(int number) const { return m_captions[number - 1]; }
    QLabel *lengthLabel(int number) const { return m_lengths[number - 1]; }
    QLabel *timeLabel(int number) const { return m_times[number - 1]; }
    QPushButton *storeButton(int number) const { return m_storeButtons[number - 1]; }
    QList<QComboBox *> fields() const;
    QList<QPushButton *> storeButtons() const;
    // The field that is or holds w; null when none.
    QComboBox *fieldHolding(const QWidget *w) const;

    MessageHistory &history() const { return *m_history; }

    // The model whose characters and key speed the rows' words follow, and
    // the most characters a field takes.
    void setModel(const RigModel &model);
    void setMaxLength(int length);
    // The controls whose key speed and contest number the sending times
    // use; null while there are none.
    void setSettingControls(const SettingControls *settings) { m_settings = settings; }

    // Shows a text the rig holds (or a set loaded): the text typed before
    // stays in the history, and bytes that no keyer sends show as U+FFFD.
    void showRigText(int number, const QString &text);
    // The counter, the time and the description of every row anew.
    void updateAll();
    // The counter shows the text's length; it turns red, and its tooltip
    // and the field's the characters, when the model cannot send some.
    void updateLength(int number);
    // What the rig holds where the field differs from it, in the marks'
    // words ("\"TU 5NN\""); empty where it does not differ.
    void setRigValue(int number, const QString &rigValue);
    // What a screen reader says of a field besides its name: its length,
    // the time to send it, the characters the rig cannot send, and what the
    // rig holds where the field differs from it.
    void updateDescription(int number);

signals:
    // The operator pressed a row's store button.
    void storeRequested(int number);
    // A field's text changed; its row's words are up to date.
    void textChanged(int number);

protected:
    // Up and Down in a field move to the field above or below; they and
    // PageUp and PageDown never step the field's text through its list.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The memory's sending time at the key speed shown, beside its length;
    // empty where it cannot be told.
    QString updateSendingTime(int number);

    QComboBox *m_fields[MaxMemories] = {};
    QLabel *m_captions[MaxMemories] = {};
    QLabel *m_lengths[MaxMemories] = {};
    QLabel *m_times[MaxMemories] = {};  // beside the length: the time the memory takes to send
    QPushButton *m_storeButtons[MaxMemories] = {};
    QString m_unsendable[MaxMemories];  // the characters the model cannot send, in words
    QString m_rigValues[MaxMemories];   // what the rig holds where the field differs from it
    std::unique_ptr<MessageHistory> m_history;
    const RigModel *m_model;
    const SettingControls *m_settings = nullptr;
};
