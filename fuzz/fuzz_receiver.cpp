// Fuzz target: the CI-V receiver and the dispatch of replies into the read
// cycle, bytes in any order and any number, as the serial port delivers them.
//
// Input: two header bytes, then the received bytes.
//   byte 0, bits 0-1  rig model (IC-746, IC-746Pro, IC-756Pro, IC-756Pro2)
//           bits 2-5  read-cycle step the bytes find the window at (modulo 9)
//           bit 6     the rig's ID is already in the list of IDs heard
//           bit 7     the keyer memory (1 + bits 0-1 of byte 1) being read
//                     comes from byte 1; otherwise M1
//   byte 1, bits 0-1  see above
//           bits 2-4  all set: a store is waiting for OK or NG
//           bits 5-7  retries left when the bytes start (0 to 7)
// The step starts as the step before it leaves it (the value it waits for
// cleared). The address field holds the model's address throughout, so a
// read-cycle step can always address the rig; only replies from that address
// to E0 reach the read cycle, and ID replies to E0 from any address.
//
// A run that would use up the retry budget opens the modal "Rig is not
// responding" box, which would stop the fuzzer; the budget is kept at one
// or more before each byte, so every other path of each step stays open.
//
// Beyond the sanitizers, after every byte: the receiver's state and its
// frame agree, nothing is left queued, the cycle is at a known step, a
// memory being read is M1 to M4; after every end-of-message byte also each
// message field's length counter shows the length of the text in the field,
// and the list of IDs heard holds each ID once, so it stays within 256
// entries however many devices answer and however often.
#include "fuzz_window.h"

#include <cstddef>
#include <cstdint>

namespace {
using fuzz::A;
using fuzz::Check;

const char *const Models[] = {"IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"};

void StartAt(Tzevform &f, std::uint8_t State, int MemoryNumber, int Retries)
{
    A::RetriesLeft(f) = Retries;
    switch (State) {
    case csAwaitId:
        A::DataRead(f) = false;
        break;
    case csReadMemory:
        A::MemoryNumber(f) = MemoryNumber;
        A::ReceivedMemoryNumber(f) = 0;
        A::ReceivedMemoryText(f).clear();
        break;
    default:
        // The value each later step waits for is cleared already (Reset).
        break;
    }
    A::CycleState(f) = State;
}

// The list of IDs heard: entries of two upper-case hex digits and a blank,
// no ID twice.
void CheckIdList(Tzevform &f)
{
    const QString &list = A::RigIdList(f);
    Check(list.size() <= 256 * 3 && list.size() % 3 == 0, "ID list within 256 entries of three characters");
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= '0' && u <= '9' ? u - '0' : u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
    };
    bool seen[256] = {};
    for (qsizetype i = 0; i < list.size(); i += 3) {
        const int high = digit(list[i]);
        const int low = digit(list[i + 1]);
        Check(high >= 0 && low >= 0 && list[i + 2] == QLatin1Char(' '), "ID list entry is two hex digits and a blank");
        Check(!seen[high * 16 + low], "each ID once in the ID list");
        seen[high * 16 + low] = true;
    }
}

void CheckAfterByte(Tzevform &f, std::uint8_t b)
{
    const std::uint8_t rx = A::RxState(f);
    Check(rx <= rsData, "receiver state in range");
    Check((rx >= rsToAddress) == A::FrameInProgress(f), "a frame is in progress exactly from the addresses on");
    Check(A::FrameLength(f) <= CivFrameDataSize, "frame body within its buffer");
    Check(A::QueueEmpty(f), "every complete reply handled");
    Check(A::CycleState(f) <= csIdle, "read cycle at a known step");
    if (A::CycleState(f) == csReadMemory)
        Check(A::MemoryNumber(f) >= 1 && A::MemoryNumber(f) <= 4, "memory being read is M1 to M4");
    // Fields and counters change only when a reply is complete.
    if (b != 0xFD)
        return;
    const QComboBox *fields[] = {f.cb1, f.cb2, f.cb3, f.cb4};
    const QLabel *counters[] = {f.lbl1, f.lbl2, f.lbl3, f.lbl4};
    for (int i = 0; i < 4; ++i)
        Check(counters[i]->text() == QString::number(fields[i]->currentText().size()),
              "length counter matches the text in its field");
    CheckIdList(f);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::Window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size < 2)
        return 0;
    Tzevform &f = fuzz::Window();
    fuzz::Reset(f);

    const std::uint8_t h0 = Data[0];
    const std::uint8_t h1 = Data[1];
    A::ModelName(f) = QLatin1String(Models[h0 & 3]);
    f.ApplyModel(A::ModelName(f));  // also puts the model's address into the field
    Check(Tzevform::IsHexNumber(f.edadr->Text()), "model address in the field");
    if (h0 & 0x40)
        A::RigIdList(f) = A::ModelId(f) + QLatin1Char(' ');
    A::StoreBusyFlag(f) = (h1 & 0x1C) == 0x1C;
    const int memory = (h0 & 0x80) ? 1 + (h1 & 3) : 1;
    StartAt(f, static_cast<std::uint8_t>(((h0 >> 2) & 0x0F) % (csIdle + 1)), memory, h1 >> 5);

    for (std::size_t i = 2; i < Size; ++i) {
        if (A::RetriesLeft(f) < 1)
            A::RetriesLeft(f) = 1;
        f.ReceiveByte(Data[i]);
        CheckAfterByte(f, Data[i]);
    }
    return 0;
}
