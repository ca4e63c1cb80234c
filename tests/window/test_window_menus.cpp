// The window's menus: the Ctrl shortcuts from inside a memory field, the
// checked choices, where the focus goes after a store, the help texts.
#include "restoredialog.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

using namespace rigfixture;
using namespace windowfixture;
using namespace windowtest;

class TestWindowMenus : public WindowFixture {
    Q_OBJECT

private slots:
    void shortcutsInsideField_data();
    void shortcutsInsideField();
    void menusCheckTheChoiceAndFocusReturns();
    void focusReturnsAfterDiscardAndRestore();
    void helpMenu();
};

void TestWindowMenus::shortcutsInsideField_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+S") << "IC-756Pro2" << int(Qt::Key_S) << "storeAction1";
    QTest::newRow("Ctrl+T") << "IC-756Pro2" << int(Qt::Key_T) << "storeAction2";
    QTest::newRow("Ctrl+O") << "IC-756Pro2" << int(Qt::Key_O) << "storeAction3";
    QTest::newRow("Ctrl+R") << "IC-756Pro2" << int(Qt::Key_R) << "storeAction4";
    QTest::newRow("Ctrl+A") << "IC-756Pro2" << int(Qt::Key_A) << "storeAllAction";
    QTest::newRow("Ctrl+X") << "IC-756Pro2" << int(Qt::Key_X) << "storeExitAction";
    QTest::newRow("Ctrl+H") << "IC-756Pro2" << int(Qt::Key_H) << "clearHistoriesAction";
    QTest::newRow("Ctrl+E, eight memories") << "IC-705" << int(Qt::Key_E) << "storeAction5";
    QTest::newRow("Ctrl+8, eight memories") << "IC-705" << int(Qt::Key_8) << "storeAction8";
}

