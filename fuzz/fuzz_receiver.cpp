// Fuzz target: the CI-V receiver and the dispatch of replies into the read
// cycle and the stores of a RigSession, bytes in any order and any number,
// in pieces as the serial port delivers them.
//
// The session runs over a link of this target's own: always open, it keeps
// what the session sends and delivers the input's bytes as the serial link
// would, through bytesReceived. No window, no port, no settings.
//
// Input: two header bytes, then the received bytes.
//   byte 0, bits 0-1  rig model (IC-746, IC-746Pro, IC-756Pro, IC-756Pro2)
//           bits 2-5  read-cycle step the bytes find the session at (modulo 9,
//                     in the order of RigSession::ReadState)
//           bit 6     a tick (a step of the read, as the one-second timer
//                     runs it) after every piece
//           bit 7     the keyer memory being read, or the one stored, is
//                     1 + bits 0-1 of byte 1; otherwise M1, and a store
//                     stores all
//   byte 1, bits 0-1  see above
//           bits 2-4  all set: the read has completed and a store waits for
//                     OK or NG (the step of byte 0 is not used then)
//           bits 5-7  n: the bytes arrive in pieces of 2^(n-1) bytes; 0: all
//                     in one piece
//
// The address is the model's own throughout. The session reaches its step
// the way it does on the line: the port opens, a step sends the ID query,
// and the rig's replies (written here, from the model's address) move it on.
// A step the model does not have (the serial-number settings of a rig
// without them) is reached as the read's end. The store's timer never runs:
// a store ends only on the OK or NG the input carries.
//
// Beyond the sanitizers, after every piece: the receiver holds no more than
// civ::MaxDataBytes of a frame, and a frame exactly while its state says so;
// the read is at a known step; the list of IDs heard holds entries of two
// hex digits and a blank, each ID once, so it stays within 256 entries
// however many devices answer and however often. Whenever the session sends:
// a whole frame from us, to the rig's address (the ID query to all), and
// while a store runs only its writes, never a read request. A memory read
// reports M1 to M4, cut to the model's length.
#include "fuzz_support.h"

#include "civcommands.h"
#include "civmessage.h"
#include "riglink.h"
#include "rigmodels.h"
#include "rigsession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
using fuzz::Check;
using State = RigSession::ReadState;

// One rig of each kind: with the serial-number settings, without them, without
// the key speed, with eight memories.
const char *const Models[] = {"IC-746Pro", "IC-756Pro", "IC-7700", "IC-705"};

// The link the session talks over: always open; what it is asked to send
// goes nowhere but through the check, and the input comes in through
// deliver().
class FuzzLink : public RigLink {
public:
    bool isOpen() const override { return true; }

    bool send(const QByteArray &Frame) override
    {
        CheckSent(Frame);
        return true;
    }

    void deliver(const QByteArray &Bytes) { emit bytesReceived(Bytes); }

    const RigSession *session = nullptr;
    std::uint8_t rigAddress = 0;

private:
    // A frame from us, to the rig (or the ID query to everyone), and while
    // a store runs a write: a read request then could draw an answer the
    // store takes for its own. Every write carries a value after the item
    // it names, so its body is four bytes or more; a request's is at most
    // three.
    void CheckSent(const QByteArray &Frame) const
    {
        Check(Frame.size() >= 7 && std::uint8_t(Frame[0]) == civ::Preamble && std::uint8_t(Frame[1]) == civ::Preamble &&
                  std::uint8_t(Frame[3]) == civ::ControllerAddress && std::uint8_t(Frame.back()) == civ::EndOfMessage,
              "a sent frame is FE FE to E0 body FD");
        const QByteArray body = Frame.mid(4, Frame.size() - 5);
        Check(!body.contains(char(civ::EndOfMessage)), "a sent frame has no FD before its end");
        const std::uint8_t to = std::uint8_t(Frame[2]);
        const bool idQuery = std::uint8_t(body[0]) == civ::command::ReadId;
        Check(idQuery ? to == civ::BroadcastAddress : to == rigAddress,
              "the ID query goes to all, everything else to the rig's address");
        if (session && session->isStoring())
            Check(body.size() >= 4, "only writes are sent while a store runs");
    }
};

QByteArray Frame(std::uint8_t From, std::initializer_list<std::uint8_t> Body, const QByteArray &Text = {})
{
    QByteArray f;
    for (std::uint8_t b : {civ::Preamble, civ::Preamble, civ::ControllerAddress, From})
        f.append(char(b));
    for (std::uint8_t b : Body)
        f.append(char(b));
    f.append(Text);
    f.append(char(civ::EndOfMessage));
    return f;
}

