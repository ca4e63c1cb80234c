// What the system's error codes mean on Windows: their texts, the code
// that stands for each kind of failure, and what a failed call of the
// serial line means at each stage.
#include "winline.h"

namespace comm {

namespace {

std::string Narrow(const wchar_t *text, std::size_t length)
{
    if (length == 0)
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string narrow(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

}  // namespace

int LastError()
{
    return int(::GetLastError());
}

std::string ErrorText(int code)
{
    // The network line's own failures, in the words the POSIX build uses.
    if (code == kErrorLookupTimedOut)
        return "The host name could not be looked up in time (no answer from the name server)";
    wchar_t *buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, DWORD(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer)
        text = Narrow(buffer, n);
    if (buffer)
        ::LocalFree(buffer);
    // The reports add ": ... ." themselves.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "Windows error " + std::to_string(code);
    return text;
}

SerialFault FaultOf(SerialError error)
{
    switch (error) {
    case SerialError::None:
        return {error, 0};
    case SerialError::Pending:
        return {error, ERROR_IO_PENDING};
    case SerialError::BadDeviceName:
    case SerialError::SettingsRefused:
        return {error, ERROR_INVALID_PARAMETER};
    case SerialError::NoDevice:
        return {error, ERROR_FILE_NOT_FOUND};
    case SerialError::AccessDenied:
        return {error, ERROR_ACCESS_DENIED};
    case SerialError::Busy:
        return {error, ERROR_SHARING_VIOLATION};
    case SerialError::NotSerialPort:
        return {error, ERROR_INVALID_FUNCTION};
    case SerialError::FlowUnsupported:
        return {error, ERROR_NOT_SUPPORTED};
    case SerialError::ConnectionRefused:
        return {error, 10061};  // WSAECONNREFUSED
    case SerialError::HostNotFound:
        return {error, kErrorHostNotFound};
    case SerialError::LookupTimedOut:
        return {error, kErrorLookupTimedOut};
    case SerialError::Unreachable:
        return {error, 10065};  // WSAEHOSTUNREACH
    case SerialError::LineLost:
        return {error, ERROR_DEVICE_REMOVED};
    case SerialError::NotActive:
    case SerialError::StringTooLong:
    case SerialError::BadBaudRate:
    case SerialError::System:
        break;
    }
    return {error, 0};
}

namespace detail {

SerialFault WinLine::LastFault(Stage stage) const
{
    const DWORD code = ::GetLastError();
    if (code == ERROR_IO_PENDING)
        return {SerialError::Pending, int(code)};
    SerialError meaning = SerialError::System;
    switch (stage) {
    case Stage::Open:
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            meaning = SerialError::NoDevice;
            break;
        // Windows says "access denied" for a port another program holds.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            meaning = SerialError::Busy;
            break;
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_HANDLE:
            meaning = SerialError::NotSerialPort;
            break;
        default:
            break;
        }
        break;
    case Stage::Settings:
        if (code == ERROR_INVALID_PARAMETER)
            meaning = SerialError::SettingsRefused;
        else if (code == ERROR_NOT_SUPPORTED)
            meaning = SerialError::FlowUnsupported;
        break;
    case Stage::Transfer:
        // What a port answers once its device is gone (a USB adapter
        // pulled out, the far end of a mapped pseudo-terminal closed).
        switch (code) {
        case ERROR_BAD_COMMAND:
        case ERROR_NOT_READY:
        case ERROR_ACCESS_DENIED:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_REMOVED:
        case ERROR_OPERATION_ABORTED:
            meaning = SerialError::LineLost;
            break;
        default:
            break;
        }
        break;
    case Stage::Other:
        break;
    }
    return {meaning, int(code)};
}

}  // namespace detail

}  // namespace comm
