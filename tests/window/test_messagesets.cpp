// The window's two message set items, offscreen against the rig simulator:
// saving what the fields show, loading a set into the fields (and nothing
// into the rig), refusing a faulty file, and remembering the folder; a
// contest logger's function keys through their preview; the recent sets.
#include "loggerexportdialog.h"
#include "announcer.h"
#include "loggerimportdialog.h"
#include "rigfixture.h"
#include "settingsstore.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;

class TestMessageSets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlyWhileEditing();
    void saveWhatTheFieldsShow();
    void loadFillsTheFieldsOnly();
    void faultyFileChangesNothing();
    void setOfAnotherRigAndABareName();
    void loggerKeysThroughThePreview();
    void saveForALogger();
    void cqrlogAndQlogThroughThePreview();
    void recentSets();

private:
    // Loads answer_ with the Load item and returns the preview it opened.
    LoggerImportDialog *openPreview();
    void writeAnswer(const QByteArray &contents);
    void ReadyOn(const std::string &Model);
    QTemporaryDir dir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
    QStringList asked_;    // folders the file dialog was opened in
    QString answer_;       // the file the "user" picks
    bool withSerial_ = false;  // the Save dialog's "with the serial number" box, as the "user" leaves it
};

void TestMessageSets::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    messages::setFileChooser([this](messages::FileAction, const QString &, const QString &folder, const QString &,
                                    messages::FileCheck *check) {
        if (check)
            check->checked = withSerial_;
        asked_ << folder;
        return answer_;
    });
}

void TestMessageSets::init()
{
    ClearSettings();
    boxes_ = new MessageRecorder;
    asked_.clear();
    withSerial_ = false;
}

void TestMessageSets::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    delete boxes_;
    boxes_ = nullptr;
}

void TestMessageSets::ReadyOn(const std::string &Model)
{
    rigsim::Options o;
    o.devices = {Rig(Model)};
    rigfixture::ReadyOn(sim_, window_, std::move(o), QString::fromStdString(Model));
}

void TestMessageSets::onlyWhileEditing()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.silentAfterFrames = 0;
    sim_ = StartRig(o);
    window_ = new MainWindow;
    Activate(*window_, QStringLiteral("IC-756Pro"));
    QAction *save = action(*window_, QStringLiteral("saveMessagesAction"));
    QAction *load = action(*window_, QStringLiteral("loadMessagesAction"));
    QVERIFY(!save->isEnabled() && !load->isEnabled());
    QVERIFY(!named<QMenu>(*window_, QStringLiteral("recentSetsMenu"))->isEnabled());
    answer_ = dir_.filePath(QStringLiteral("never.txt"));
    save->trigger();
    load->trigger();
    QVERIFY(asked_.isEmpty());
    QVERIFY(!QFile::exists(answer_));
}

void TestMessageSets::saveWhatTheFieldsShow()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("  tu 73 "));
    keySpeedSpin(w)->setValue(30);
    triggerGroup(w)->setCurrentIndex(3);
    answer_ = dir_.filePath(QStringLiteral("contest/a.txt"));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("contest"))));
    QStringList alerts;
    announcer::setListener([&alerts](QWidget *, const QString &text) { alerts << text; });
    const auto stop = qScopeGuard([] { announcer::setListener({}); });
    action(w, QStringLiteral("saveMessagesAction"))->trigger();
    // What was saved where, in the status bar and aloud.
    const QString saved = QStringLiteral("Saved M1-M4 and the settings to ") + answer_;
    QCOMPARE(w.statusText(1), saved);
    QCOMPARE(alerts, QStringList{saved});
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *line : {"model=IC-756Pro2\n", "M1=CQ TEST DE K1ABC\n", "M2=TU 73\n", "M3=\n", "M4=QRZ?\n",
                             "speed=30\n", "style=3\n", "trigger=4\n"})
        QVERIFY2(text.contains(line), text.constData());
    // The contest number is the rig's running count: left out unless asked for.
    QVERIFY2(!text.contains("serial="), text.constData());
    QCOMPARE(SettingsStore::messageFolder(), dir_.filePath(QStringLiteral("contest")));
    withSerial_ = true;
    action(w, QStringLiteral("saveMessagesAction"))->trigger();
    QCOMPARE(asked_.last(), dir_.filePath(QStringLiteral("contest")));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("serial=1234\n"));
    QCOMPARE(alerts, QStringList(2, saved));  // the same result, said again
    QVERIFY(boxes_->texts.isEmpty());
}

