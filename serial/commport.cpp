// CommPort: picks the line at Open and hands every call to it; and the
// names of network devices.
#include "commport.h"

#include <cstdlib>

namespace comm {

namespace {

constexpr char kScheme[] = "tcp://";
constexpr std::size_t kSchemeLength = sizeof kScheme - 1;

}  // namespace

bool IsNetworkDevice(const std::string &path)
{
    return path.compare(0, kSchemeLength, kScheme) == 0;
}

// An IPv6 address is written in brackets: tcp://[::1]:4000.
bool SplitNetworkAddress(const std::string &path, std::string &host, std::string &port)
{
    if (path.compare(0, kSchemeLength, kScheme) != 0)
        return false;
    const std::string rest = path.substr(kSchemeLength);
    std::size_t colon;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.rfind(':');
        if (colon == std::string::npos)
            return false;
        host = rest.substr(0, colon);
        if (host.find(':') != std::string::npos)
            return false;  // an IPv6 address without brackets
    }
    port = rest.substr(colon + 1);
    if (host.empty() || host.find_first_of("/ \t") != std::string::npos || port.empty() ||
        port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long number = std::strtol(port.c_str(), nullptr, 10);
    return number >= 1 && number <= 65535;
}

CommPort::CommPort() : serial_(MakeSerialLine()), network_(MakeNetworkLine()), line_(serial_.get()) {}

CommPort::~CommPort() = default;

bool CommPort::Open(const std::string &path)
{
    // An open line refuses a second Open itself.
    if (Line().IsOpen())
        return Line().Open(path);
    line_ = IsNetworkDevice(path) ? network_.get() : serial_.get();
    return Line().Open(path);
}

bool CommPort::IsNetwork() const
{
    return &Line() == network_.get() && network_->IsOpen();
}

SerialFault CommPort::LastFault(Stage stage) const
{
    return Line().LastFault(stage);
}

void CommPort::SetConnectTimeout(int ms)
{
    network_->SetConnectTimeout(ms);
}

void CommPort::PrepareOpen()
{
    network_->PrepareOpen();
}

void CommPort::CancelOpen()
{
    network_->CancelOpen();
}

bool CommPort::IsOpen() const { return Line().IsOpen(); }
bool CommPort::Close() { return Line().Close(); }
bool CommPort::SetupComm(std::uint32_t rxSize, std::uint32_t txSize) { return Line().SetupComm(rxSize, txSize); }
bool CommPort::SetCommState(const DCB &dcb) { return Line().SetCommState(dcb); }
bool CommPort::SetCommTimeouts(const COMMTIMEOUTS &timeouts) { return Line().SetCommTimeouts(timeouts); }
bool CommPort::SetCommMask(std::uint32_t mask) { return Line().SetCommMask(mask); }
bool CommPort::WaitCommEvent(std::uint32_t &events) { return Line().WaitCommEvent(events); }
bool CommPort::PurgeComm(std::uint32_t flags) { return Line().PurgeComm(flags); }
bool CommPort::EscapeCommFunction(std::uint32_t func) { return Line().EscapeCommFunction(func); }
bool CommPort::GetCommModemStatus(std::uint32_t &status) { return Line().GetCommModemStatus(status); }
bool CommPort::ClearCommError(std::uint32_t &errors, COMSTAT &stat) { return Line().ClearCommError(errors, stat); }

bool CommPort::ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read)
{
    return Line().ReadFile(buffer, size, read);
}

bool CommPort::WriteFile(const void *data, std::uint32_t size, std::uint32_t &written, std::uint32_t waitMs)
{
    return Line().WriteFile(data, size, written, waitMs);
}

void CommPort::InjectTxBacklog(std::uint32_t bytes)
{
    Line().InjectTxBacklog(bytes);
}

}  // namespace comm
