#include "cli.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace rigsim {

namespace {

bool toLong(const std::string &text, long min, long max, long &out, int base = 10)
{
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

}  // namespace

std::string usageText()
{
    std::string models;
    for (const ModelProfile &m : allModels())
        models += std::string(models.empty() ? "" : ", ") + m.name;
    std::string text = R"(Usage: rigsim [options]
Plays one or more Icom transceivers on the far end of a pseudo-terminal, for
programs that talk CI-V over a serial port. Prints "READY <device>" on stdout
when the line is up, and the end state as one line of JSON when it ends
(SIGTERM, SIGINT or SIGHUP; SIGUSR1 prints it without ending).

Devices (options after a --model apply to that device; options before the
first --model apply to the first device):
  --model NAME        add a device, one of the models below (repeat for
                      several devices on one line; default: one IC-756Pro2)
  --address HEX       its CI-V address, 01..EF but not E0 (default: model ID)
  --mem1 .. --mem8 TEXT
                      keyer memory text, for as many memories as the model
                      has (its characters and length: --list-models; padded
                      with blanks, or with the byte --pad gives)
  --pad HEX           the byte the memories are padded with after the text,
                      as the rig keeps them (default 20, a blank; 00 as some
                      rigs and programs leave them)
  --speed N           key speed 0..255 (default 128)
  --style N           short number style 0..4 (default 0)
  --trigger N         count-up trigger memory, 0 for M1 whatever byte the
                      model uses for it (default 0; the model's memories and
                      bytes: --list-models)
  --serial N          current serial number 1..9999, or less as the model
                      allows (default 1)
  --countup LIST      the memories whose count-up switch is on, as "1,3"
                      or "none", on a model with a switch per memory
                      (IC-7300MK2; default none)
  --real-length N     the memories really keep N characters, fewer than the
                      model's length: a longer text is cut and answered OK
  --freq HZ           frequency that 03 answers (default 14025000)

Line:
  --link PATH         make PATH a symlink to the pty device (removed on exit)
  --no-echo           do not echo the controller's bytes
  --rate N            the rigs' CI-V rate: frames from a controller whose port
                      is set to another speed get no answer, only the echo
                      (default: answer at any speed)
  --seed N            seed for noise bytes and reply pieces (default: random)

Faults:
  --delay MS          wait MS milliseconds before each reply
  --baud N            pace the line: every byte in either direction takes 10
                      bit times at N baud, one after the other
  --split             send replies in random pieces with 1..3 ms gaps
  --noise N           send N random bytes (never FE) before each reply frame
  --ng HEX            answer NG to requests whose body starts with HEX
                      (e.g. 140C or "1A 05 47"); repeatable
  --silent HEX        do not answer requests whose body starts with HEX;
                      repeatable
  --late HEX          answer requests whose body starts with HEX later, by the
                      time --late-by gives; repeatable
  --late-by MS        how much later --late answers come (default 0)
  --twice HEX         answer requests whose body starts with HEX twice;
                      repeatable
  --twice-gap MS      the second --twice answer comes MS after the first, on
                      its own, whatever is answered meanwhile (default 0:
                      right after the first)
  --silent-after N    answer the first N frames only (the echo goes on)
  --drop-after N      close the line once the first N frames are answered

Program:
  --state-file PATH   write the JSON state to PATH instead of stdout
  --log               log every frame received and sent on stderr
  --list-models       list the models and exit
  --help              show this text

Models: @MODELS@
)";
    text.replace(text.find("@MODELS@"), 8, models);
    return text;
}

