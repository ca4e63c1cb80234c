#include "storecontroller.h"

#include "comparisonmarks.h"
#include "keyercontents.h"
#include "memoryrows.h"
#include "messages.h"
#include "rigmodels.h"
#include "rigsession.h"
#include "settingcontrols.h"
#include "storeresult.h"

#include <QComboBox>
#include <QWidget>

StoreController::StoreController(RigSession &session, MemoryRows &rows, const ComparisonMarks &marks, QWidget *window)
    : m_session(session), m_rows(rows), m_marks(marks), m_window(window)
{
    RigSession *s = &m_session;
    // Each memory write starts with a clean error panel; the settings'
    // writes do not clear it.
    connect(s, &RigSession::writeStarted, this, [this](const store::Item &item) {
        if (item.isMemory())
            emit result(QString(), StatusLife::Lasting);
    });
    connect(s, &RigSession::writeEnded, this,
            [this](const store::Item &item, store::WriteResult written, store::StopReason reason, const QString &kept) {
                const QString text = store::failureText(item, written, reason, kept);
                if (!text.isEmpty())
                    emit result(text, StatusLife::Lasting);
            });
    connect(s, &RigSession::textRefused, this,
            [this](int number, char32_t c) { emit result(store::unsendableText(number, c), StatusLife::Lasting); });
    connect(s, &RigSession::storeRefused, this, [this](store::Refusal refusal) {
        // Each refusal holds as long as its reason: until the read is
        // ready, or until the running store ends.
        emit result(store::refusalText(refusal),
                    refusal == store::Refusal::NotRead ? StatusLife::UntilReady : StatusLife::UntilStoreEnds);
    });
    connect(s, &RigSession::storeFinished, this, &StoreController::storeFinished);
    connect(s, &RigSession::backupFailed, this, [this](const QString &error) {
        m_backupNote = QStringLiteral("No backup was kept before writing: ") + error;
    });
    // Said once the store has ended: each memory write starts with a clean panel.
    connect(s, &RigSession::storeFinished, this, [this] {
        if (m_backupNote.isEmpty())
            return;
        const QString failures = store::failuresText(m_session.storeFailures());
        emit result(failures.isEmpty() ? m_backupNote : m_backupNote + QStringLiteral("; ") + failures,
                    StatusLife::Lasting);
        m_backupNote.clear();
    });
}

void StoreController::storeMemory(int number)
{
    // A rig with a count-up switch per memory stores the memory's switch
    // with it, where the operator changed it.
    const std::optional<int> switches =
        m_settings ? m_settings->value(civ::SettingKind::CountUp) : std::optional<int>();
    m_session.storeMemory(number, m_rows.field(number)->currentText(), switches);
}

bool StoreController::storeAll()
{
    const RigModel &model = m_session.model();
    KeyerContents values;
    for (int n = 1; n <= model.memoryCount; ++n)
        values.memories.insert(n, m_rows.field(n)->currentText());
    if (m_settings)
        m_settings->collect(values);
    // The rig counts the contest number up as it sends it: the number is
    // written only when the operator set another one since the read, or a
    // running contest's count would go back.
    const civ::SettingKind serial = civ::SettingKind::PresentNumber;
    const civ::KeyerSetting *row = model.setting(serial);
    const std::optional<int> held = m_session.readContents().setting(serial);
    if (row && held && values.setting(serial) == row->bounded(*held))
        values.settings.remove(serial);
    return m_session.storeAll(values);
}

void StoreController::storeAllAndExit()
{
    if (m_session.isStoring())
        return;
    // Only a read that reached "Ready" has put the rig's contents into every
    // field; during a read, or after the rig stopped answering, the window
    // closes without writing. A text the rig cannot take keeps it open, so
    // that what the operator typed is not lost.
    if (m_session.storesAllowed()) {
        m_exitAfterStore = true;
        if (!storeAll())
            m_exitAfterStore = false;
        return;  // the exit follows when the store has finished
    }
    emit exitRequested();
}

void StoreController::storeFinished(bool completed)
{
    // Every item that did not end in OK stays named when the store ends,
    // and the window stays open with the texts the rig did not take. A
    // store that ended well says what it stored.
    const QString failures = store::failuresText(m_session.storeFailures());
    if (!failures.isEmpty())
        emit result(failures, StatusLife::Lasting);
    else if (completed && !m_session.storedItems().isEmpty())
        emit result(store::successText(m_session.storedItems()), StatusLife::Lasting);
    else
        emit resultEnds(StatusLife::UntilStoreEnds);
    const bool exit = m_exitAfterStore && completed && failures.isEmpty() && !m_closing;
    m_exitAfterStore = false;
    if (exit)
        emit exitRequested();
}

QStringList StoreController::differingItems() const
{
    if (!m_session.storesAllowed())
        return {};
    return m_marks.differingItems(m_session.model(), m_session.readContents());
}

bool StoreController::closeConfirmed()
{
    // Store-and-exit and "Exit" have let go of the rig before they close,
    // and a close during a store ends the store as before: neither asks.
    if (m_session.isStoring())
        return true;
    const QStringList items = differingItems();
    if (items.isEmpty())
        return true;
    const QMessageBox::StandardButton answer =
        askAboutChanges(items, QStringLiteral("Close and discard the changes?"),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        {{QMessageBox::Save, QStringLiteral("&Store and close")}});
    if (answer == QMessageBox::Save)
        storeChangedAndExit();
    return answer == QMessageBox::Discard;
}

bool StoreController::discardConfirmed(const QString &question)
{
    const QStringList items = differingItems();
    return items.isEmpty() ||
           askAboutChanges(items, question, QMessageBox::Discard | QMessageBox::Cancel) == QMessageBox::Discard;
}

QMessageBox::StandardButton StoreController::askAboutChanges(const QStringList &items, const QString &question,
                                                             QMessageBox::StandardButtons buttons,
                                                             const QMap<QMessageBox::StandardButton, QString> &captions)
{
    QString list = items.join(QStringLiteral(", "));
    if (items.size() > 1)
        list = items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
    const QString text = QStringLiteral("%1 %2 from what the rig holds and %3 not stored.\n\n%4")
                             .arg(list, items.size() > 1 ? QStringLiteral("differ") : QStringLiteral("differs"),
                                  items.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"), question);
    return messages::show(m_window, QMessageBox::Question, m_window->windowTitle(), text, buttons,
                          QMessageBox::Cancel, captions);
}

void StoreController::storeChangedAndExit()
{
    // What the operator changed, as the window shows it: the marks' own
    // comparison names the items.
    KeyerContents values;
    KeyerContents shown;
    const RigModel &model = m_session.model();
    for (int n = 1; n <= model.memoryCount; ++n)
        shown.memories.insert(n, m_rows.field(n)->currentText());
    if (m_settings)
        m_settings->collect(shown);
    for (const ComparisonMarks::Difference &d : m_marks.compare(model, m_session.readContents())) {
        if (!d.changed)
            continue;
        if (d.item.isMemory())
            values.memories.insert(d.item.memory, shown.memories.value(d.item.memory));
        else if (const std::optional<int> v = shown.setting(d.item.kind))
            values.settings.insert(d.item.kind, *v);
    }
    m_exitAfterStore = true;
    if (!m_session.storeAll(values))
        m_exitAfterStore = false;  // the refusal is in the error panel; the window stays
}
