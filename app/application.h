// The application object and its default error handler.
#pragma once

#include <QApplication>
#include <exception>
#include <utility>

class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    // Catches an exception that escapes an event handler and shows its text,
    // so the operation that threw stops there and the program goes on.
    bool notify(QObject *receiver, QEvent *e) override;

    // Shows the text of an exception in a modal message box titled with the
    // application's name. Used wherever a handler's failure is caught.
    static void showException(const std::exception &error);
};

// Runs one event handler; an exception it throws is shown by the default
// error handler instead of travelling on into Qt's event dispatch.
template <typename F>
void guarded(F &&handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception &error) {
        Application::showException(error);
    }
}
