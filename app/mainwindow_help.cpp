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
    // Inside a memory field, as the operator chose (or will be asked).
    QString inFields;
    if (!m_storeKeysInFields.has_value())
        inFields = QStringLiteral("The first Ctrl+A or Ctrl+X inside a memory field asks whether they store there or "
                                  "select and cut the text.");
    else if (*m_storeKeysInFields)
        inFields = QStringLiteral("Inside a memory field Ctrl+A stores all instead of selecting the text, and Ctrl+X "
                                  "stores all and exits instead of cutting.");
    else
        inFields = QStringLiteral("Inside a memory field Ctrl+A selects the text and Ctrl+X cuts it.");
    lines << QString()
          << inFields + QStringLiteral(" The keys of one memory store from inside the fields too.")
          << QStringLiteral("Up and Down in a memory field move to the memory above or below; Alt+Down or F4 "
                            "opens the field's list, where choosing an entry replaces the text.")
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
