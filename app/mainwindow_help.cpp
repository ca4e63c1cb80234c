// The Help menu: what a memory of the chosen rig takes, the keyboard
// shortcuts, the CI-V log for a report, and what the program is.
#include "mainwindow.h"

#include "application.h"
#include "keyertext.h"
#include "messages.h"
#include "rigsession.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void MainWindow::buildHelpMenu()
{
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    QAction *keyer = m_helpMenu->addAction(QStringLiteral("&Keyer characters..."));
    keyer->setObjectName(QStringLiteral("keyerCharactersAction"));
    connect(keyer, &QAction::triggered, this, &MainWindow::showKeyerCharacters);
    QAction *keys = m_helpMenu->addAction(QStringLiteral("Keyboard &shortcuts..."));
    keys->setObjectName(QStringLiteral("shortcutsAction"));
    connect(keys, &QAction::triggered, this, &MainWindow::showShortcuts);
    QAction *saveLog = m_helpMenu->addAction(QStringLiteral("Save CI-V &log..."));
    saveLog->setObjectName(QStringLiteral("saveFrameLogAction"));
    connect(saveLog, &QAction::triggered, this, [this] { guarded([this] { saveFrameLog(); }); });
    m_helpMenu->addSeparator();
    QAction *about = m_helpMenu->addAction(QStringLiteral("&About Tolvane..."));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::showKeyerCharacters()
{
    messages::show(this, QMessageBox::Information, QStringLiteral("Keyer characters"),
                   civ::keyerCharactersText(m_session->model()).join(QLatin1Char('\n')));
}

void MainWindow::showShortcuts()
{
    // Read off the menus, so that the list is what the keys do.
    QStringList lines;
    for (QAction *menuAction : menuBar()->actions()) {
        const QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        for (QAction *a : menu->actions())
            if (!a->shortcut().isEmpty() && a->isVisible())
                lines << QStringLiteral("%1\t%2").arg(a->shortcut().toString(QKeySequence::NativeText), shownCaption(a->text()));
    }
    lines << QString()
          << QStringLiteral("The store keys work inside a memory field too: there Ctrl+A stores all instead of "
                            "selecting the text, and Ctrl+X stores all and exits instead of cutting.")
          << QStringLiteral("Alt and an underlined letter chooses a menu, a button or a field; Tab moves to the "
                            "next control.");
    messages::show(this, QMessageBox::Information, QStringLiteral("Keyboard shortcuts"), lines.join(QLatin1Char('\n')));
}

void MainWindow::showAbout()
{
    const QString text =
        QStringLiteral("Tolvane %1\n\n"
                       "Reads and writes the CW keyer memories, the key speed and the contest-number settings "
                       "of Icom transceivers over CI-V.\n\n"
                       "Free software under the GNU General Public License, version 3 or later; "
                       "it comes with no warranty.\n\n"
                       "To report a problem, say what you did, what the window said, which rig and firmware "
                       "you have, and add a CI-V log (Help > Save CI-V log...); the README's \"A rig that "
                       "answers differently\" (/usr/share/doc/tolvane/README.md) tells what helps most.")
            .arg(QStringLiteral(TOLVANE_VERSION));
    messages::show(this, QMessageBox::Information, QStringLiteral("About Tolvane"), text);
}