// The menu's Ctrl shortcuts reach their items from inside a memory field,
// and the field does not take the keys for itself (Ctrl+X does not cut):
// Ctrl+A and Ctrl+X so once the operator chose that they store there (a
// settings file of an earlier version holds that choice).
void TestWindowMenus::shortcutsInsideField()
{
    QFETCH(QString, model);
    QFETCH(int, key);
    QFETCH(QString, action);
    Store({{"storekeysinfields", "true"}});
    rigsim::Options o;
    o.devices = {Rig(model.toStdString())};
    sim_ = StartRig(o);  // COM1
    QVERIFY(sim_);
    MainWindow &w = *NewWindow();
    Activate(w, model);
    QVERIFY(ReadToReady(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QComboBox *field = memoryField(w, 2);
    field->setFocus();
    field->setEditText(QStringLiteral("CQ TEST"));
    field->lineEdit()->selectAll();
    QSignalSpy fired(windowtest::action(w, action), &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(fired.count(), 1);
    QCOMPARE(field->currentText(), QStringLiteral("CQ TEST"));  // not cut
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join("\n")));
}

// The COM, Baudrate and Rig menus check what is chosen; after a store-all
// started from inside a field the focus is back in that field, not on the
// exit button, where the next Space would store and quit.
void TestWindowMenus::menusCheckTheChoiceAndFocusReturns()
{
    Store({{"storekeysinfields", "true"}});
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    sim_ = StartRig(o);  // COM1
    QVERIFY(sim_);
    MainWindow &w = *NewWindow();
    Activate(w, QStringLiteral("IC-756Pro2"));
    QVERIFY(ReadToReady(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const auto checked = [&w](const char *menu) {
        auto *m = w.findChild<QMenu *>(QLatin1String(menu));
        emit m->aboutToShow();
        QStringList names;
        for (QAction *a : m->actions())
            if (a->isChecked())
                names << a->objectName();
        return names;
    };
    QCOMPARE(checked("portMenu"), QStringList{"portAction1"});
    QCOMPARE(checked("baudRateMenu"), QStringList{QStringLiteral("baudRateAction%1").arg(w.port()->baudRate())});
    QCOMPARE(checked("rigMenu"), QStringList{"modelAction-IC-756Pro2"});

    QComboBox *field = memoryField(w, 3);
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(w.session()->isStoring());
    QVERIFY(QTest::qWaitFor([&w] { return !w.session()->isStoring() && w.statusText(0) == QLatin1String("Ready"); }));
    QCOMPARE(QApplication::focusWidget(), field);

    // Another model, from the menu: its item is checked, the last one not.
    modelAction(w, QStringLiteral("IC-7300"))->trigger();
    QCOMPARE(checked("rigMenu"), QStringList{"modelAction-IC-7300"});
}

// After "Read again" discarded an edit, and after a restore, the focus is
// back in the field being edited, not on whatever control came next while
// the fields were locked. The boxes and the dialog are real windows here,
// as they take the focus away from the window while they are up.
void TestWindowMenus::focusReturnsAfterDiscardAndRestore()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    sim_ = StartRig(o);  // COM1
    QVERIFY(sim_);
    MainWindow &w = *NewWindow();
    Activate(w, QStringLiteral("IC-756Pro2"));
    QVERIFY(ReadToReady(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    int shown = 0;
    messages::setHandler([&](QMessageBox::Icon icon, const QString &title, const QString &text,
                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) {
        ++shown;
        QMessageBox box(icon, title, text, buttons, &w);
        // Answered once it is up and has the focus, as the operator would.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &box, [&box] {
            if (box.isActiveWindow())
                box.button(box.standardButtons().testFlag(QMessageBox::Discard) ? QMessageBox::Discard
                                                                                  : QMessageBox::Ok)
                    ->click();
        });
        answer.start(10);
        return QMessageBox::StandardButton(box.exec());
    });

    QComboBox *field = memoryField(w, 2);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" AGN"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(shown, 1);  // the question before discarding
    // The window manager gives the window back its activation once the box
    // is gone (the offscreen platform leaves that to the test).
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(field->currentText(), QStringLiteral("TU 5NN"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));

    // A restore: the backup the store of M2 kept first.
    field->setEditText(QStringLiteral("TU 73"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QTRY_COMPARE(w.statusText(1), QStringLiteral("M2 stored"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    // Alt+C opens the Actions menu, C chooses "Restore earlier contents...".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    QMenu *actions = w.findChild<QMenu *>(QStringLiteral("actionsMenu"));
    QTRY_VERIFY(actions->isVisible());
    QTest::keyClick(actions, Qt::Key_C);
    auto *dialog = named<RestoreDialog>(w, QStringLiteral("restoreDialog"));
    QTRY_VERIFY(dialog->isActiveWindow());
    dialog->setCurrentRow(0);  // the newest
    dialog->accept();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(field->currentText(), QStringLiteral("TU 5NN"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
}

// Help: what the chosen rig's memories take, the shortcuts as the menus
// have them, and what the program is.
void TestWindowMenus::helpMenu()
{
    MainWindow &w = *NewWindow();
    const struct {
        const char *model;
        QStringList lines;
    } rigs[] = {
        {"IC-7300",
         {"The IC-7300 keeps 8 memories, M1 to M8, of 70 characters each.",
          "A memory takes 0-9, A-Z, the space and / ? , . @ ^ *.", "Lower case is stored as upper case.",
          "* stands for the contest number; the rig takes it in one memory only.",
          "The contest number's style and next value are the settings under the memories."}},
        {"IC-7410", {"A memory takes 0-9, A-Z, a-z, the space and / ? , . @ ^ *."}},
        {"IC-756Pro",
         {"The IC-756Pro keeps 4 memories, M1 to M4, of 55 characters each.",
          "A memory takes any printable ASCII character, from the space to '~'."}},
    };
    for (const auto &rig : rigs) {
        modelAction(w, QLatin1String(rig.model))->trigger();
        action(w, QStringLiteral("keyerCharactersAction"))->trigger();
        const QStringList shown = boxes_->texts.last().split(QLatin1Char('\n'));
        for (const QString &line : rig.lines)
            QVERIFY2(shown.contains(line), qPrintable(rig.model + QStringLiteral(": ") + boxes_->texts.last()));
        QVERIFY(shown.contains(QStringLiteral("^ runs the characters after it together as one sign: ^BT sends the prosign BT.")));
        // A rig without contest-number settings does not point at them.
        QCOMPARE(shown.contains(QStringLiteral("The contest number's style and next value are the settings under the memories.")),
                 civ::findRigModel(QLatin1String(rig.model))->setting(civ::SettingKind::PresentNumber) != nullptr);
    }

    // The last rig has four memories: no key for M5..M8; an eight-memory rig has them.
    action(w, QStringLiteral("shortcutsAction"))->trigger();
    QVERIFY(!boxes_->texts.last().contains(QStringLiteral("Store M5")));
    modelAction(w, QStringLiteral("IC-7300"))->trigger();
    action(w, QStringLiteral("shortcutsAction"))->trigger();
    const QStringList keys = boxes_->texts.last().split(QLatin1Char('\n'));
    for (const QString &line : {QStringLiteral("Ctrl+S\tStore M1"), QStringLiteral("Ctrl+A\tStore all"),
                                QStringLiteral("Ctrl+X\tStore all & exit"), QStringLiteral("Ctrl+8\tStore M8")})
        QVERIFY2(keys.contains(line), qPrintable(boxes_->texts.last()));
    // What Ctrl+A and Ctrl+X do inside a field, as chosen so far.
    QVERIFY(boxes_->texts.last().contains(QStringLiteral("The first Ctrl+A or Ctrl+X inside a memory field asks")));
    action(w, QStringLiteral("storeKeysInFieldsAction"))->trigger();
    action(w, QStringLiteral("shortcutsAction"))->trigger();
    QVERIFY(boxes_->texts.last().contains(QStringLiteral("Ctrl+A stores all instead of selecting the text")));
    action(w, QStringLiteral("storeKeysInFieldsAction"))->trigger();
    action(w, QStringLiteral("shortcutsAction"))->trigger();
    QVERIFY(boxes_->texts.last().contains(QStringLiteral("Inside a memory field Ctrl+A selects the text and Ctrl+X cuts it.")));

    action(w, QStringLiteral("aboutAction"))->trigger();
    QVERIFY(boxes_->texts.last().startsWith(QStringLiteral("Tolvane ")));
    QVERIFY(boxes_->texts.last().contains(QStringLiteral("GNU General Public License, version 3 or later")));
}

QTEST_MAIN(TestWindowMenus)
#include "test_window_menus.moc"
