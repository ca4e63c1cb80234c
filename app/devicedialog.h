// DeviceDialog: the serial devices to choose the rig's cable from, each with
// its stable name, description, maker and serial number.
#pragma once

#include "devicelist.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QTreeWidget;

class DeviceDialog : public QDialog {
    Q_OBJECT

public:
    explicit DeviceDialog(const QList<SerialDevice> &devices, QWidget *parent = nullptr);

    // Selects the device in row `row` of the list.
    void setCurrentRow(int row);
    // The selected device; an empty one when nothing is selected.
    SerialDevice chosen() const;

private:
    QList<SerialDevice> m_devices;
    QTreeWidget *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
