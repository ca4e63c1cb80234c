#include "civreceiver.h"

#include "civcommands.h"

#include <utility>

namespace {
bool isKnownCommand(std::uint8_t b)
{
    return b <= civ::command::LastNumbered || b == civ::command::Ng || b == civ::command::Ok;
}
}  // namespace

std::optional<civ::Message> CivReceiver::feed(std::uint8_t byte)
{
    // FE is never data: a preamble starts a new frame wherever it comes,
    // and whatever was collected of a frame cut short is dropped. A longer
    // run of FE is still one preamble.
    if (byte == civ::Preamble) {
        if (m_state == State::Preamble || m_state == State::ToAddress) {
            m_frame = civ::Message();
            m_state = State::ToAddress;
        } else {
            m_frame = civ::Message();
            m_state = State::Preamble;
        }
        return std::nullopt;
    }
    switch (m_state) {
    case State::Idle:
        break;
    case State::Preamble:
        // A single FE followed by anything else is noise, and so is that byte.
        discard();
        break;
    case State::ToAddress:
        if (byte < civ::FirstReservedAddress) {
            m_frame.to = byte;
            m_state = State::FromAddress;
        } else {
            discard();
        }
        break;
    case State::FromAddress:
        // Our own address as the source is the echo of what we sent.
        if (byte < civ::FirstReservedAddress && byte != civ::ControllerAddress) {
            m_frame.from = byte;
            m_state = State::Command;
        } else {
            discard();
        }
        break;
    case State::Command:
        if (isKnownCommand(byte)) {
            m_frame.command = byte;
            m_state = State::Data;
        } else {
            discard();
        }
        break;
    case State::Data:
        if (byte == civ::EndOfMessage) {
            m_state = State::Idle;
            return std::exchange(m_frame, civ::Message());
        }
        if (m_frame.data.size() < civ::MaxDataBytes) {
            m_frame.data.append(static_cast<char>(byte));
        } else {
            discard();  // longer than any reply: dropped as a whole
        }
        break;
    }
    return std::nullopt;
}

CivReceiver::State CivReceiver::state() const
{
    return m_state;
}

bool CivReceiver::hasFrameInProgress() const
{
    // A frame starts with the second FE and ends on FD or a discard, both
    // of which return to Idle.
    return m_state != State::Idle && m_state != State::Preamble;
}

int CivReceiver::frameLength() const
{
    return hasFrameInProgress() ? static_cast<int>(m_frame.data.size()) : -1;
}

void CivReceiver::reset()
{
    discard();
}

void CivReceiver::discard()
{
    m_frame = civ::Message();
    m_state = State::Idle;
}
