#include "devicedialog.h"

#include "choicebuttons.h"
#include "comdevice.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

    auto *pathCaption = new QLabel(QStringLiteral("&Device path or network address (tcp://HOST:PORT):"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("devicePathEdit"));
    m_path->setPlaceholderText(QStringLiteral("/dev/ttyUSB0 or tcp://shack-pi:4000"));
    pathCaption->setBuddy(m_path);

    m_buttons = makeChoiceButtons(this, m_list, QStringLiteral("deviceButtons"));
    // The field says what OK chooses: a selected row puts its name there,
    // and typing there leaves the list.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            m_path->setText(current->text(0));
    });
    connect(m_path, &QLineEdit::textEdited, this, &DeviceDialog::pathEdited);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list);
    layout->addWidget(pathCaption);
    layout->addWidget(m_path);
    layout->addWidget(m_buttons);
    resize(560, 280);
}

void DeviceDialog::pathEdited(const QString &text)
{
    m_list->setCurrentItem(nullptr);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(isDeviceName(text.trimmed()));
}

void DeviceDialog::setCurrentRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

SerialDevice DeviceDialog::chosen() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row >= 0)
        return m_devices.at(row);
    const QString typed = m_path->text().trimmed();
    if (!isDeviceName(typed))
        return {};
    return SerialDevice{typed, typed, {}, {}, {}};
}
