// The read of RigSession: the plan, the step that walks it and the reply
// dispatch. The stores are in rigsession_store.cpp.
#include "rigsession.h"

#include "civcommands.h"
#include "keyertext.h"
#include "requests.h"
#include "riglink.h"

RigSession::RigSession(RigLink *link, QObject *parent)
    : QObject(parent), m_link(link), m_model(&civ::defaultRigModel())
{
    m_ticker.setInterval(TickMs);
    connect(&m_ticker, &QTimer::timeout, this, &RigSession::step);
    m_ticker.start();
    m_storeDeadline.setSingleShot(true);
    // The bound is a promise to the rig: a coarse timer may end it up to 5 % early.
    m_storeDeadline.setTimerType(Qt::PreciseTimer);
    connect(&m_storeDeadline, &QTimer::timeout, this, [this] { endWrite(store::WriteResult::NoAnswer); });
    connect(m_link, &RigLink::bytesReceived, this, &RigSession::receive);
    connect(m_link, &RigLink::lost, this, &RigSession::onLinkLost);
    m_address = m_model->id;
    buildPlan();
}

RigSession::~RigSession() = default;

void RigSession::setModel(const RigModel &model)
{
    // A store for another rig goes no further: its item codes mean other
    // settings on this one.
    if (&model != m_model)
        stopStore(store::StopReason::RigChanged);
    m_model = &model;
    buildPlan();
    // A read under way walks the old plan no further.
    if (m_state == ReadState::Reading)
        m_state = ReadState::Connect;
}

// The ID query, the memories, then each setting row: one request each.
void RigSession::buildPlan()
{
    using What = ReadRequest::What;
    m_plan.clear();
    m_plan.push_back({What::Id, 0, nullptr, civ::idQueryBody(),
                      QStringLiteral("Connecting...")});
    for (int n = 1; n <= m_model->memoryCount; ++n)
        m_plan.push_back({What::Memory, n, nullptr, civ::memoryReadBody(n), QStringLiteral("Reading M%1 ...").arg(n)});
    // A switch per memory is one request per memory.
    for (const civ::KeyerSetting &setting : m_model->settings)
        for (int part = 1; part <= setting.parts(); ++part)
            m_plan.push_back({What::Setting, 0, &setting, setting.readBody(part),
                              setting.isSwitchPerMemory()
                                  ? QStringLiteral("Reading the count-up switch of M%1 ...").arg(part)
                                  : QString::fromLatin1(civ::settingKindInfo(setting.kind).readStatus),
                              part});
}

const RigSession::ReadRequest *RigSession::pendingRequest() const
{
    return m_state == ReadState::Reading && m_pending < m_plan.size() ? &m_plan[m_pending] : nullptr;
}

void RigSession::linkOpened()
{
    m_linkExpected = true;
    // Whether the line echoes is learnt anew on each line.
    m_lineEchoes = false;
    m_lineBytes.clear();
    requestRead();
}

void RigSession::linkClosed(store::StopReason reason)
{
    // The values shown stop matching the rig the moment its port goes:
    // editing locks now, not at the next step.
    const bool wasReady = storesAllowed();
    m_linkExpected = false;
    stopRead(ReadState::Off);
    stopStore(reason);
    if (wasReady)
        emit readStarted();
}

void RigSession::requestRead()
{
    // From now on the values shown no longer match the rig: editing locks
    // at once, not only when the next step sends the first request.
    const bool wasReady = storesAllowed();
    const bool wasOff = m_state == ReadState::Off;
    m_state = ReadState::Connect;
    m_readComplete = false;
    if (wasReady)
        emit readStarted();
    // Where the read stands is said now, not at the next step: "Ready" (or
    // "Port closed") no longer holds.
    if ((wasReady || wasOff) && m_linkExpected && !m_storing)
        reportProgressOnce(m_plan.front().status);
}

void RigSession::reportProgress(const QString &text)
{
    m_lastProgress = text;
    emit progress(text);
}

// Where the read stands, unless that was the last thing said: said early
// (a new port, a store's end), it is not said again when the read gets there.
void RigSession::reportProgressOnce(const QString &text)
{
    if (text != m_lastProgress)
        reportProgress(text);
}

void RigSession::onLinkLost()
{
    // A store learns at once and ends; the read learns at its next step,
    // which reports the loss.
    stopStore(store::StopReason::PortClosed);
}