std::string parseCommandLine(const std::vector<std::string> &args, CommandLine &out)
{
    Options &o = out.options;
    bool modelGiven = false;
    auto current = [&]() -> DeviceOptions & {
        if (o.devices.empty())
            o.devices.emplace_back();
        return o.devices.back();
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasInlineValue = false;
        const std::size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasInlineValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasInlineValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto number = [&](long min, long max, long &v) -> std::string {
            if (!takeValue())
                return name + " needs a value";
            if (!toLong(value, min, max, v))
                return name + " needs a number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not \"" + value + "\"";
            return {};
        };
        auto bytes = [&](std::vector<Bytes> &list) -> std::string {
            if (!takeValue())
                return name + " needs a value";
            const std::optional<Bytes> b = fromHex(value);
            if (!b || b->empty())
                return name + " needs hex bytes, not \"" + value + "\"";
            list.push_back(*b);
            return {};
        };

        std::string err;
        long v = 0;
        if (name == "--help" || name == "-h") {
            out.help = true;
        } else if (name == "--list-models") {
            out.listModels = true;
        } else if (name == "--model") {
            if (!takeValue())
                return "--model needs a name";
            if (!findModel(value))
                return "unknown model \"" + value + "\" (see --list-models)";
            if (!modelGiven && !o.devices.empty())
                o.devices.front().model = value;  // options before the first --model
            else
                o.devices.emplace_back().model = value;
            modelGiven = true;
        } else if (name == "--address") {
            if (!takeValue())
                return "--address needs a value";
            if (!toLong(value, 1, 0xEF, v, 16) || v == 0xE0)
                return "--address needs a hex address 01..EF other than E0";
            current().address = static_cast<int>(v);
        } else if (name.size() == 6 && name.rfind("--mem", 0) == 0 && name[5] >= '1' &&
                   name[5] < '1' + kMaxMemories) {
            if (!takeValue())
                return name + " needs a text";
            current().memories[static_cast<std::size_t>(name[5] - '1')] = value;
        } else if (name == "--speed") {
            if ((err = number(0, kMaxKeySpeed, v)).empty())
                current().keySpeed = static_cast<int>(v);
        } else if (name == "--style") {
            if ((err = number(0, kMaxNumberStyle, v)).empty())
                current().numberStyle = static_cast<int>(v);
        } else if (name == "--trigger") {
            // The model's own range is checked once its options are complete.
            if ((err = number(0, kMaxMemories - 1, v)).empty())
                current().trigger = static_cast<int>(v);
        } else if (name == "--countup") {
            if (!takeValue())
                return "--countup needs a list of memories";
            int mask = 0;
            if (value != "none") {
                std::size_t start = 0;
                while (start <= value.size()) {
                    const std::size_t comma = std::min(value.find(',', start), value.size());
                    if (!toLong(value.substr(start, comma - start), 1, kMaxMemories, v))
                        return "--countup needs memory numbers 1.." + std::to_string(kMaxMemories) +
                               " separated by commas, or none, not \"" + value + "\"";
                    mask |= 1 << (v - 1);
                    start = comma + 1;
                }
            }
            current().countUp = mask;
        } else if (name == "--pad") {
            if (!takeValue())
                return "--pad needs a hex byte";
            if (value.empty() || value.size() > 2 || !toLong(value, 0, 0xFF, v, 16))
                return "--pad needs one hex byte 00..FF, not \"" + value + "\"";
            current().padByte = static_cast<std::uint8_t>(v);
        } else if (name == "--real-length") {
            if ((err = number(1, 255, v)).empty())
                current().realMemoryLength = static_cast<int>(v);
        } else if (name == "--serial") {
            if ((err = number(kMinSerialNumber, kMaxSerialNumber, v)).empty())
                current().serialNumber = static_cast<int>(v);
        } else if (name == "--freq") {
            if ((err = number(0, LONG_MAX, v)).empty())
                current().frequencyHz = static_cast<std::uint64_t>(v);
        } else if (name == "--link") {
            if (!takeValue() || value.empty())
                return "--link needs a path";
            o.linkPath = value;
        } else if (name == "--no-echo") {
            o.echo = false;
        } else if (name == "--rate") {
            if ((err = number(1, 10000000, v)).empty())
                o.lineRate = static_cast<int>(v);
        } else if (name == "--seed") {
            if ((err = number(1, UINT32_MAX, v)).empty())
                o.seed = static_cast<std::uint32_t>(v);
        } else if (name == "--delay") {
            if ((err = number(0, 600000, v)).empty())
                o.faults.replyDelayMs = static_cast<int>(v);
        } else if (name == "--baud") {
            if ((err = number(1, 10000000, v)).empty())
                o.faults.baud = static_cast<int>(v);
        } else if (name == "--split") {
            o.faults.splitReplies = true;
        } else if (name == "--noise") {
            if ((err = number(0, 1000, v)).empty())
                o.faults.noiseBytes = static_cast<int>(v);
        } else if (name == "--ng") {
            err = bytes(o.faults.ngCommands);
        } else if (name == "--silent") {
            err = bytes(o.faults.silentCommands);
        } else if (name == "--late") {
            err = bytes(o.faults.lateCommands);
        } else if (name == "--late-by") {
            if ((err = number(0, 600000, v)).empty())
                o.faults.lateMs = static_cast<int>(v);
        } else if (name == "--twice") {
            err = bytes(o.faults.twiceCommands);
        } else if (name == "--twice-gap") {
            if ((err = number(0, 600000, v)).empty())
                o.faults.twiceGapMs = static_cast<int>(v);
        } else if (name == "--silent-after") {
            if ((err = number(0, LONG_MAX, v)).empty())
                o.faults.silentAfterFrames = v;
        } else if (name == "--drop-after") {
            if ((err = number(0, LONG_MAX, v)).empty())
                o.faults.dropAfterFrames = v;
        } else if (name == "--state-file") {
            if (!takeValue() || value.empty())
                return "--state-file needs a path";
            out.stateFile = value;
        } else if (name == "--log") {
            o.log = [](const std::string &) {};  // the program sets the real sink
        } else {
            return "unknown option \"" + args[i] + "\" (see --help)";
        }
        if (!err.empty())
            return err;
        if (hasInlineValue && (name == "--help" || name == "--no-echo" || name == "--split" ||
                               name == "--log" || name == "--list-models"))
            return name + " takes no value";
    }
    if (o.devices.empty())
        o.devices.emplace_back();
    for (const DeviceOptions &d : o.devices) {
        const std::string e = validate(d);
        if (!e.empty())
            return e;
    }
    return {};
}

}  // namespace rigsim
