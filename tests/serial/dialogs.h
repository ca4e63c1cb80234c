// Stands in for the application's error box while it lives: installs a
// dialog handler on SerialPort that records each text it is given, and
// puts the handler it found back when it goes.
#pragma once

#include "serialport.h"

#include <QStringList>
#include <functional>

class DialogRecorder {
public:
    DialogRecorder() : previous_(SerialPort::dialogHandler())
    {
        SerialPort::setDialogHandler([this](const QString &text) {
            texts << text;
            if (onDialog)
                onDialog(text);
        });
    }
    ~DialogRecorder() { SerialPort::setDialogHandler(previous_); }
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    // The texts shown so far, oldest first.
    QStringList texts;
    // Runs inside the handler after the text is recorded, where the
    // application's box would be open.
    std::function<void(const QString &text)> onDialog;

    void clear() { texts.clear(); }

private:
    SerialPort::DialogHandler previous_;
};
