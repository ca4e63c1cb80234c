// The marks on what differs from the rig: each memory caption and setting
// group whose value differs from what a complete read found is bold, in a
// colour that reads on the window, with the rig's value in its tooltip and
// in what a screen reader hears. It also names the items the operator
// changed, for the close and read-again questions, and lists the marks with
// the rig's values.
//
// One comparison (contentsdiff's) makes a list of differences; the marks,
// descriptions, tooltips, the list and the questions are all drawn from it.
#pragma once

#include "keyercontents.h"
#include "storeresult.h"

#include <QList>
#include <QStringList>

#include <optional>

struct RigModel;
namespace civ {
struct KeyerSetting;
}
class MemoryRows;
class QWidget;
class SettingControls;

class ComparisonMarks {
public:
    // One item whose shown value differs from what the rig holds.
    struct Difference {
        store::Item item;
        QString caption;   // as the window shows it: "M2", "Key Speed"
        QString rigValue;  // the rig's value in the window's words: "\"TU 5NN\"", "M3", "11 WPM (raw 28)"
        // Whether the operator changed the item since the read: the window
        // shows something else than the read put there. A rig's value the
        // window cannot show as it is (out of a control's range, a byte no
        // keyer sends, longer than the field) differs untouched.
        bool changed = true;
    };

    explicit ComparisonMarks(MemoryRows &rows) : m_rows(rows) {}

    // A setting's value as the window names it: a memory as "M3", a named
    // choice by its name, a speed in words per minute with the raw value
    // where it has a scale, a number as it is, count-up switches by the
    // memories they are on in.
    static QString settingText(const civ::KeyerSetting &row, int value);

    // The controls of the model's settings; null while there are none,
    // when nothing is marked.
    void setSettingControls(const SettingControls *settings) { m_settings = settings; }

    // What the window shows against held, what a complete read of the
    // model's rig found, item by item: memories first, then the settings in
    // the model's order.
    QList<Difference> compare(const RigModel &model, const KeyerContents &held) const;

    // Marks what differs; with known false no read stands and every mark goes.
    void update(bool known, const RigModel &model, const KeyerContents &held);
    // The names of the items the operator changed whose shown value differs
    // from held ("M2", "key speed"), memories first.
    QStringList differingItems(const RigModel &model, const KeyerContents &held) const;
    // One line for each shown mark: the caption and the rig's value.
    QStringList markedLines() const;

    // A read starts: what the window shows will be the rig's again.
    void readStarted() { m_shownAsRead.reset(); }
    // The session is ready: after a read, what the window shows now is what
    // the read put there, which the operator has not changed. The ready
    // after a store, with no read since the last, keeps the read's.
    void readReady(const RigModel &model);

private:
    // Every item of the model as the window shows it; a setting control
    // without a value shows -1, which differs from any.
    KeyerContents shown(const RigModel &model) const;
    QWidget *captionOf(const store::Item &item) const;

    MemoryRows &m_rows;
    const SettingControls *m_settings = nullptr;
    QList<Difference> m_marked;                  // the last update's differences
    std::optional<KeyerContents> m_shownAsRead;  // what the window showed when the last read ended
};
