// The read cycle: one step per timer tick or per reply, bringing the window
// in line with the rig (identity, M1 to M4, key speed, serial-number settings).
#include "zevu.h"

#include "addressedit.h"
#include "application.h"
#include "radiogroup.h"
#include "Serial4.h"
#include "civtext.h"
#include "roundled.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>

namespace {
constexpr int IdRetries = 3;
constexpr int ReadRetries = 4;
}  // namespace

void Tzevform::Timer1Timer()
{
    // While a store waits for the rig's answer the cycle sends nothing, so
    // that no read request clears the answer the store is waiting for. Its
    // steps resume with the next tick after the store.
    if (FStoreBusy)
        return;
    if (FPortOpen && !Serial1->Active()) {
        PortLost();
        return;
    }
    if (!CheckAddressForCycle())
        return;

    switch (FCycleState) {
    case csConnect:
        DisableEditing();
        FReadComplete = false;
        FRigIdList.clear();
        SetPanelText(0, QStringLiteral("Connecting..."));
        SendCommand(0x00, QByteArray("\x19\x00", 2));
        FRetriesLeft = IdRetries;
        FCycleState = csAwaitId;
        FDataRead = false;
        break;

    case csAwaitId:
        if (FRigIdList.contains(FModelId)) {
            SetPanelText(0, QStringLiteral("Reading M1 ..."));
            FReceivedMemoryNumber = 0;
            FReceivedMemoryText.clear();
            FMemoryNumber = 1;
            SendCommand(static_cast<std::uint8_t>(GetCivAddress()), QByteArray("\x1A\x02\x01", 3));
            FRetriesLeft = ReadRetries;
            FCycleState = csReadMemory;
        } else if (--FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    case csReadMemory:
        if (FReceivedMemoryNumber == 0)
            --FRetriesLeft;
        else if (FReceivedMemoryNumber >= 1 && FReceivedMemoryNumber <= 4)
            ShowMemoryText(FReceivedMemoryNumber, FReceivedMemoryText);
        if (FReceivedMemoryNumber > 0) {
            comled->setColor(RoundLed::Lime);
            FDataRead = true;
            ++FMemoryNumber;
            if (FMemoryNumber >= 5) {
                if (FHasKeySpeed) {
                    FKeySpeedValue = -1;
                    Request(QByteArray("\x14\x0C", 2), QStringLiteral("Reading Key Speed..."), csReadKeySpeed);
                } else {
                    Ready();
                }
            } else {
                FReceivedMemoryNumber = 0;
                FReceivedMemoryText.clear();
                QByteArray body("\x1A\x02", 2);
                body.append(static_cast<char>(FMemoryNumber));
                Request(body, QStringLiteral("Reading M%1 ...").arg(FMemoryNumber), csReadMemory);
            }
        } else if (FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    case csReadKeySpeed:
        if (FKeySpeedValue >= 0) {
            seSpeed->setValue(qMin(FKeySpeedValue, seSpeed->maximum()));
            if (FHasNumberStyle) {
                FNumberStyleValue = -1;
                Request(SerialItemBody(0), QStringLiteral("Reading Short number style..."), csReadNumberStyle);
            } else {
                Ready();
            }
        } else if (--FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    case csReadNumberStyle:
        if (FNumberStyleValue >= 0) {
            rgNumStyle->SetItemIndex(FNumberStyleValue);
            FTriggerValue = -1;
            Request(SerialItemBody(1), QStringLiteral("Reading Short number style..."), csReadTrigger);
        } else if (--FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    case csReadTrigger:
        if (FTriggerValue >= 0) {
            rgtrig->SetItemIndex(FTriggerValue);
            FSerialNumberValue = -1;
            Request(SerialItemBody(2), QStringLiteral("Reading current serial number..."), csReadSerialNumber);
        } else if (--FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    case csReadSerialNumber:
        if (FSerialNumberValue >= 0) {
            seSerNr->setValue(qBound(seSerNr->minimum(), FSerialNumberValue, seSerNr->maximum()));
            Ready();
        } else if (--FRetriesLeft < 0) {
            RigNotResponding();
        }
        break;

    default:  // csOff, csIdle: nothing to do
        break;
    }
}

// Sends one read request to the rig and waits for its answer in state Next.
void Tzevform::Request(const QByteArray &Body, const QString &Status, std::uint8_t Next)
{
    SendCommand(static_cast<std::uint8_t>(GetCivAddress()), Body);
    SetPanelText(0, Status);
    FRetriesLeft = ReadRetries;
    FCycleState = Next;
}

void Tzevform::Ready()
{
    SetPanelText(0, QStringLiteral("Ready"));
    EnableEditing();
    FCycleState = csIdle;
    FReadComplete = true;
}

// A read that would send to an address the field does not name stops here,
// before anything is sent. The user is told once; the cycle stays stopped
// until an edit of the field (or a new port, rate or model) asks again.
bool Tzevform::CheckAddressForCycle()
{
    if (FCycleState < csConnect || FCycleState > csReadSerialNumber)
        return true;
    const QString text = edadr->Text();
    if (CivAddressOf(text) >= 0) {
        FBadAddressReported = false;
        return true;
    }
    DisableEditing();
    FCycleState = csIdle;
    FReadComplete = false;
    FDataRead = false;
    comled->setColor(RoundLed::Red);
    SetPanelText(0, QStringLiteral("Invalid CI-V address"));
    if (!FBadAddressReported) {
        FBadAddressReported = true;
        try {
            ParseCivAddress(text);
        } catch (const std::invalid_argument &Error) {
            TApplication::ShowException(Error);
        }
    }
    return false;
}

void Tzevform::ShowMemoryText(int Number, const QString &Text)
{
    // A text the operator typed and did not store stays in the drop-down
    // list (texts that came from the rig are there already).
    QComboBox *field = MessageField(Number);
    AddToHistory(TrimmedBlanks(field->currentText()));
    // A reply longer than the model's memory (another rig answering, a
    // garbled frame) is shown as far as the field holds it; the history
    // and the counter get what the field shows.
    const QString shown = FMaxMessageLength > 0 ? Text.left(FMaxMessageLength) : Text;
    field->setEditText(shown);
    AddToHistory(shown);
    LengthLabel(Number)->setText(QString::number(field->currentText().size()));
}

void Tzevform::RigNotResponding()
{
    SetPanelText(0, QStringLiteral("Rig not responding"));
    // Steps that run while the box is open find nothing to do.
    FCycleState = csIdle;
    FReadComplete = false;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Rig is not responding."),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.exec();
    FDataRead = false;
    comled->setColor(RoundLed::Red);
}
