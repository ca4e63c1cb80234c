// A key speed control for a rig whose speed has a scale in words per
// minute: it shows and takes words per minute and steps by one, while its
// value stays the raw value the rig stores (0 to 255). A value read from the
// rig is kept as it is until the operator changes the speed: a raw value
// between two whole words per minute is not moved to the nearer one by
// leaving the field or by a store.
#pragma once

#include <QSpinBox>

namespace civ {
struct KeyerSetting;
}

class WpmSpinBox : public QSpinBox {
    Q_OBJECT

public:
    // row must have a scale (hasWpm()) and outlive the box.
    WpmSpinBox(const civ::KeyerSetting &row, QWidget *parent = nullptr);

    // The words per minute the value stands for.
    int wpm() const;

    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    StepEnabled stepEnabled() const override;

private:
    // The digits of a text, without the suffix and blanks.
    QString digits(const QString &text) const;

    const civ::KeyerSetting &m_row;
};
