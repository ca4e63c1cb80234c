#include "memoryfield.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {
// What a screen reader meets of a memory field: a combo box with the same
// children and actions as Qt's own, named by its accessible name, its text
// as its value.
class MemoryFieldAccessible : public QAccessibleWidget {
public:
    explicit MemoryFieldAccessible(MemoryField *field) : QAccessibleWidget(field, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The drop-down list, then the edit.
    int childCount() const override { return field()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(field()->view());
        if (index == 1 && field()->isEditable())
            return QAccessible::queryAccessibleInterface(field()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == field()->view())
            return 0;
        if (field()->isEditable() && child->object() == field()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!field()->isEditable())
            return nullptr;
        const QPoint at = field()->mapFromGlobal(QPoint(x, y));
        return field()->lineEdit()->geometry().contains(at) ? child(1) : nullptr;
    }
    // The field hands its focus to its edit.
    QAccessibleInterface *focusChild() const override { return field()->isEditable() ? child(1) : nullptr; }

    // Opening and closing the list, as the combo box's own interface offers.
    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString &actionName) override
    {
        if (actionName != QAccessibleActionInterface::showMenuAction() &&
            actionName != QAccessibleActionInterface::pressAction())
            return;
        if (field()->view()->isVisible())
            field()->hidePopup();
        else
            field()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    MemoryField *field() const { return static_cast<MemoryField *>(widget()); }
};

QAccessibleInterface *memoryFieldFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MemoryField") && object && object->isWidgetType())
        return new MemoryFieldAccessible(static_cast<MemoryField *>(object));
    return nullptr;
}
}  // namespace

MemoryField::MemoryField(const QString &memoryName, QWidget *parent) : QComboBox(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(memoryFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setEditable(true);
    setAccessibleName(memoryName);
    lineEdit()->setAccessibleName(memoryName);
}
