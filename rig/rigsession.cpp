// The read cycle and the reply dispatch of RigSession. The stores are in
// rigsession_store.cpp.
#include "rigsession.h"

#include "civcommands.h"
#include "riglink.h"
#include "bcd.h"
#include "civtext.h"

namespace {
// Steps without an answer before the read gives up: the ID query counts
// all devices' answers in, the other requests only the rig's.
constexpr int IdRetries = 3;
constexpr int ReadRetries = 4;

// Which serial-number setting a settings reply names (0 style, 1 trigger,
// 2 number) and the size of its item code, by the chosen model's codes
// first, then by any model's; {-1, 0} for none. data starts after 1A 05.
std::pair<int, int> settingOfReply(const QByteArray &data, const SettingItem *chosen)
{
    auto match = [&data](const SettingItem *items) -> std::pair<int, int> {
        for (int i = 0; i < 3; ++i)
            if (!items[i].isEmpty() && data.startsWith(items[i].toBytes()))
                return {i, items[i].size};
        return {-1, 0};
    };
    if (const auto found = match(chosen); found.first >= 0)
        return found;
    for (const RigModel &m : civ::rigModels()) {
        if (!m.hasSerialNumberSettings)
            continue;
        const SettingItem items[] = {m.numberStyleItem, m.triggerItem, m.serialNumberItem};
        if (const auto found = match(items); found.first >= 0)
            return found;
    }
    return {-1, 0};
}

QByteArray bytes(std::initializer_list<std::uint8_t> values)
{
    QByteArray b;
    for (std::uint8_t v : values)
        b.append(static_cast<char>(v));
    return b;
}
}  // namespace

RigSession::RigSession(RigLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    m_ticker.setInterval(TickMs);
    connect(&m_ticker, &QTimer::timeout, this, &RigSession::step);
    m_ticker.start();
    m_storeDeadline.setSingleShot(true);
    // The bound is a promise to the rig: a coarse timer may end it up to 5 % early.
    m_storeDeadline.setTimerType(Qt::PreciseTimer);
    connect(&m_storeDeadline, &QTimer::timeout, this, [this] { endWrite(WriteResult::NoAnswer); });
    connect(m_link, &RigLink::bytesReceived, this, &RigSession::receive);
    connect(m_link, &RigLink::lost, this, &RigSession::onLinkLost);
    setModel(QStringLiteral("IC-756Pro"));
}

RigSession::~RigSession() = default;

void RigSession::setModel(const QString &name)
{
    m_modelName = name;
    const RigModel *model = civ::findRigModel(name);
    m_model = model;
    if (!model) {
        // No known memory length: a memory write would be a read request.
        m_memoryLength = 0;
        return;
    }
    m_modelId = civ::modelIdText(model->id);
    m_memoryLength = model->memoryLength;
    m_memoryCount = model->memoryCount;
    m_hasKeySpeed = model->hasKeySpeed;
    m_hasSerialSettings = model->hasSerialNumberSettings;
    m_items[0] = model->numberStyleItem;
    m_items[1] = model->triggerItem;
    m_items[2] = model->serialNumberItem;
}

void RigSession::linkOpened()
{
    m_linkExpected = true;
    m_state = ReadState::Connect;
}

void RigSession::linkClosed()
{
    m_linkExpected = false;
    m_state = ReadState::Off;
    m_readComplete = false;
    if (m_waiting)
        endWrite(WriteResult::PortClosed);
}

void RigSession::requestRead()
{
    m_state = ReadState::Connect;
}

void RigSession::onLinkLost()
{
    // A store waiting for its answer learns at once; the read learns at its
    // next step, which reports the loss.
    if (m_waiting)
        endWrite(WriteResult::PortClosed);
}