void TestMessageSets::loadFillsTheFieldsOnly()
{
    ReadyOn("IC-746Pro");
    MainWindow &w = *window_;
    memoryField(w, 3)->setEditText(QStringLiteral("typed here"));
    answer_ = dir_.filePath(QStringLiteral("b.txt"));
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("model=IC-746Pro\nM1=cq contest\nM3=5nn\nspeed=40\nstyle=1\ntrigger=1\nserial=77\n");
    file.close();
    const size_t frames = sim_->receivedFrames().size();
    QStringList alerts;
    announcer::setListener([&alerts](QWidget *, const QString &text) { alerts << text; });
    const auto stop = qScopeGuard([] { announcer::setListener({}); });
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    // Which fields, from where, that the rig does not hold them yet, and
    // that the set's contest number stayed out.
    const QString filled = QStringLiteral("M1, M3 and the settings filled from %1; not stored yet; "
                                          "contest number 77 left out; \"Write the contest number too\" takes it")
                               .arg(answer_);
    QCOMPARE(w.statusText(1), filled);
    QCOMPARE(alerts, QStringList{filled});
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ CONTEST"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU 5NN"));  // not in the set: as read
    QCOMPARE(memoryField(w, 3)->currentText(), QStringLiteral("5NN"));
    QCOMPARE(lengthLabel(w, 3)->text(), QStringLiteral("3"));
    QVERIFY(memoryField(w, 4)->findText(QStringLiteral("typed here")) >= 0);  // the replaced text stays offered
    QCOMPARE(keySpeedSpin(w)->value(), 40);
    QCOMPARE(numberStyleGroup(w)->currentIndex(), 1);
    QCOMPARE(triggerGroup(w)->currentIndex(), 0);
    // The set's contest number only when ticked; the rig's count stands.
    QCOMPARE(serialNumberSpin(w)->value(), 1234);
    QCOMPARE(sim_->receivedFrames().size(), frames);  // nothing went to the rig
    QVERIFY(boxes_->texts.isEmpty());
    // A fresh read replaces the fields, and with them the note.
    boxes_->answer = QMessageBox::Discard;  // "Read the rig again and discard the changes?"
    action(w, QStringLiteral("readAgainAction"))->trigger();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QString());
}

void TestMessageSets::faultyFileChangesNothing()
{
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    answer_ = dir_.filePath(QStringLiteral("bad.txt"));
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("M1=NEW\nM2=" + QByteArray(56, 'X') + "\nserial=3\n");
    file.close();
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("line 2: M2 has 56 characters; the IC-756Pro keeps 55")),
             qPrintable(boxes_->texts.first()));
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("line 3: the IC-756Pro has no serial setting")),
             qPrintable(boxes_->texts.first()));
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
}

// A set made for an IC-9700 fills what an IC-756Pro2 has and says what it
// left out; a set saved under a bare name gets the suffix the Load dialog
// lists.
void TestMessageSets::setOfAnotherRigAndABareName()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    answer_ = dir_.filePath(QStringLiteral("ic9700.txt"));
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("model=IC-9700\nM1=cq pota\nM5=qrz?\nstyle=2\nwpm=20\n");
    file.close();
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ POTA"));
    QCOMPARE(numberStyleGroup(w)->currentIndex(), 3);  // "190 as ANT" in either rig's numbering
    QCOMPARE(keySpeedSpin(w)->value(), 85);
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("the set was made for the IC-9700")) &&
                 boxes_->texts.first().contains(QStringLiteral("M5 left out: the IC-756Pro2 has no memory M5")),
             qPrintable(boxes_->texts.first()));

    answer_ = dir_.filePath(QStringLiteral("bare"));
    action(w, QStringLiteral("saveMessagesAction"))->trigger();
    QVERIFY(!QFile::exists(answer_));
    QVERIFY(QFile::exists(answer_ + QStringLiteral(".txt")));
}