// Brings the session from a closed port to Target, as the rig's replies
// would, stopping at the last step the model has. Memory is the memory the
// read waits for in ReadMemory. The session must arrive where the replies
// lead: a read cycle that does not follow a well-behaved rig is a fault.
void DriveTo(RigSession &Session, FuzzLink &Link, const RigModel &Model, State Target, int Memory)
{
    const std::uint8_t a = Model.id;
    if (Target == State::Off)
        return;
    Session.linkOpened();
    if (Target == State::Connect)
        return;
    Session.step();  // the ID query
    Check(Session.readState() == State::AwaitId, "the first step asks for the IDs");
    if (Target == State::AwaitId)
        return;
    Link.deliver(Frame(a, {civ::command::ReadId, civ::subcommand::Id, a}));
    Check(Session.readState() == State::ReadMemory, "the rig's ID starts the memory read");
    const int memories = Target == State::ReadMemory ? Memory - 1 : Model.memoryCount;
    for (int n = 1; n <= memories; ++n)
        Link.deliver(Frame(a, {civ::command::Settings, civ::subcommand::KeyerMemory, std::uint8_t(n)}, "CQ TEST"));
    if (memories < Model.memoryCount) {
        Check(Session.readState() == State::ReadMemory, "memories read in turn");
        return;
    }
    if (!Model.hasKeySpeed) {
        Check(Session.storesAllowed(), "a rig without the key speed is read after its memories");
        return;
    }
    Check(Session.readState() == State::ReadKeySpeed, "the key speed follows the memories");
    if (Target == State::ReadMemory || Target == State::ReadKeySpeed)
        return;
    Link.deliver(Frame(a, {civ::command::Level, civ::subcommand::KeySpeed, 0x01, 0x20}));
    if (!Model.hasSerialNumberSettings) {
        Check(Session.storesAllowed(), "a rig without the serial-number settings is read after the key speed");
        return;
    }
    const SettingItem items[] = {Model.numberStyleItem, Model.triggerItem, Model.serialNumberItem};
    const State next[] = {State::ReadNumberStyle, State::ReadTrigger, State::ReadSerialNumber, State::Idle};
    for (int i = 0; i < 3 && Session.readState() != Target; ++i) {
        Check(Session.readState() == next[i], "the serial-number settings read in turn");
        Link.deliver(Frame(a, {civ::command::Settings, civ::subcommand::SettingItem}, items[i].toBytes() + '\x01'));
    }
    Check(Session.readState() == Target, "the read reaches its step");
    if (Target == State::Idle)
        Check(Session.storesAllowed(), "a whole read allows stores");
}

// The list of IDs heard: entries of two upper-case hex digits and a blank,
// no ID twice.
void CheckIdList(const RigSession &Session)
{
    const QString list = Session.idList();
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

void CheckAfterPiece(const RigSession &Session)
{
    const CivReceiver &rx = Session.receiver();
    Check(rx.frameLength() <= civ::MaxDataBytes, "the receiver holds at most MaxDataBytes");
    Check(rx.hasFrameInProgress() == (rx.state() >= CivReceiver::State::ToAddress),
          "a frame is in progress exactly from the addresses on");
    Check((rx.frameLength() >= 0) == rx.hasFrameInProgress(), "a frame length exactly while a frame is in progress");
    Check(Session.readState() <= State::Idle, "read cycle at a known step");
    CheckIdList(Session);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::Application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size < 2)
        return 0;
    const std::uint8_t h0 = Data[0];
    const std::uint8_t h1 = Data[1];
    const RigModel *model = civ::findRigModel(QLatin1String(Models[h0 & 3]));
    Check(model != nullptr, "the model is in the table");
    const State target = State(((h0 >> 2) & 0x0F) % (int(State::Idle) + 1));
    const bool ticks = h0 & 0x40;
    const int memory = (h0 & 0x80) ? 1 + (h1 & 3) : 1;
    const bool storing = (h1 & 0x1C) == 0x1C;
    const int pieceBits = h1 >> 5;

    // A fresh session for each input: nothing carries over from the last.
    FuzzLink link;
    link.rigAddress = model->id;
    RigSession session(&link);
    session.ticker().stop();
    session.setModel(QLatin1String(model->name));
    session.setAddressText(civ::modelIdText(model->id));
    link.session = &session;
    QObject::connect(&session, &RigSession::memoryRead, [&session](int Number, const QString &Text) {
        Check(Number >= 1 && Number <= session.memoryCount(), "a memory read is one of the model's memories");
        Check(Text.size() <= session.memoryLength(), "a memory read is cut to the model's length");
    });

    DriveTo(session, link, *model, storing ? State::Idle : target, memory);
    if (storing) {
        const bool started = (h0 & 0x80)
                                 ? session.storeMemory(memory, QStringLiteral("cq test"))
                                 : session.storeAll({QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"),
                                                     QStringLiteral("M4")},
                                                    RigSession::Settings{});
        Check(started && session.isStoring(), "a store starts after a whole read");
    }

    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(Data + 2), qsizetype(Size - 2));
    const qsizetype piece = pieceBits == 0 ? std::max<qsizetype>(input.size(), 1) : qsizetype(1) << (pieceBits - 1);
    for (qsizetype at = 0; at < input.size(); at += piece) {
        link.deliver(input.mid(at, piece));
        // An answered write sends the next one from the event loop.
        QCoreApplication::sendPostedEvents(&session, QEvent::MetaCall);
        if (ticks)
            session.step();
        CheckAfterPiece(session);
    }
    return 0;
}