void RigSession::step()
{
    // While a store waits for its answer nothing else is sent, so that no
    // request draws an answer the store could take for its own.
    if (m_storing)
        return;
    if (m_linkExpected && !m_link->isOpen()) {
        m_linkExpected = false;
        stopRead(ReadState::Off);
        emit linkLost();
        reportProgress(QStringLiteral("Port closed"));
        return;
    }
    if (!checkAddress())
        return;

    switch (m_state) {
    case ReadState::Connect:
        startRead();
        break;
    case ReadState::Reading:
        if (m_answered) {
            ++m_pending;
            if (m_pending == m_plan.size())
                finishReady();
            else
                sendPending();
        } else if (--m_retriesLeft < 0) {
            giveUp();
        } else if (m_sentSinceTick) {
            // Sent since the last tick: its answer may well be on its way.
            m_sentSinceTick = false;
        } else {
            // A whole tick without the answer: the request or its answer
            // was lost (frames collide on a shared line), so ask again.
            // Reads only; a write is never repeated.
            m_oddAskedAgain = !m_oddReply.isEmpty();
            m_link->send(civ::encodeFrame(m_pending == 0 ? civ::BroadcastAddress : *m_address, m_plan[m_pending].body));
        }
        break;
    case ReadState::Off:
    case ReadState::Idle:
        break;
    }
}

// A read that would send to an address the operator's text does not name
// stops here, before anything is sent; it stays stopped until a new address
// (or a new port or model) asks again.
bool RigSession::checkAddress()
{
    if (m_state == ReadState::Off || m_state == ReadState::Idle)
        return true;
    if (m_address) {
        m_badAddressReported = false;
        return true;
    }
    stopRead(ReadState::Idle);
    const bool first = !m_badAddressReported;
    m_badAddressReported = true;
    reportProgress(QStringLiteral("Invalid CI-V address"));
    emit invalidAddress(first);
    return false;
}

void RigSession::startRead()
{
    emit readStarted();
    m_readComplete = false;
    m_dataRead = false;
    m_idList.clear();
    m_read = KeyerContents();
    m_read.model = m_model->nameText();
    m_state = ReadState::Reading;
    m_pending = 0;
    sendPending();
}

// Sends the pending request of the plan, with a fresh retry budget.
void RigSession::sendPending()
{
    const ReadRequest &request = m_plan[m_pending];
    m_answered = false;
    m_oddReply.clear();
    m_oddAskedAgain = false;
    m_sentSinceTick = true;
    m_retriesLeft = m_pending == 0 ? IdRetries : ReadRetries;
    if (m_pending == 0)
        reportProgressOnce(request.status);
    else
        reportProgress(request.status);
    // Everything is set before the send: a send that finds the line gone
    // may stop the read from inside (its report runs the tick), and nothing
    // after it may start the read again.
    m_link->send(civ::encodeFrame(m_pending == 0 ? civ::BroadcastAddress : *m_address, request.body));
}

void RigSession::stopRead(ReadState state)
{
    m_state = state;
    m_readComplete = false;
    m_dataRead = false;
}

void RigSession::finishReady()
{
    reportProgress(QStringLiteral("Ready"));
    m_state = ReadState::Idle;
    m_readComplete = true;
    emit ready();
}

void RigSession::giveUp()
{
    reportProgress(QStringLiteral("Rig not responding"));
    // Steps that run while the report is shown find nothing to do.
    stopRead(ReadState::Idle);
    emit notResponding();
}

void RigSession::receive(const QByteArray &data)
{
    for (char c : data) {
        noteOwnFrame(c);
        if (std::optional<civ::Message> message = m_receiver.feed(std::uint8_t(c)))
            dispatch(*message);
    }
}

// The receiver drops the frames that come from the controller's address:
// on a line that echoes, they are this side's own, come back. They are
// looked for here, beside it, to learn that the line echoes and when the
// waiting write's echo is back.
void RigSession::noteOwnFrame(char c)
{
    m_lineBytes.append(c);
    if (std::uint8_t(c) != civ::EndOfMessage) {
        // No frame is longer; what piles up without an end is noise.
        if (m_lineBytes.size() > 2 * civ::MaxDataBytes)
            m_lineBytes.remove(0, m_lineBytes.size() - civ::MaxDataBytes);
        return;
    }
    const qsizetype start = m_lineBytes.lastIndexOf(QByteArray(2, char(civ::Preamble)));
    const QByteArray frame = start < 0 ? QByteArray() : m_lineBytes.mid(start);
    m_lineBytes.clear();
    if (frame.size() < 6 || std::uint8_t(frame.at(3)) != civ::ControllerAddress)
        return;
    m_lineEchoes = true;
    if (m_waiting && frame == civ::encodeFrame(m_storeAddress, m_current.body))
        m_echoSeen = true;
}