void TestMessageSets::writeAnswer(const QByteArray &contents)
{
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

LoggerImportDialog *TestMessageSets::openPreview()
{
    // A preview closed before is gone first, so the new one is found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    action(*window_, QStringLiteral("loadMessagesAction"))->trigger();
    return named<LoggerImportDialog>(*window_, QStringLiteral("loggerImportDialog"));
}

// An N1MM file: the preview shows each memory's text and what is left out
// before anything changes; Cancel changes nothing; the call is asked for,
// kept in the settings and offered next time; nothing reaches the rig.
void TestMessageSets::loggerKeysThroughThePreview()
{
    ReadyOn("IC-756Pro2");  // the rig's trigger is M3
    MainWindow &w = *window_;
    answer_ = dir_.filePath(QStringLiteral("contest.mc"));
    writeAnswer("# Run\nCQ,cq test {MYCALL} test\nExch,! 5NN #\nTU,TU {LOGTHENPOP}\nAgain,AGN #\n");
    const size_t frames = sim_->receivedFrames().size();
    const QStringList rigTexts{"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?"};
    const auto fieldsAsRead = [&] {
        for (int n = 1; n <= 4; ++n)
            if (memoryField(w, n)->currentText() != rigTexts.at(n - 1))
                return false;
        return true;
    };

    LoggerImportDialog *preview = openPreview();
    QVERIFY(fieldsAsRead());
    QPushButton *fill = named<QDialogButtonBox>(*preview, QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    QVERIFY(!preview->set() && !fill->isEnabled());
    QCOMPARE(preview->problems(), QStringLiteral("F1: {MYCALL} is your call: type it under Your call"));
    QCOMPARE(fill->accessibleDescription(), preview->problems());
    preview->setMyCall(QStringLiteral("K1XYZ"));
    QVERIFY(preview->set() && fill->isEnabled());
    // F2 and F4 send the serial number: the first counts it up, the other
    // sends it as it stands; the preview offers the choice.
    QCOMPARE(preview->previewText(1), QStringLiteral("cq test K1XYZ test"));
    QCOMPARE(preview->previewText(2), QStringLiteral("5NN *"));
    QCOMPARE(preview->previewText(3), QStringLiteral("TU"));
    QCOMPARE(preview->previewText(4), QStringLiteral("AGN *"));
    QCOMPARE(preview->triggerKeys(), (QStringList{"F2", "F4"}));
    QCOMPARE(preview->leftOut(),
             (QStringList{"F2: ! is the other station's call, left out", "F3: {LOGTHENPOP} is a logger command, left out",
                          "F2, F4 send the serial number; M2 (F2) counts it up, the others send it as it stands "
                          "(Count up in chooses another)"}));
    QCOMPARE(preview->set()->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(2));
    preview->chooseTrigger(QStringLiteral("F4"));
    QCOMPARE(preview->set()->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(4));
    // F4 into M3, the window's trigger memory; M4 keeps its text, or is
    // emptied only when asked.
    preview->chooseKey(3, QStringLiteral("F4"));
    preview->chooseKey(4, QString());
    QCOMPARE(preview->previewText(3), QStringLiteral("AGN *"));
    QCOMPARE(preview->previewText(4), QStringLiteral("(stays as it is)"));
    QCOMPARE(named<QComboBox>(*preview, QStringLiteral("keyChoice3"))->accessibleDescription(),
             QStringLiteral("M3 gets: AGN *"));
    preview->chooseKey(4, loggerkeys::ClearKey);
    QCOMPARE(preview->previewText(4), QStringLiteral("(empty)"));
    preview->reject();
    QVERIFY(fieldsAsRead());
    QCOMPARE(SettingsStore::operatorCall(), QString());
    QCOMPARE(SettingsStore::recentSets(), QStringList());

    preview = openPreview();
    QCOMPARE(preview->myCall(), QString());
    preview->setMyCall(QStringLiteral("K1XYZ"));
    preview->chooseKey(3, QStringLiteral("F4"));
    preview->chooseKey(4, QString());
    // The window counts up in M3, and F4 there sends the number.
    QCOMPARE(preview->set()->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(3));
    preview->accept();
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("cq test K1XYZ test"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("5NN *"));
    QCOMPARE(memoryField(w, 3)->currentText(), QStringLiteral("AGN *"));
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("QRZ?"));
    QCOMPARE(triggerGroup(w)->currentIndex(), 2);
    QCOMPARE(sim_->receivedFrames().size(), frames);  // nothing went to the rig
    QCOMPARE(SettingsStore::operatorCall(), QStringLiteral("K1XYZ"));
    QCOMPARE(SettingsStore::recentSets(), QStringList{answer_});
    QVERIFY(boxes_->texts.isEmpty());

    // The call is asked once: next time it is there.
    preview = openPreview();
    QCOMPARE(preview->myCall(), QStringLiteral("K1XYZ"));
    QVERIFY(preview->set());
    preview->reject();

    // A message that leaves nothing to send never empties its memory: the
    // default button keeps the field.
    answer_ = dir_.filePath(QStringLiteral("calls.mc"));
    writeAnswer("His call,!\nTU,TU\n");
    preview = openPreview();
    QCOMPARE(preview->previewText(1), QStringLiteral("(stays as it is)"));
    preview->accept();
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("cq test K1XYZ test"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU"));

    // A set saved under an N1MM name loads as the set it is.
    answer_ = dir_.filePath(QStringLiteral("export.mc"));
    writeAnswer("model=IC-756Pro2\nM1=CQ, CQ TEST\n");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    QVERIFY(!w.findChild<LoggerImportDialog *>());
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ, CQ TEST"));

    // A TLF configuration is known by its F-key lines whatever its name; a
    // faulty one says what is wrong and opens no preview.
    answer_ = dir_.filePath(QStringLiteral("logcfg.dat"));
    writeAnswer("CALL=K1XYZ\nF1=CQ %\nF1=QRZ\n");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("line 3: F1 is given twice")), qPrintable(boxes_->texts.first()));
    QVERIFY(!w.findChild<LoggerImportDialog *>());
}

