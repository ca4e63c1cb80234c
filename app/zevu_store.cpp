// Writing the window's contents into the rig: one memory, all memories and
// the keyer settings, or all and exit. Each write waits for OK or NG.
#include "zevu.h"

#include "Serial4.h"
#include "civt_support.h"
#include "civtext.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>

#include <optional>

namespace {
// How often a waiting store looks whether the port is still open and the
// window still wanted, between the answers that end the wait at once.
constexpr int WaitCheckIntervalMs = 50;

// Blanks and control characters off both ends, a to z turned to A to Z.
QString PreparedText(const QString &FieldText)
{
    QString text = TrimmedBlanks(FieldText);
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// The first character of a text that the rig cannot take, or -1. Keyer
// memories hold printable ASCII; anything else either arrives as another
// character or, as FD and FE, ends or restarts the frame on the line.
int FirstUnsendable(const QString &Text)
{
    for (int i = 0; i < Text.size(); ++i) {
        const char16_t c = Text.at(i).unicode();
        if (c < 0x20 || c > 0x7E)
            return i;
    }
    return -1;
}

// How a character is named in a message: itself where it can be read,
// its code point where it is a control or formatting character.
QString CharacterName(QChar c)
{
    if (c.isPrint() && !c.isSpace())
        return QStringLiteral("'%1'").arg(c);
    return QStringLiteral("U+%1").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Marks a store as running for as long as it is in scope.
struct StoreScope {
    bool &Busy;
    explicit StoreScope(bool &b) : Busy(b) { Busy = true; }
    ~StoreScope() { Busy = false; }
};
}  // namespace

TStoreAnswer Tzevform::WaitForAnswer()
{
    auto verdict = [this]() -> std::optional<TStoreAnswer> {
        if (FGotNg)
            return TStoreAnswer::Ng;
        if (FGotOk)
            return TStoreAnswer::Ok;
        if (FQuitRequested || QCoreApplication::closingDown())
            return TStoreAnswer::Quitting;
        if (!Serial1->Active())
            return TStoreAnswer::PortClosed;
        return std::nullopt;
    };
    if (auto v = verdict())
        return *v;

    // Window messages, ticks and received replies are dispatched while the
    // store waits; the receiver ends the wait as soon as OK or NG is in.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (verdict())
            loop.quit();
    });
    FStoreWait = &loop;
    deadline.start(FStoreTimeoutMs);
    check.start(WaitCheckIntervalMs);
    loop.exec();
    FStoreWait = nullptr;
    return verdict().value_or(TStoreAnswer::NoAnswer);
}

void Tzevform::EndStoreWait()
{
    if (FStoreWait)
        FStoreWait->quit();
}

void Tzevform::ReportStoreEnd(TStoreAnswer Answer, const QString &ErrorText)
{
    switch (Answer) {
    case TStoreAnswer::Ok:
    case TStoreAnswer::Quitting:
        break;
    case TStoreAnswer::Ng:
        SetPanelText(1, ErrorText);
        break;
    case TStoreAnswer::NoAnswer:
        SetPanelText(1, ErrorText + QStringLiteral(": no answer from the rig"));
        break;
    case TStoreAnswer::NotRead:
        SetPanelText(1, ErrorText + QStringLiteral(": the rig does not read"));
        break;
    case TStoreAnswer::PortClosed:
        SetPanelText(1, ErrorText + QStringLiteral(": the port is closed"));
        break;
    }
}

// False, with the reason in panel 1, when memory Number holds a character
// the rig cannot take; nothing is sent then and the field keeps its text.
bool Tzevform::CheckSendable(int Number)
{
    const QString text = PreparedText(MessageField(Number)->currentText());
    const int at = FirstUnsendable(text);
    if (at < 0)
        return true;
    SetPanelText(1, QStringLiteral("Error writing M%1: cannot send %2").arg(Number).arg(CharacterName(text.at(at))));
    return false;
}

