// Answers the modal dialogs a test provokes, and records their texts.
//
// While a ModalAnswerer lives, a short timer looks for an application-modal
// widget; a QMessageBox found there has its text (and title) recorded and is
// closed with its default or escape button, any other dialog is rejected.
// Timers run inside QDialog::exec(), so the code under test returns normally.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class ModalAnswerer {
public:
    ModalAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }

    // Texts of the message boxes closed so far, oldest first.
    QStringList texts;
    // Window titles of those boxes, in the same order.
    QStringList titles;
    // Standard buttons each box offered, in the same order.
    QList<QMessageBox::StandardButtons> buttons;

    void clear() {
        texts.clear();
        titles.clear();
        buttons.clear();
    }

private:
    void answer() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            texts << box->text();
            titles << box->windowTitle();
            buttons << box->standardButtons();
            if (QAbstractButton *b = box->escapeButton())
                b->click();
            else if (QAbstractButton *d = box->defaultButton())
                d->click();
            else
                box->done(0);
        } else if (auto *dlg = qobject_cast<QDialog *>(w)) {
            dlg->reject();
        }
    }

    QTimer timer_;
};