// On a shared line the receiver sees every device's frames. Only what is
// addressed to us counts, and of that only what the rig at our address
// says; ID replies count from any device, since the ID query asks them all.
bool RigSession::isReplyForUs(const civ::Message &message) const
{
    if (message.to != civ::ControllerAddress)
        return false;
    if (message.command == civ::command::ReadId)
        return true;
    // A store's answer (and a read-back's) comes from the rig the store
    // was sent to.
    if (m_storing && (message.command == civ::command::Ok || message.command == civ::command::Ng || m_verifying))
        return message.from == m_storeAddress;
    return m_address && message.from == *m_address;
}

// True when the pending request got this same reply before. An odd reply
// (a value out of range, bytes outside printable ASCII) is first kept and
// asked for again; damage on the line does not repeat itself byte for byte.
bool RigSession::isRepeatedReply(const QByteArray &frameBody)
{
    // Only an answer to the request sent again counts: a frame the line
    // doubled is no second word of the rig's.
    if (m_oddReply == frameBody && m_oddAskedAgain)
        return true;
    if (m_oddReply != frameBody)
        m_oddAskedAgain = false;
    m_oddReply = frameBody;
    return false;
}

// The pending request got its answer: the read moves on.
void RigSession::answered()
{
    m_answered = true;
    step();
}

// An OK or NG answers the write that waits, and on a line that echoes only
// once that write's echo is back: the rig answers a frame after it has
// heard all of it. Any other (late for a write given up on, a second one,
// one before the echo) answers no write of ours and is dropped.
void RigSession::takeAnswer(const civ::Message &m)
{
    const bool ok = m.command == civ::command::Ok;
    // An NG to the read-back says the rig cannot read the item: nothing
    // confirms the write. Any OK meanwhile answers nothing of ours.
    if (m_verifying && !ok) {
        endWrite(store::WriteResult::NotReadBack);
        return;
    }
    if (!m_waiting || m_verifying || (m_lineEchoes && !m_echoSeen)) {
        m_link->remark(QStringLiteral("the %1 above answers no write waiting for it: ignored")
                           .arg(ok ? QStringLiteral("OK") : QStringLiteral("NG")));
        emit staleAnswer(ok);
        return;
    }
    endWrite(ok ? store::WriteResult::Ok : store::WriteResult::Ng);
}

void RigSession::dispatch(const civ::Message &m)
{
    if (!isReplyForUs(m))
        return;
    if (m.command == civ::command::Ok || m.command == civ::command::Ng) {
        takeAnswer(m);
        return;
    }
    if (takeReadBack(m))
        return;
    if (m.command == civ::command::ReadId) {
        // Each ID once: a device that keeps answering cannot grow the list.
        const QString entry = civ::modelIdText(m.at(1)) + QLatin1Char(' ');
        if (!m_idList.contains(entry))
            m_idList += entry;
    }
    // Only the answer to the pending request moves the read on; other
    // devices' IDs and replies to earlier requests do not use up its retries.
    const ReadRequest *pending = pendingRequest();
    if (!pending || m_answered)
        return;
    const QByteArray frameBody = QByteArray(1, char(m.command)) + m.data;
    switch (pending->what) {
    case ReadRequest::What::Id:
        if (m.command == civ::command::ReadId && m.at(1) == m_model->id)
            answered();
        break;
    case ReadRequest::What::Memory:
        if (frameBody.startsWith(pending->body)) {
            // Cut to what the model holds before the padding (blanks or 00)
            // goes, so that a cut never leaves padding at the end.
            const QString text = civ::withoutEndPadding(
                QString::fromLatin1(frameBody.mid(pending->body.size())).left(m_model->memoryLength));
            // A keyer memory holds printable ASCII. Anything else is taken
            // as damage on the line and asked for again, unless the rig
            // says the same again: then it is what the rig holds.
            if (!civ::unsendableCharacters(text, nullptr).isEmpty() && !isRepeatedReply(frameBody))
                break;
            m_read.memories.insert(pending->memory, text);
            m_dataRead = true;
            emit memoryRead(pending->memory, text);
            emit dataArrived();
            answered();
        }
        break;
    case ReadRequest::What::Setting:
        if (frameBody.startsWith(pending->body)) {
            const civ::KeyerSetting &row = *pending->setting;
            const std::optional<int> value = row.decode(frameBody.mid(pending->body.size()));
            if (!value)
                break;
            // A value outside the setting's range is damage on the line too,
            // unless the rig repeats it when asked again.
            if (!row.holdsPart(*value) && !isRepeatedReply(frameBody))
                break;
            // The parts of a switch per memory gather into one value, which
            // is reported when the last part is in.
            m_partsRead = row.withPart(pending->part == 1 ? 0 : m_partsRead, pending->part, *value);
            if (pending->part == row.parts()) {
                m_read.settings.insert(row.kind, m_partsRead);
                emit settingRead(row.kind, m_partsRead);
            }
            answered();
        }
        break;
    }
}
