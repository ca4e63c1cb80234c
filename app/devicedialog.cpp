#include "devicedialog.h"

#include "choicebuttons.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DeviceDialog::DeviceDialog(const QList<SerialDevice> &devices, QWidget *parent) : QDialog(parent), m_devices(devices)
{
    setObjectName(QStringLiteral("deviceDialog"));
    setWindowTitle(QStringLiteral("Choose device"));

    auto *caption = new QLabel(m_devices.isEmpty() ? QStringLiteral("No serial devices were found.")
                                                   : QStringLiteral("The device the rig's cable is on:"),
                               this);
    caption->setObjectName(QStringLiteral("deviceCaption"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("deviceList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Description"), QStringLiteral("Maker"),
                             QStringLiteral("Serial number")});
    for (const SerialDevice &d : m_devices) {
        auto *item = new QTreeWidgetItem(m_list, {d.stablePath, d.description, d.manufacturer, d.serialNumber});
        // The node the stable name leads to, for the adapter that has both.
        if (d.stablePath != d.path)
            item->setToolTip(0, d.path);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_buttons = makeChoiceButtons(this, m_list, QStringLiteral("deviceButtons"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
    resize(560, 240);
}

void DeviceDialog::setCurrentRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

SerialDevice DeviceDialog::chosen() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    return row >= 0 ? m_devices.at(row) : SerialDevice{};
}