// CQRlog's settings are known by their [CW] section, QLog's database by its
// SQLite header (only that is read as a file; the keys come through Qt's
// SQLite driver, read-only); a database with two profiles names them and
// opens no preview.
void TestMessageSets::cqrlogAndQlogThroughThePreview()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    ReadyOn("IC-756Pro2");  // the rig's trigger is M3
    MainWindow &w = *window_;
    SettingsStore::setOperatorCall(QStringLiteral("K1XYZ"));
    answer_ = dir_.filePath(QStringLiteral("cqrlog.cfg"));
    writeAnswer("[CW]\nF1=CQ DE %mc\nF2=TU *\nF3=%c 5NN %xn\n");
    LoggerImportDialog *preview = openPreview();
    preview->chooseKey(3, QStringLiteral("F3"));
    QCOMPARE(preview->previewText(1), QStringLiteral("CQ DE K1XYZ"));
    QCOMPARE(preview->previewText(3), QStringLiteral("5NN *"));
    QCOMPARE(preview->leftOut(), (QStringList{"F2: * means something else on the rig (the contest number), left out",
                                              "F3: %c is the other station's call, left out"}));
    preview->reject();

    answer_ = dir_.filePath(QStringLiteral("qlog.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("window-fixture"));
        db.setDatabaseName(answer_);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QString columns = QStringLiteral("profile_name TEXT");
        for (int n = 1; n <= 7; ++n)
            columns += QStringLiteral(", f%1_short TEXT, f%1_macro TEXT").arg(n);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE cwshortcut_profiles (%1)").arg(columns)));
        QVERIFY(q.exec("INSERT INTO cwshortcut_profiles (profile_name, f1_macro, f3_macro) "
                       "VALUES ('Contest', 'CQ TEST <MYCALL>', '5NN <EXCHNR>')"));
        // A database larger than a message set may be is still read.
        QVERIFY(q.exec("CREATE TABLE contacts (callsign TEXT)"));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO contacts VALUES ('%1')").arg(QString(70000, QLatin1Char('K')))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("window-fixture"));
    QVERIFY(QFileInfo(answer_).size() > 64 * 1024);
    preview = openPreview();
    QCOMPARE(preview->previewText(1), QStringLiteral("CQ TEST K1XYZ"));
    QCOMPARE(preview->previewText(3), QStringLiteral("5NN *"));
    preview->accept();
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST K1XYZ"));
    QCOMPARE(memoryField(w, 3)->currentText(), QStringLiteral("5NN *"));
    QVERIFY(boxes_->texts.isEmpty());

    // Two profiles: the preview offers them, the first at first.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("window-fixture"));
        db.setDatabaseName(answer_);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("INSERT INTO cwshortcut_profiles (profile_name, f1_macro) VALUES ('DX', 'CQ DX <MYCALL>')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("window-fixture"));
    preview = openPreview();
    auto *profiles = named<QComboBox>(*preview, QStringLiteral("profileChoice"));
    QCOMPARE(profiles->count(), 2);
    QCOMPARE(preview->previewText(1), QStringLiteral("CQ TEST K1XYZ"));
    preview->chooseProfile(QStringLiteral("DX"));
    QCOMPARE(profiles->currentText(), QStringLiteral("DX"));
    QCOMPARE(preview->previewText(1), QStringLiteral("CQ DX K1XYZ"));
    QCOMPARE(preview->previewText(3), QStringLiteral("(stays as it is)"));
    preview->reject();
    QVERIFY(boxes_->texts.isEmpty());
}

// "Save messages for a logger...": the format and the captions, the lines
// shown first; into TLF's own configuration only the key lines go.
void TestMessageSets::saveForALogger()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    // Its mnemonic is its own in the Actions menu.
    QAction *save = action(w, QStringLiteral("saveForLoggerAction"));
    const auto mnemonic = [](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
    };
    for (QAction *other : named<QMenu>(w, QStringLiteral("actionsMenu"))->actions())
        if (other != save)
            QVERIFY2(mnemonic(other->text()) != mnemonic(save->text()), qPrintable(other->text()));

    answer_ = dir_.filePath(QStringLiteral("logcfg.dat"));
    writeAnswer("RULES=wpx\nCALL=K1ABC\nF1=CQ OLD\nCWSPEED=30\n");
    memoryField(w, 2)->setCurrentText(QStringLiteral("5NN ^BT *"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    save->trigger();
    auto *dialog = named<LoggerExportDialog>(w, QStringLiteral("loggerExportDialog"));
    dialog->chooseFormat(loggerkeys::Format::N1mm);
    dialog->setCaption(1, QStringLiteral("CQ"));
    QVERIFY2(dialog->preview().contains(QStringLiteral("\nCQ,CQ TEST DE K1ABC\nM2,5NN BT #\n")), qPrintable(dialog->preview()));
    dialog->chooseFormat(loggerkeys::Format::Tlf);
    QVERIFY2(dialog->preview().contains(QStringLiteral("\nF1=CQ TEST DE K1ABC\nF2=5NN = #\n")), qPrintable(dialog->preview()));
    QCOMPARE(dialog->leftOut(), QStringList{"F2: ^BT became =, the logger's prosign BT"});
    dialog->accept();
    QFile file(answer_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("RULES=wpx\nCALL=K1ABC\nF1=CQ TEST DE K1ABC\nCWSPEED=30\nF2=5NN = #\nF4=QRZ?\n"));
    QVERIFY(boxes_->texts.isEmpty());
}

// The sets loaded or saved last, newest first, in the Actions menu; a file
// gone from its place is said so and leaves the list.
void TestMessageSets::recentSets()
{
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    auto *menu = named<QMenu>(w, QStringLiteral("recentSetsMenu"));
    emit menu->aboutToShow();
    QVERIFY(!named<QAction>(*menu, QStringLiteral("noRecentSet"))->isEnabled());

    const QString saved = dir_.filePath(QStringLiteral("saved.txt"));
    answer_ = saved;
    action(w, QStringLiteral("saveMessagesAction"))->trigger();
    answer_ = dir_.filePath(QStringLiteral("loaded & kept.txt"));
    writeAnswer("M1=cq fd\n");
    action(w, QStringLiteral("loadMessagesAction"))->trigger();
    emit menu->aboutToShow();
    QCOMPARE(named<QAction>(*menu, QStringLiteral("recentSet1"))->text(),
             QStringLiteral("&1 ") + QDir::toNativeSeparators(answer_).replace(QStringLiteral("&"), QStringLiteral("&&")));
    QCOMPARE(named<QAction>(*menu, QStringLiteral("recentSet2"))->data().toString(), saved);

    // The saved set back into the fields, from the list.
    named<QAction>(*menu, QStringLiteral("recentSet2"))->trigger();
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(SettingsStore::recentSets(), (QStringList{saved, answer_}));

    QVERIFY(QFile::remove(answer_));
    emit menu->aboutToShow();
    named<QAction>(*menu, QStringLiteral("recentSet2"))->trigger();
    QCOMPARE(boxes_->texts.size(), 1);
    QCOMPARE(boxes_->texts.first(), answer_ + QStringLiteral(" is no longer there; it was taken off the list of "
                                                             "recent message sets."));
    QCOMPARE(SettingsStore::recentSets(), QStringList{saved});
    QVERIFY(!menu->findChild<QAction *>(QStringLiteral("recentSet2")));
}

QTEST_MAIN(TestMessageSets)
#include "test_messagesets.moc"
