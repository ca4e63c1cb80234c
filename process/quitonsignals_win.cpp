// Windows: the console's control events stand for the signals. Ctrl+C
// (SIGINT), Ctrl+Break (SIGBREAK) and the console window closing, a logoff
// or a shutdown (SIGTERM) leave the event loop as the signals do on Linux,
// so that the port is given back and the settings are saved. The handler
// runs on a thread of the system's own; it only records the event and asks
// the event loop to end.
#include "quitonsignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <windows.h>

namespace {

std::atomic<int> lastSignal{0};
// The thread that installed the handler (main): a read of standard input it
// waits in before the event loop runs is ended on a control event.
HANDLE mainThread = nullptr;
// Set once main has returned: the system ends the process as soon as the
// handler of a closing console returns, so that handler waits for it.
HANDLE finished = nullptr;

// How long a closing console may wait for the program's end (the system
// allows 5 s before it ends the process itself).
constexpr DWORD CloseWaitMs = 4500;

BOOL WINAPI onControl(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT: signal = SIGINT; break;
    case CTRL_BREAK_EVENT: signal = SIGBREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: signal = SIGTERM; break;
    default: return FALSE;
    }
    int none = 0;
    lastSignal.compare_exchange_strong(none, signal);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const int status = 128 + lastSignal.load();
        // Every event loop ends, a dialog's too, and exec() returns.
        QMetaObject::invokeMethod(app, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    }
    if (mainThread)
        ::CancelSynchronousIo(mainThread);
    if (signal == SIGTERM && finished)
        ::WaitForSingleObject(finished, CloseWaitMs);
    return TRUE;
}

}  // namespace

void quitsignals::install()
{
    if (finished)
        return;
    finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atexit([] { ::SetEvent(finished); });
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &mainThread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

int quitsignals::received()
{
    return lastSignal.load();
}

int quitsignals::wakeDescriptor()
{
    // No descriptor turns readable on Windows: a control event ends the main
    // thread's read of standard input instead (CancelSynchronousIo), and
    // the reader asks received().
    return -1;
}
