// The history of message texts that the four memory fields share: every
// text stored to the rig, read from it or loaded at start, once each, in the
// order it first came. The first field's list holds it; the other three
// lists are copies, made anew after each addition. Changing a list never
// changes the text in a field.
#pragma once

#include <QList>
#include <QStringList>

class QComboBox;

class MessageHistory {
public:
    explicit MessageHistory(const QList<QComboBox *> &fields);

    // Adds a text unless it is empty or already there (exact comparison).
    void add(const QString &text);
    void clear();
    QStringList entries() const;
    int count() const;

private:
    QList<QComboBox *> m_fields;
};
