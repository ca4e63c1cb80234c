#include "frame.h"

#include <cctype>

namespace rigsim {

Bytes encodeFrame(std::uint8_t to, std::uint8_t from, const Bytes &body)
{
    Bytes out;
    out.reserve(body.size() + 5);
    out.push_back(kPreamble);
    out.push_back(kPreamble);
    out.push_back(to);
    out.push_back(from);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(kEndOfFrame);
    return out;
}

void FrameReader::reset()
{
    state_ = State::Idle;
    raw_.clear();
    sawFe_ = false;
}

std::optional<Frame> FrameReader::feed(std::uint8_t b)
{
    switch (state_) {
    case State::Idle:
        if (b == kPreamble)
            state_ = State::OneFe;
        return std::nullopt;
    case State::OneFe:
        if (b == kPreamble) {
            state_ = State::InFrame;
            raw_.clear();
            sawFe_ = false;
        } else {
            state_ = State::Idle;
        }
        return std::nullopt;
    case State::Skip:
        // A frame too long to keep: wait for its end, or for a new preamble.
        if (b == kEndOfFrame) {
            state_ = State::Idle;
        } else if (b == kPreamble) {
            state_ = State::OneFe;
        }
        return std::nullopt;
    case State::InFrame:
        break;
    }

    // Inside a frame.
    if (b == kPreamble) {
        // Extra FE right after the preamble belong to the preamble; FE FE
        // later on starts a new frame (no valid body byte is FE).
        if (raw_.empty())
            return std::nullopt;
        if (sawFe_) {
            raw_.clear();
            sawFe_ = false;
            return std::nullopt;
        }
        sawFe_ = true;
        return std::nullopt;
    }
    if (sawFe_) {
        // A single FE inside a frame: not a valid byte there, but keep it as
        // data; the command handlers refuse what they do not understand.
        raw_.push_back(kPreamble);
        sawFe_ = false;
    }
    if (b == kCollision) {
        reset();
        return std::nullopt;
    }
    if (b == kEndOfFrame) {
        state_ = State::Idle;
        if (raw_.size() < 3) {  // to, from and a command at least
            raw_.clear();
            return std::nullopt;
        }
        Frame f;
        f.to = raw_[0];
        f.from = raw_[1];
        f.body.assign(raw_.begin() + 2, raw_.end());
        raw_.clear();
        return f;
    }
    raw_.push_back(b);
    if (raw_.size() > kMaxBody + 2) {
        raw_.clear();
        state_ = State::Skip;
    }
    return std::nullopt;
}

std::optional<Bytes> toBcd2(int value)
{
    if (value < 0 || value > 9999)
        return std::nullopt;
    const int d[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
    return Bytes{static_cast<std::uint8_t>(d[0] << 4 | d[1]),
                 static_cast<std::uint8_t>(d[2] << 4 | d[3])};
}

std::optional<int> fromBcd2(std::uint8_t hi, std::uint8_t lo)
{
    const int d[4] = {hi >> 4, hi & 0x0F, lo >> 4, lo & 0x0F};
    for (int x : d)
        if (x > 9)
            return std::nullopt;
    return d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
}

Bytes frequencyToBcd5(std::uint64_t hz)
{
    Bytes out;
    for (int i = 0; i < 5; ++i) {
        const unsigned pair = static_cast<unsigned>(hz % 100);
        hz /= 100;
        out.push_back(static_cast<std::uint8_t>((pair / 10) << 4 | (pair % 10)));
    }
    return out;
}

std::optional<std::uint64_t> frequencyFromBcd5(const Bytes &five)
{
    if (five.size() != 5)
        return std::nullopt;
    std::uint64_t hz = 0;
    for (int i = 4; i >= 0; --i) {
        const int hi = five[static_cast<std::size_t>(i)] >> 4;
        const int lo = five[static_cast<std::size_t>(i)] & 0x0F;
        if (hi > 9 || lo > 9)
            return std::nullopt;
        hz = hz * 100 + static_cast<std::uint64_t>(hi * 10 + lo);
    }
    return hz;
}

std::string toHex(const Bytes &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 0x0F];
    }
    return s;
}

std::optional<Bytes> fromHex(const std::string &text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == ',')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const int v = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return out;
}

}  // namespace rigsim
