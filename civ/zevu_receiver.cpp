// The byte-wise CI-V receiver and the dispatch of complete replies.
#include "zevu.h"

#include "Serial4.h"
#include "addressedit.h"
#include "application.h"
#include "civt_support.h"
#include "civtext.h"

namespace {
constexpr std::uint8_t Preamble = 0xFE;
constexpr std::uint8_t EndOfMessage = 0xFD;
constexpr std::uint8_t ControllerAddress = 0xE0;
constexpr std::uint8_t FirstReservedAddress = 0xF0;
constexpr std::uint8_t CmdOk = 0xFB;
constexpr std::uint8_t CmdNg = 0xFA;
constexpr std::uint8_t CmdReadId = 0x19;

bool IsKnownCommand(std::uint8_t b)
{
    return b <= 0x1C || b == CmdNg || b == CmdOk;
}

// Text bytes from place From to the end of the body, with blanks and
// control characters removed from both ends.
QString TrimmedText(const CivFrame &Frame, int From)
{
    QString text;
    for (int i = From; i < Frame.Len; ++i)
        text += QChar(Frame.Data[i]);
    return TrimmedBlanks(text);
}
}  // namespace

void Tzevform::Serial1RxData()
{
    std::uint8_t b = 0;
    while (Serial1->Active() && Serial1->ReadChar(b) == 1) {
        // A failing read-cycle step (an address text that is not hex, say)
        // is shown, and reception goes on with the next byte.
        Guarded([this, b] { ReceiveByte(b); });
    }
}

void Tzevform::ReceiveByte(std::uint8_t b)
{
    auto discard = [this] {
        FFrameInProgress.reset();
        FRxState = rsIdle;
    };
    switch (FRxState) {
    case rsIdle:
        if (b == Preamble)
            FRxState = rsPreamble;
        break;
    case rsPreamble:
        if (b == Preamble) {
            FFrameInProgress = std::make_unique<CivFrame>();
            FRxState = rsToAddress;
        } else {
            discard();
        }
        break;
    case rsToAddress:
        if (b < FirstReservedAddress) {
            FFrameInProgress->ToAdr = b;
            FRxState = rsFromAddress;
        } else {
            discard();
        }
        break;
    case rsFromAddress:
        // Our own address as the source is the echo of what we sent.
        if (b < FirstReservedAddress && b != ControllerAddress) {
            FFrameInProgress->FromAdr = b;
            FRxState = rsCommand;
        } else {
            discard();
        }
        break;
    case rsCommand:
        if (IsKnownCommand(b)) {
            FFrameInProgress->Cmd = b;
            FRxState = rsData;
        } else {
            discard();
        }
        break;
    case rsData:
        if (b == EndOfMessage) {
            std::unique_ptr<CivFrame> *tail = &FReplyQueue;
            while (*tail)
                tail = &(*tail)->Next;
            *tail = std::move(FFrameInProgress);
            FRxState = rsIdle;
            ProcessReplies();
        } else if (FFrameInProgress->Len < CivFrameDataSize) {
            FFrameInProgress->Data[FFrameInProgress->Len++] = b;
        } else {
            discard();  // longer than any reply: dropped as a whole
        }
        break;
    default:
        discard();
        break;
    }
}

// On a shared line the receiver sees every device's frames. Only what is
// addressed to us counts, and of that only what the rig at the address in the
// field says; ID replies count from any device, since the ID query asks all
// of them.
bool Tzevform::IsReplyForUs(const CivFrame &Frame) const
{
    if (Frame.ToAdr != ControllerAddress)
        return false;
    if (Frame.Cmd == CmdReadId)
        return true;
    return Frame.FromAdr == CivAddressOf(edadr->Text());
}

void Tzevform::ProcessReplies()
{
    while (FReplyQueue) {
        // The frame leaves the queue before it is handled and is released
        // when this pass ends, also when a handler throws.
        std::unique_ptr<CivFrame> frame = std::move(FReplyQueue);
        FReplyQueue = std::move(frame->Next);
        if (!IsReplyForUs(*frame))
            continue;
        switch (frame->Cmd) {
        case 0x14:
            HandleKeySpeedReply(*frame);
            break;
        case 0x19:
            HandleIdReply(*frame);
            break;
        case 0x1A:
            HandleSettingReply(*frame);
            break;
        case CmdNg:
            FGotNg = true;
            EndStoreWait();
            break;
        case CmdOk:
            FGotOk = true;
            EndStoreWait();
            break;
        default:
            break;
        }
    }
}

void Tzevform::HandleKeySpeedReply(const CivFrame &Frame)
{
    FKeySpeedValue = BcdToInt(Frame.Data[1], Frame.Data[2]);
    Timer1Timer();
}

void Tzevform::HandleIdReply(const CivFrame &Frame)
{
    // Each ID once: a device that keeps answering cannot grow the list.
    const QString entry = QStringLiteral("%1 ").arg(Frame.Data[1], 2, 16, QLatin1Char('0')).toUpper();
    if (!FRigIdList.contains(entry))
        FRigIdList += entry;
    Timer1Timer();
}

void Tzevform::HandleSettingReply(const CivFrame &Frame)
{
    if (Frame.Data[0] == 0x02) {
        HandleMemoryReply(Frame);
        return;
    }
    if (Frame.Data[0] != 0x05)
        return;
    switch (Frame.Data[1]) {
    case 0x47:
    case 0x51:
        HandleNumberStyleReply(Frame);
        break;
    case 0x48:
    case 0x52:
        HandleTriggerReply(Frame);
        break;
    case 0x49:
    case 0x53:
        HandleSerialNumberReply(Frame);
        break;
    default:
        break;
    }
}

void Tzevform::HandleMemoryReply(const CivFrame &Frame)
{
    FReceivedMemoryText = Frame.Len < 3 ? QString() : TrimmedText(Frame, 2);
    FReceivedMemoryNumber = Frame.Data[1];
    Timer1Timer();
}

void Tzevform::HandleNumberStyleReply(const CivFrame &Frame)
{
    FNumberStyleValue = Frame.Data[2];
    Timer1Timer();
}

void Tzevform::HandleTriggerReply(const CivFrame &Frame)
{
    FTriggerValue = Frame.Data[2];
    Timer1Timer();
}

void Tzevform::HandleSerialNumberReply(const CivFrame &Frame)
{
    FSerialNumberValue = Frame.Len == 4 ? BcdToInt(Frame.Data[2], Frame.Data[3]) : BcdToInt(0x00, Frame.Data[2]);
    Timer1Timer();
}