void RigSession::step()
{
    // While a store waits for its answer nothing else is sent, so that no
    // request draws an answer the store could take for its own.
    if (m_storing)
        return;
    if (m_linkExpected && !m_link->isOpen()) {
        m_linkExpected = false;
        m_state = ReadState::Off;
        m_dataRead = false;
        m_readComplete = false;
        emit linkLost();
        emit progress(QStringLiteral("Port closed"));
        return;
    }
    if (!checkAddress())
        return;

    switch (m_state) {
    case ReadState::Connect:
        emit readStarted();
        m_readComplete = false;
        m_idList.clear();
        emit progress(QStringLiteral("Connecting..."));
        m_link->send(civ::encodeFrame(civ::BroadcastAddress, bytes({civ::command::ReadId, civ::subcommand::Id})));
        m_retriesLeft = IdRetries;
        m_state = ReadState::AwaitId;
        m_dataRead = false;
        break;

    case ReadState::AwaitId:
        if (m_idList.contains(m_modelId)) {
            emit progress(QStringLiteral("Reading M1 ..."));
            m_receivedMemoryNumber = 0;
            m_receivedMemoryText.clear();
            m_memoryNumber = 1;
            m_link->send(civ::encodeFrame(std::uint8_t(civ::addressFromText(m_addressText)),
                                          bytes({civ::command::Settings, civ::subcommand::KeyerMemory, 1})));
            m_retriesLeft = ReadRetries;
            m_state = ReadState::ReadMemory;
        } else if (--m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::ReadMemory:
        if (m_receivedMemoryNumber == 0)
            --m_retriesLeft;
        else if (m_receivedMemoryNumber >= 1 && m_receivedMemoryNumber <= m_memoryCount)
            emit memoryRead(m_receivedMemoryNumber, m_memoryLength > 0 ? m_receivedMemoryText.left(m_memoryLength)
                                                                       : m_receivedMemoryText);
        if (m_receivedMemoryNumber > 0) {
            emit dataArrived();
            m_dataRead = true;
            ++m_memoryNumber;
            if (m_memoryNumber > m_memoryCount) {
                if (m_hasKeySpeed) {
                    m_keySpeed = -1;
                    request(bytes({civ::command::Level, civ::subcommand::KeySpeed}),
                            QStringLiteral("Reading Key Speed..."), ReadState::ReadKeySpeed);
                } else {
                    finishReady();
                }
            } else {
                m_receivedMemoryNumber = 0;
                m_receivedMemoryText.clear();
                request(bytes({civ::command::Settings, civ::subcommand::KeyerMemory, std::uint8_t(m_memoryNumber)}),
                        QStringLiteral("Reading M%1 ...").arg(m_memoryNumber), ReadState::ReadMemory);
            }
        } else if (m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::ReadKeySpeed:
        if (m_keySpeed >= 0) {
            emit keySpeedRead(m_keySpeed);
            if (m_hasSerialSettings) {
                m_numberStyle = -1;
                request(itemBody(m_items[0]), QStringLiteral("Reading Short number style..."),
                        ReadState::ReadNumberStyle);
            } else {
                finishReady();
            }
        } else if (--m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::ReadNumberStyle:
        if (m_numberStyle >= 0) {
            emit numberStyleRead(m_numberStyle);
            m_trigger = -1;
            request(itemBody(m_items[1]), QStringLiteral("Reading Short number style..."), ReadState::ReadTrigger);
        } else if (--m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::ReadTrigger:
        if (m_trigger >= 0) {
            emit triggerRead(m_trigger);
            m_serialNumber = -1;
            request(itemBody(m_items[2]), QStringLiteral("Reading current serial number..."),
                    ReadState::ReadSerialNumber);
        } else if (--m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::ReadSerialNumber:
        if (m_serialNumber >= 0) {
            emit serialNumberRead(m_serialNumber);
            finishReady();
        } else if (--m_retriesLeft < 0) {
            giveUp();
        }
        break;

    case ReadState::Off:
    case ReadState::Idle:
        break;
    }
}

// A read that would send to an address the text does not name stops here,
// before anything is sent; it stays stopped until a new text (or a new
// port or model) asks again.
bool RigSession::checkAddress()
{
    if (m_state == ReadState::Off || m_state == ReadState::Idle)
        return true;
    if (civ::addressFromText(m_addressText) >= 0) {
        m_badAddressReported = false;
        return true;
    }
    m_state = ReadState::Idle;
    m_readComplete = false;
    m_dataRead = false;
    const bool first = !m_badAddressReported;
    m_badAddressReported = true;
    emit progress(QStringLiteral("Invalid CI-V address"));
    emit invalidAddress(m_addressText, first);
    return false;
}

// Sends one read request to the rig and waits for its answer in state next.
void RigSession::request(const QByteArray &body, const QString &status, ReadState next)
{
    m_link->send(civ::encodeFrame(std::uint8_t(civ::addressFromText(m_addressText)), body));
    emit progress(status);
    m_retriesLeft = ReadRetries;
    m_state = next;
}

void RigSession::finishReady()
{
    emit progress(QStringLiteral("Ready"));
    m_state = ReadState::Idle;
    m_readComplete = true;
    emit ready();
}

void RigSession::giveUp()
{
    emit progress(QStringLiteral("Rig not responding"));
    // Steps that run while the report is shown find nothing to do.
    m_state = ReadState::Idle;
    m_readComplete = false;
    m_dataRead = false;
    emit notResponding();
}

QByteArray RigSession::itemBody(const SettingItem &item) const
{
    return bytes({civ::command::Settings, civ::subcommand::SettingItem}) + item.toBytes();
}

void RigSession::receive(const QByteArray &data)
{
    for (char c : data)
        if (std::optional<civ::Message> message = m_receiver.feed(std::uint8_t(c)))
            dispatch(*message);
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
    return message.from == civ::addressFromText(m_addressText);
}

void RigSession::dispatch(const civ::Message &m)
{
    if (!isReplyForUs(m))
        return;
    switch (m.command) {
    case civ::command::Level:
        m_keySpeed = civ::bcdToInt(m.at(1), m.at(2));
        step();
        break;
    case civ::command::ReadId: {
        // Each ID once: a device that keeps answering cannot grow the list.
        const QString entry = civ::modelIdText(m.at(1)) + QLatin1Char(' ');
        if (!m_idList.contains(entry))
            m_idList += entry;
        step();
        break;
    }
    case civ::command::Settings:
        if (m.at(0) == civ::subcommand::KeyerMemory) {
            onMemoryReply(m);
        } else if (m.at(0) == civ::subcommand::SettingItem) {
            // Any model's item codes are taken, whatever model is chosen.
            const auto [setting, size] = settingOfReply(m.data.mid(1), m_items);
            const int value = 1 + size;  // where the value starts in the data
            switch (setting) {
            case 0:
                m_numberStyle = m.at(value);
                step();
                break;
            case 1:
                m_trigger = m.at(value);
                step();
                break;
            case 2:
                // Two BCD bytes, or one (a number below 100).
                m_serialNumber = m.data.size() == value + 2 ? civ::bcdToInt(m.at(value), m.at(value + 1))
                                                            : civ::bcdToInt(0, m.at(value));
                step();
                break;
            default:
                break;
            }
        }
        break;
    case civ::command::Ng:
        if (m_waiting)
            endWrite(WriteResult::Ng);
        break;
    case civ::command::Ok:
        if (m_waiting)
            endWrite(WriteResult::Ok);
        break;
    default:
        break;
    }
}

void RigSession::onMemoryReply(const civ::Message &m)
{
    QString text;
    for (int i = 2; i < m.data.size(); ++i)
        text += QChar(std::uint8_t(m.data.at(i)));
    m_receivedMemoryText = trimmedBlanks(text);
    m_receivedMemoryNumber = m.at(1);
    step();
}
