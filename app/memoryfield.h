// A memory's field: an editable combo box that a screen reader names by its
// memory ("M1") whatever text it holds. Qt's own interface for a combo box
// on Linux gives its text as its name, so that a reader would announce
// "CQ TEST DE K1ABC" where the operator needs to hear which memory it is.
#pragma once

#include <QComboBox>

class MemoryField : public QComboBox {
    Q_OBJECT

public:
    // Editable, its accessible name and its edit's both memoryName.
    MemoryField(const QString &memoryName, QWidget *parent);
};