TStoreAnswer Tzevform::StoreMemory(int Number)
{
    const QString errorText = QStringLiteral("Error writing M%1").arg(Number);
    if (!CheckSendable(Number))
        return TStoreAnswer::Ng;
    QString text = PreparedText(MessageField(Number)->currentText());
    AddToHistory(text);
    if (FMaxMessageLength <= 0) {
        // Without a known memory length the frame would be a read request.
        SetPanelText(1, errorText + QStringLiteral(": unknown rig model"));
        return TStoreAnswer::Ng;
    }
    text = (text + QString(FMaxMessageLength, QLatin1Char(' '))).left(FMaxMessageLength);
    SetPanelText(1, QString());

    QByteArray body("\x1A\x02", 2);
    body.append(static_cast<char>(Number));
    body.append(text.toLatin1());
    const TStoreAnswer answer = SendAndWait(static_cast<std::uint8_t>(GetCivAddress()), body);
    ReportStoreEnd(answer, errorText);
    return answer;
}

TStoreAnswer Tzevform::SendAndWait(std::uint8_t Address, const QByteArray &Body)
{
    if (!Serial1->Active())
        return TStoreAnswer::PortClosed;
    // A frame the far end did not take within the write time (it reads
    // nothing: the line is stuck) can have no answer.
    if (!SendCommand(Address, Body) && Serial1->Active())
        return TStoreAnswer::NotRead;
    return WaitForAnswer();
}

void Tzevform::btStore1Click(int Tag)
{
    if (Tag < 1 || Tag > 4 || FStoreBusy || !StoresAllowed())
        return;
    {
        StoreScope scope(FStoreBusy);
        StoreMemory(Tag);
    }
    if (FQuitRequested)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool Tzevform::btStoreAllClick()
{
    if (FStoreBusy || !StoresAllowed())
        return false;
    // All four texts are checked before anything is sent: the rig gets the
    // whole set or nothing of it.
    for (int n = 1; n <= 4; ++n)
        if (!CheckSendable(n))
            return false;
    [this] {
        StoreScope scope(FStoreBusy);
        SetPanelText(0, QStringLiteral("Storing data..."));
        DisableEditing();
        // A number typed into a field counts, brought into the field's range
        // as leaving the field would.
        seSpeed->interpretText();
        seSerNr->interpretText();

        for (int n = 1; n <= 4; ++n)
            if (StoreMemory(n) == TStoreAnswer::Quitting)
                return;

        const auto address = static_cast<std::uint8_t>(GetCivAddress());
        auto write = [this, address](QByteArray Body, const QString &ErrorText) {
            if (FQuitRequested)
                return;
            ReportStoreEnd(SendAndWait(address, Body), ErrorText);
        };
        if (FHasKeySpeed)
            write(QByteArray("\x14\x0C", 2) + IntToBcd(qBound(0, seSpeed->value(), 255)),
                  QStringLiteral("Error writing key speed"));
        if (FHasNumberStyle) {
            write(SerialItemBody(0) + char(rgNumStyle->ItemIndex()), QStringLiteral("Error writing number style"));
            write(SerialItemBody(1) + char(rgtrig->ItemIndex()), QStringLiteral("Error writing count up trigger mem"));
            write(SerialItemBody(2) + IntToBcd(qBound(0, seSerNr->value(), 9999)), QStringLiteral("Error writing serial number"));
        }
        if (FQuitRequested)
            return;
        SetPanelText(0, QStringLiteral("Ready"));
        EnableEditing();
    }();
    if (FQuitRequested)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return true;
}

void Tzevform::btStoreExitClick()
{
    if (FStoreBusy)
        return;
    // Only a read that reached "Ready" has put the rig's contents into every
    // field; during a read, or after the rig stopped answering, exit without
    // writing anything. A text the rig cannot take keeps the window open, so
    // that what the operator typed is not lost.
    if (StoresAllowed() && !btStoreAllClick())
        return;
    DisableEditing();
    Serial1->SetActive(false);
    FPortOpen = false;
    close();
}
