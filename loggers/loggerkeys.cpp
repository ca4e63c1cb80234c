// A logger's messages into memory texts, and memory texts back into the
// logger's file: the macros as each logger's own code keys them.
#include "loggerkeys.h"
#include "loggerkeys_p.h"

#include "keyertext.h"
#include "messageset.h"
#include "qlogdatabase.h"

#include <QRegularExpression>
#include <QSet>

namespace loggerkeys {
namespace {

constexpr int KeysPerBank = 12;  // N1MM's and Not1MM's Run keys, TLF's keys
constexpr int CqrlogKeys = 20;  // two pages of ten in its "CW keys" window

// What a logger's macro stands for. SerialNumberCut is the serial number
// sent with 9 and 0 as N and T; SpeedUp and SpeedDown change the keyer's
// speed for the rest of the message.
enum class Meaning {
    OwnCall,
    SerialNumber,
    SerialNumberCut,
    OtherCall,
    Exchange,
    Station,
    Command,
    SpeedUp,
    SpeedDown,
    Dropped,
    Unknown
};

struct Macro {
    QString written;  // as the file has it: "{MYCALL}", "%"
    Meaning meaning;
};

// N1MM's macros by name, without the braces, in upper case (the logger
// takes them in any case).
Meaning n1mmBraceMacro(const QString &name)
{
    static const QHash<QString, Meaning> known = {
        {QStringLiteral("MYCALL"), Meaning::OwnCall},  {QStringLiteral("CALL"), Meaning::OtherCall},
        {QStringLiteral("EXCH"), Meaning::Exchange},   {QStringLiteral("LOG"), Meaning::Command},
        {QStringLiteral("LOGTHENPOP"), Meaning::Command}, {QStringLiteral("BEEP"), Meaning::Command},
        {QStringLiteral("END"), Meaning::Command},
    };
    return known.value(name.toUpper(), Meaning::Unknown);
}

// CQRlog's macros (its uCWMacros.pas), without the '%', longest first:
// CQRlog replaces them in any case, the longer names before the shorter.
struct NamedMacro {
    const char *name;
    Meaning meaning;
};
constexpr NamedMacro CqrlogMacros[] = {
    {"xnrs", Meaning::Exchange},  // the received serial number, 9 and 0 cut
    {"xnr", Meaning::Exchange},   // the received serial number
    {"xns", Meaning::SerialNumberCut},
    {"xrs", Meaning::Exchange},   // report, serial number and message
    {"xmr", Meaning::Exchange},   // the received exchange message
    {"xn", Meaning::SerialNumber},
    {"xm", Meaning::Exchange},    // the sent exchange message
    {"rs", Meaning::Exchange},    // the report, 9 and 0 cut
    {"mc", Meaning::OwnCall},
    {"ml", Meaning::Station},     // locator
    {"mn", Meaning::Station},     // name
    {"mq", Meaning::Station},     // QTH
    {"r", Meaning::Exchange},     // the report
    {"n", Meaning::Exchange},     // the other operator's name
    {"h", Meaning::Exchange},     // GM/GA/GE by the other station's time
    {"c", Meaning::OtherCall},
};

// The CQRlog macro that starts at in[at] (a '%'), as written.
std::optional<QString> cqrlogMacroAt(const QString &in, qsizetype at)
{
    for (const NamedMacro &m : CqrlogMacros) {
        const QString name = QString::fromLatin1(m.name);
        if (in.mid(at + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return in.mid(at, name.size() + 1);
    }
    return std::nullopt;
}

Meaning cqrlogMacro(const QString &written)
{
    for (const NamedMacro &m : CqrlogMacros)
        if (written.mid(1).compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return m.meaning;
    return Meaning::Unknown;
}

// QLog's macros (its CWConsoleWidget::expandMacros), without the angle
// brackets. QLog puts the message in upper case before it replaces them.
Meaning qlogMacro(const QString &name)
{
    static const QHash<QString, Meaning> known = {
        {QStringLiteral("MYCALL"), Meaning::OwnCall},
        {QStringLiteral("EXCHNR"), Meaning::SerialNumber},
        {QStringLiteral("EXCHNRN"), Meaning::SerialNumberCut},
        {QStringLiteral("DXCALL"), Meaning::OtherCall},
        {QStringLiteral("NAME"), Meaning::Exchange},
        {QStringLiteral("RST"), Meaning::Exchange},
        {QStringLiteral("RSTN"), Meaning::Exchange},
        {QStringLiteral("GREETING"), Meaning::Exchange},
        {QStringLiteral("QTH"), Meaning::Exchange},
        {QStringLiteral("EXCHSTR"), Meaning::Exchange},
        {QStringLiteral("MYNAME"), Meaning::Station},
        {QStringLiteral("MYQTH"), Meaning::Station},
        {QStringLiteral("MYLOCATOR"), Meaning::Station},
        {QStringLiteral("MYGRID"), Meaning::Station},
        {QStringLiteral("MYSIG"), Meaning::Station},
        {QStringLiteral("MYSIGINFO"), Meaning::Station},
        {QStringLiteral("MYIOTA"), Meaning::Station},
        {QStringLiteral("MYSOTA"), Meaning::Station},
        {QStringLiteral("MYWWFT"), Meaning::Station},
        {QStringLiteral("MYVUCC"), Meaning::Station},
        {QStringLiteral("MYPWR"), Meaning::Station},
    };
    return known.value(name.toUpper(), Meaning::Unknown);
}

// The one-character macros of each logger.
std::optional<Meaning> singleCharacterMacro(Format format, QChar c)
{
    switch (format) {
    case Format::N1mm:
        switch (c.unicode()) {
        case '*': return Meaning::OwnCall;
        case '!': return Meaning::OtherCall;
        case '#': return Meaning::SerialNumber;
        case '@': return Meaning::Command;  // the receive frequency, voiced
        default: return std::nullopt;
        }
    case Format::Not1mm:
        // process_macro replaces '#' with the next serial number.
        return c == QLatin1Char('#') ? std::optional(Meaning::SerialNumber) : std::nullopt;
    case Format::Tlf:
        // ExpandMacro (sendbuf.c) replaces these before the text is keyed;
        // the keyer takes '+' and '-' as speed changes.
        switch (c.unicode()) {
        case '%': return Meaning::OwnCall;
        case '@': return Meaning::OtherCall;
        case '#': return Meaning::SerialNumber;
        case '[': return Meaning::Exchange;  // the report sent
        case '!': return Meaning::Exchange;  // the exchange received (TLF's comment field)
        case '|': return Meaning::Dropped;   // a line break, dropped in CW
        case '+': return Meaning::SpeedUp;
        case '-': return Meaning::SpeedDown;
        default: return std::nullopt;
        }
    case Format::Cqrlog:
        // Every CQRlog keyer (uCWKeying.pas) takes '+' and '-' as 5 WPM
        // up and down.
        switch (c.unicode()) {
        case '+': return Meaning::SpeedUp;
        case '-': return Meaning::SpeedDown;
        default: return std::nullopt;
        }
    case Format::Qlog: break;
    }
    return std::nullopt;
}

// TLF's characters for prosigns (its manual page, "Macro characters in the
// messages"); the letters joined, nothing for another character or logger.
struct Prosign {
    char written;
    const char *letters;
};
// Its manual page also names '!' SN, but ExpandMacro replaces every '!'
// with the exchange received before the keyer sees it: TLF keys no SN.
constexpr Prosign TlfProsigns[] = {{'*', "AR"}, {'=', "BT"}, {'<', "SK"}, {'(', "KN"}, {'&', "AS"}, {'>', "BK"}};

QString prosignLetters(Format format, QChar c)
{
    if (format == Format::Tlf)
        for (const Prosign &p : TlfProsigns)
            if (c == QLatin1Char(p.written))
                return QString::fromLatin1(p.letters);
    return QString();
}

// The logger's character for the prosign the rig writes ^ and letters;
// nothing where the logger has none.
std::optional<QChar> prosignCharacter(Format format, QStringView letters)
{
    if (format == Format::Tlf)
        for (const Prosign &p : TlfProsigns)
            if (letters.compare(QLatin1String(p.letters), Qt::CaseInsensitive) == 0)
                return QChar(QLatin1Char(p.written));
    return std::nullopt;
}

QString whyLeftOut(Meaning meaning)
{
    switch (meaning) {
    case Meaning::OtherCall: return QStringLiteral("is the other station's call");
    case Meaning::Exchange: return QStringLiteral("is filled in by the logger during the contact");
    case Meaning::Command: return QStringLiteral("is a logger command");
    case Meaning::Station: return QStringLiteral("is filled in from the logger's station settings");
    case Meaning::SpeedUp: return QStringLiteral("raises the logger's keying speed, which the rig's memory cannot");
    case Meaning::SpeedDown: return QStringLiteral("lowers the logger's keying speed, which the rig's memory cannot");
    case Meaning::Dropped: return QStringLiteral("is a line break, which the logger drops in CW");
    case Meaning::Unknown: return QStringLiteral("is a macro not known here");
    case Meaning::OwnCall:
    case Meaning::SerialNumber:
    case Meaning::SerialNumberCut: break;
    }
    return QString();
}

// The characters that mean something else on the rig than in the
// logger's text: the contest number and the prosign sign.
bool isRigSign(char32_t c)
{
    return c == U'*' || c == U'^';
}

// Not1MM's macros by name, without the braces (process_macro puts the
// message in upper case first, so any case).
Meaning not1mmBraceMacro(const QString &name)
{
    static const QHash<QString, Meaning> known = {
        {QStringLiteral("MYCALL"), Meaning::OwnCall},  {QStringLiteral("HISCALL"), Meaning::OtherCall},
        {QStringLiteral("SNT"), Meaning::Exchange},    {QStringLiteral("SENTNR"), Meaning::Exchange},
        {QStringLiteral("EXCH"), Meaning::Exchange},   {QStringLiteral("LOGIT"), Meaning::Command},
    };
    return known.value(name.toUpper(), Meaning::Unknown);
}

// Whether a key names one of the format's keys; otherwise what is wrong.
QString keyFault(Format format, const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^(F|SP)([1-9][0-9]?)$"));
    const QRegularExpressionMatch m = pattern.match(key);
    const int number = m.hasMatch() ? m.captured(2).toInt() : 0;
    const bool sp = m.captured(1) == QLatin1String("SP");
    switch (format) {
    case Format::N1mm:
        if (number >= 1 && number <= KeysPerBank)
            return QString();
        return QStringLiteral("%1 is not a function key (F1..F12, or SP1..SP12 for N1MM's Search-and-Pounce keys)").arg(key);
    case Format::Not1mm:
        if (number >= 1 && number <= KeysPerBank)
            return QString();
        return QStringLiteral("%1 is not a function key (F1..F12 for Not1MM's Run keys, SP1..SP12 for its "
                              "Search-and-Pounce keys)").arg(key);
    case Format::Tlf:
        if (sp && number >= 1 && number <= KeysPerBank)
            return QStringLiteral("%1: TLF's file has no Search-and-Pounce keys").arg(key);
        if (!sp && number >= 1 && number <= KeysPerBank)
            return QString();
        return QStringLiteral("%1 is not one of TLF's keys (F1..F12)").arg(key);
    case Format::Cqrlog:
        if (!sp && number >= 1 && number <= CqrlogKeys)
            return QString();
        return QStringLiteral("%1 is not one of CQRlog's keys (F1..F20)").arg(key);
    case Format::Qlog:
        if (!sp && number >= 1 && number <= QlogKeyCount)
            return QString();
        return QStringLiteral("%1 is not one of QLog's keys (F1..F7)").arg(key);
    }
    return QString();
}

// Whether the rig sends a contest number that a memory can count up: one
// trigger memory, or a count-up switch in each.
bool hasContestNumber(const RigModel &model)
{
    return model.setting(civ::SettingKind::CountUpTrigger) || model.setting(civ::SettingKind::CountUp);
}

// One message made into a memory text.
struct Built {
    QString text;
    bool hasSerial = false;
};

// assumeNumber: the serial number is placed as on a rig that sends it,
// whatever the model (to find the keys that send it).
Built build(const LoggerKey &key, Format format, const ImportChoices &c, QStringList *notes, QStringList *errors,
            QStringList *callKeys, bool assumeNumber = false)
{
    const RigModel &model = *c.model;
    // Not1MM keys its messages in upper case (process_macro).
    const QString in = format == Format::Not1mm ? key.text.toUpper() : key.text;
    Built out;
    bool dropped = false;  // a blank after what was left out is not doubled
    QSet<QString> named;   // each kind once a key
    const auto leaveOut = [&](const QString &what, const QString &why) {
        if (!named.contains(what))
            notes->append(QStringLiteral("%1: %2 %3, left out").arg(key.key, what, why));
        named.insert(what);
        dropped = true;
    };
    const auto append = [&](const QString &s) {
        if (s == QLatin1String(" ") && dropped && (out.text.isEmpty() || out.text.endsWith(QLatin1Char(' ')))) {
            dropped = false;
            return;
        }
        dropped = false;
        out.text += s;
    };
    const auto place = [&](const Macro &macro) {
        switch (macro.meaning) {
        case Meaning::OwnCall:
            if (c.myCall.isEmpty()) {
                // Once a key, however often its message names the call.
                const QString missing = QStringLiteral("%1: %2 is your call: %3").arg(key.key, macro.written, c.callPrompt);
                if (!errors->contains(missing))
                    errors->append(missing);
                return;
            }
            append(c.myCall);
            if (callKeys && !callKeys->contains(key.key))
                callKeys->append(key.key);
            return;
        case Meaning::SerialNumber:
        case Meaning::SerialNumberCut:
            if (!assumeNumber && !hasContestNumber(model)) {
                leaveOut(macro.written, QStringLiteral("is the serial number, which the %1 does not send")
                                            .arg(model.nameText()));
                return;
            }
            out.hasSerial = true;
            append(QStringLiteral("*"));
            if (macro.meaning == Meaning::SerialNumberCut && !named.contains(macro.written)) {
                named.insert(macro.written);
                notes->append(QStringLiteral("%1: %2 sends the serial number with 9 and 0 as N and T; it became the "
                                             "rig's *, which sends the number in the number style set on the rig")
                                  .arg(key.key, macro.written));
            }
            return;
        default:
            leaveOut(macro.written, whyLeftOut(macro.meaning));
        }
    };

    for (qsizetype i = 0; i < in.size();) {
        const QChar ch = in.at(i);
        if ((format == Format::N1mm || format == Format::Not1mm) && ch == QLatin1Char('{')) {
            const qsizetype close = in.indexOf(QLatin1Char('}'), i);
            if (close < 0) {
                leaveOut(in.mid(i), QStringLiteral("is a macro without its closing brace"));
                break;
            }
            const QString written = in.mid(i, close - i + 1);
            const QString name = written.mid(1, written.size() - 2);
            place({written, format == Format::N1mm ? n1mmBraceMacro(name) : not1mmBraceMacro(name)});
            i = close + 1;
            continue;
        }
        if (format == Format::Cqrlog && ch == QLatin1Char('%')) {
            if (const std::optional<QString> written = cqrlogMacroAt(in, i)) {
                place({*written, cqrlogMacro(*written)});
                i += written->size();
                continue;
            }
        }
        if (format == Format::Qlog && ch == QLatin1Char('<')) {
            // A name in angle brackets is a macro; anything else QLog sends
            // as it stands.
            static const QRegularExpression tag(QStringLiteral("^<([A-Za-z]+)>"));
            const QRegularExpressionMatch m = tag.match(QStringView(in).mid(i));
            if (m.hasMatch()) {
                place({m.captured(0), qlogMacro(m.captured(1))});
                i += m.capturedLength(0);
                continue;
            }
        }
        if (const QString letters = prosignLetters(format, ch); !letters.isEmpty()) {
            // The rig joins the two characters after its '^' into one sign.
            const QString sign = QStringLiteral("^") + letters;
            if (civ::firstUnsendableCharacter(sign, &model)) {
                leaveOut(QString(ch), QStringLiteral("is the prosign %1, which the %2 cannot send (it has no ^)")
                                          .arg(letters, model.nameText()));
            } else {
                if (!named.contains(QString(ch)))
                    notes->append(QStringLiteral("%1: %2 is the prosign %3, written %4 for the rig")
                                      .arg(key.key, QString(ch), letters, sign));
                named.insert(QString(ch));
                append(sign);
            }
            ++i;
            continue;
        }
        if (const std::optional<Meaning> meaning = singleCharacterMacro(format, ch)) {
            place({QString(ch), *meaning});
            ++i;
            continue;
        }
        // One character, a surrogate pair as one.
        const qsizetype width = ch.isHighSurrogate() && i + 1 < in.size() && in.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString piece = in.mid(i, width);
        const char32_t code = piece.toUcs4().value(0);
        i += width;
        if (isRigSign(code)) {
            leaveOut(QString(piece), QStringLiteral("means something else on the rig (%1)")
                                         .arg(code == U'*' ? QStringLiteral("the contest number")
                                                           : QStringLiteral("a prosign")));
            continue;
        }
        // A control character alone counts as a blank at the ends of a text,
        // so it is named here: inside a text no rig sends it.
        if (piece != QLatin1String(" ") && (code < 0x20 || code == 0x7F || civ::firstUnsendableCharacter(piece, &model))) {
            leaveOut(civ::characterName(code), QStringLiteral("cannot be sent by the %1").arg(model.nameText()));
            continue;
        }
        append(piece);
    }
    // Blanks at the ends are not stored; one left by a dropped macro would
    // only make the set differ from what the rig holds.
    while (out.text.endsWith(QLatin1Char(' ')))
        out.text.chop(1);
    return out;
}

// What a logger takes as a macro or a sign of its own in a message, and so
// cannot stand for itself in an exported text; nothing for a character it
// keys as it stands.
std::optional<QString> loggerMeaningOf(Format format, QChar c)
{
    if ((format == Format::N1mm || format == Format::Not1mm) && (c == QLatin1Char('{') || c == QLatin1Char('}')))
        return QStringLiteral("is a macro of the logger");
    if (format == Format::Cqrlog && c == QLatin1Char('%'))
        return QStringLiteral("is a macro of the logger");
    if (const QString letters = prosignLetters(format, c); !letters.isEmpty())
        return QStringLiteral("is %1's prosign %2").arg(loggerName(format), letters);
    if (const std::optional<Meaning> meaning = singleCharacterMacro(format, c)) {
        switch (*meaning) {
        case Meaning::SpeedUp: return QStringLiteral("raises %1's keying speed").arg(loggerName(format));
        case Meaning::SpeedDown: return QStringLiteral("lowers %1's keying speed").arg(loggerName(format));
        case Meaning::Dropped: return QStringLiteral("is a line break to %1").arg(loggerName(format));
        default: return QStringLiteral("is a macro of the logger");
        }
    }
    return std::nullopt;
}

QString serialMacro(Format format)
{
    return format == Format::Cqrlog ? QStringLiteral("%xn") : QStringLiteral("#");
}

// One memory's text as the logger keys it; what it cannot is named.
QString loggerText(const QString &memoryText, Format format, const QString &key, QStringList *notes)
{
    QString text;
    bool dropped = false;
    QSet<QString> named;
    const auto note = [&](const QString &line, const QString &what) {
        if (!named.contains(what))
            notes->append(line);
        named.insert(what);
    };
    const auto leaveOut = [&](const QString &what, const QString &why) {
        note(QStringLiteral("%1: %2 %3, left out").arg(key, what, why), what);
        dropped = true;
    };
    for (qsizetype i = 0; i < memoryText.size(); ++i) {
        const QChar c = memoryText.at(i);
        if (c == QLatin1Char(' ') && dropped && (text.isEmpty() || text.endsWith(QLatin1Char(' '))))
            continue;
        if (c != QLatin1Char(' '))
            dropped = false;
        if (c == QLatin1Char('^')) {
            const QString letters = memoryText.mid(i + 1, 2).toUpper();
            if (const std::optional<QChar> written = prosignCharacter(format, letters)) {
                note(QStringLiteral("%1: ^%2 became %3, the logger's prosign %2").arg(key, letters, QString(*written)),
                     QStringLiteral("^") + letters);
                text += *written;
                i += 2;
                continue;
            }
            if (format == Format::Tlf && letters.size() == 2 && letters.at(0).isLetter() && letters.at(1).isLetter()) {
                // TLF keys a prosign only by its own characters.
                leaveOut(QStringLiteral("^") + letters, QStringLiteral("is the rig's prosign %1, which TLF has no sign for")
                                                            .arg(letters));
                i += 2;
                continue;
            }
            leaveOut(QStringLiteral("^"), QStringLiteral("is the rig's prosign sign, which the logger does not know"));
            continue;
        }
        if (c == QLatin1Char('*')) {
            text += serialMacro(format);
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            // A byte a read found that no keyer sends: the logger's file is
            // text to send, so it does not go there.
            leaveOut(civ::characterName(c.unicode()), QStringLiteral("is no character to send"));
        } else if (const std::optional<QString> why = loggerMeaningOf(format, c)) {
            leaveOut(QString(c), *why);
        } else {
            text += c;
        }
    }
    return text.trimmed();
}

// A file's lines, each with its own end ("\n" or "\r\n"), as they are.
QList<QByteArray> rawLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        start = end;
    }
    return lines;
}

QByteArray lineEnd(const QByteArray &existing)
{
    return existing.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
}

QByteArray withEnd(const QByteArray &line, const QByteArray &end)
{
    return line + end;
}

// The key a raw line sets, as "F3" or "CapF3" (pattern's first group the
// prefix, second the number); nothing for another line.
std::optional<int> keyOfLine(const QByteArray &line, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(line).trimmed());
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

QString captionFor(const ExportChoices &choices, int memory)
{
    const QString caption = choices.captions.value(memory).trimmed();
    return caption.isEmpty() ? QStringLiteral("M%1").arg(memory) : caption;
}

}  // namespace

constexpr Format AllFormats[] = {Format::N1mm, Format::Tlf, Format::Cqrlog, Format::Qlog, Format::Not1mm};

std::optional<Format> formatForName(const QString &name)
{
    for (const Format f : AllFormats)
        if (name == formatName(f))
            return f;
    return std::nullopt;
}

QString formatName(Format format)
{
    switch (format) {
    case Format::N1mm: return QStringLiteral("n1mm");
    case Format::Tlf: return QStringLiteral("tlf");
    case Format::Cqrlog: return QStringLiteral("cqrlog");
    case Format::Qlog: return QStringLiteral("qlog");
    case Format::Not1mm: return QStringLiteral("not1mm");
    }
    return QString();
}

QString loggerName(Format format)
{
    switch (format) {
    case Format::N1mm: return QStringLiteral("N1MM Logger+");
    case Format::Tlf: return QStringLiteral("TLF");
    case Format::Cqrlog: return QStringLiteral("CQRlog");
    case Format::Qlog: return QStringLiteral("QLog");
    case Format::Not1mm: return QStringLiteral("Not1MM");
    }
    return QString();
}

bool canExport(Format format)
{
    return format != Format::Qlog;
}

QString formatNames(bool exportOnly)
{
    QStringList names;
    for (const Format f : AllFormats)
        if (!exportOnly || canExport(f))
            names << formatName(f);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

int keysPerPage(Format format)
{
    switch (format) {
    case Format::Cqrlog: return CqrlogKeys / 2;
    case Format::Qlog: return QlogKeyCount;
    case Format::N1mm:
    case Format::Tlf:
    case Format::Not1mm: break;
    }
    return KeysPerBank;
}

QStringList chosenKeys(Format format, const ImportChoices &choices)
{
    if (!choices.keys.isEmpty())
        return choices.keys;
    QStringList keys;
    const bool sp = choices.searchAndPounce && (format == Format::N1mm || format == Format::Not1mm);
    for (int n = 1; n <= std::min(choices.model->memoryCount, keysPerPage(format)); ++n)
        keys << (sp ? QStringLiteral("SP%1") : QStringLiteral("F%1")).arg(n);
    return keys;
}

QStringList serialKeys(const QList<LoggerKey> &keys, Format format, const QStringList &chosen)
{
    QStringList found;
    ImportChoices probe;
    probe.model = &civ::rigModels().front();
    probe.myCall = QStringLiteral("A");
    for (const QString &k : chosen) {
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const LoggerKey &l) { return l.key == k; });
        if (it == keys.end())
            continue;
        QStringList notes, errors;
        if (build(*it, format, probe, &notes, &errors, nullptr, true).hasSerial)
            found << k;
    }
    return found;
}

std::optional<KeyerContents> toMessageSet(const QList<LoggerKey> &keys, Format format, const ImportChoices &choices,
                                          QStringList *notes, QStringList *errors, QStringList *callKeys)
{
    const RigModel &model = *choices.model;
    const QStringList chosen = chosenKeys(format, choices);
    const int errorsBefore = int(errors->size());
    if (chosen.size() > model.memoryCount)
        errors->append(QStringLiteral("%1 keys chosen, but the %2 has %3 memories")
                           .arg(chosen.size())
                           .arg(model.nameText())
                           .arg(model.memoryCount));
    QSet<QString> seen;
    for (const QString &k : chosen) {
        if (k.isEmpty() || k == ClearKey)  // no key: the memory is left as it is, or cleared
            continue;
        if (const QString fault = keyFault(format, k); !fault.isEmpty())
            errors->append(fault);
        if (seen.contains(k))
            errors->append(QStringLiteral("%1 is chosen twice").arg(k));
        seen.insert(k);
    }
    if (const std::optional<char32_t> bad = civ::firstUnsendableCharacter(choices.myCall, &model))
        errors->append(QStringLiteral("your call %1 holds %2, which the %3 cannot send")
                           .arg(choices.myCall, civ::characterName(*bad), model.nameText()));
    if (errors->size() > errorsBefore)
        return std::nullopt;

    KeyerContents set;
    set.model = model.nameText();
    QList<std::pair<int, QString>> serialMemories;  // memory, key
    for (int m = 0; m < chosen.size(); ++m) {
        const int memory = m + 1;
        const QString &k = chosen.at(m);
        if (k.isEmpty())
            continue;
        if (k == ClearKey) {
            set.memories.insert(memory, QString());
            continue;
        }
        const auto found = std::find_if(keys.begin(), keys.end(), [&](const LoggerKey &l) { return l.key == k; });
        if (found == keys.end()) {
            notes->append(QStringLiteral("%1: not in the file; M%2 left out").arg(k).arg(memory));
            continue;
        }
        const Built built = build(*found, format, choices, notes, errors, callKeys);
        const qsizetype length = civ::preparedKeyerText(built.text, &model).size();
        if (length > model.memoryLength) {
            notes->append(QStringLiteral("%1: %2 characters, longer than the %3 keeps (%4); M%5 left out")
                              .arg(found->key)
                              .arg(length)
                              .arg(model.nameText())
                              .arg(model.memoryLength)
                              .arg(memory));
            continue;
        }
        if (built.text.isEmpty()) {
            // An empty memory only when the operator asks for one.
            if (errors->size() == errorsBefore)
                notes->append(QStringLiteral("%1: nothing to send; M%2 left out, the rig's text stays").arg(k).arg(memory));
            continue;
        }
        set.memories.insert(memory, built.text);
        if (built.hasSerial)
            serialMemories.append({memory, k});
    }
    if (errors->size() > errorsBefore)
        return std::nullopt;

    const auto keyList = [&] {
        QStringList names;
        for (const auto &[memory, key] : serialMemories)
            names << key;
        return names.join(QStringLiteral(", "));
    };
    if (!choices.triggerKey.isEmpty() &&
        std::none_of(serialMemories.begin(), serialMemories.end(), [&](const auto &s) { return s.second == choices.triggerKey; })) {
        errors->append(serialMemories.isEmpty()
                           ? QStringLiteral("trigger %1: no key imported sends the serial number").arg(choices.triggerKey)
                           : QStringLiteral("trigger %1: not a key imported that sends the serial number (%2 %3)")
                                 .arg(choices.triggerKey, keyList(),
                                      serialMemories.size() == 1 ? QStringLiteral("does") : QStringLiteral("do")));
        return std::nullopt;
    }
    if (serialMemories.isEmpty())
        return set;
    if (model.setting(civ::SettingKind::CountUp)) {
        // A count-up switch in each memory: on where the number is sent.
        int mask = 0;
        QStringList memories;
        for (const auto &[memory, key] : serialMemories) {
            mask |= 1 << (memory - 1);
            memories << QStringLiteral("M%1").arg(memory);
        }
        set.settings.insert(civ::SettingKind::CountUp, mask);
        notes->append(QStringLiteral("%1: the count-up switch goes on in %2 and off in the other memories")
                          .arg(keyList(), memories.join(QStringLiteral(", "))));
    } else {
        auto trigger = serialMemories.first();
        for (const auto &s : serialMemories)
            if (s.second == choices.triggerKey)
                trigger = s;
        set.settings.insert(civ::SettingKind::CountUpTrigger, trigger.first);
        if (serialMemories.size() > 1)
            notes->append(QStringLiteral("%1 send the serial number; M%2 (%3) counts it up, the others send it as it "
                                         "stands (%4)")
                              .arg(keyList())
                              .arg(trigger.first)
                              .arg(trigger.second, choices.triggerPrompt));
    }
    return set;
}

std::optional<QByteArray> exportSet(const KeyerContents &set, Format format, const QByteArray &existing,
                                    const ExportChoices &choices, QStringList *notes, QStringList *errors)
{
    if (!canExport(format)) {
        errors->append(QStringLiteral("QLog's database is not written"));
        return std::nullopt;
    }
    QMap<int, QString> texts;
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        texts.insert(it.key(), loggerText(it.value(), format, QStringLiteral("F%1").arg(it.key()), notes));
    const int last = texts.isEmpty() ? 0 : texts.lastKey();

    const bool isNew = existing.trimmed().isEmpty();
    if (!isNew) {
        if (existing.startsWith("\xFF\xFE") || existing.startsWith("\xFE\xFF")) {
            errors->append(QStringLiteral("the file there is UTF-16 text, which is not changed here; save it as UTF-8 first"));
            return std::nullopt;
        }
        const Recognised what = recognise(existing);
        // CQRlog's settings without a [CW] section yet are INI lines all the same.
        static const QRegularExpression section(QStringLiteral("^\\s*\\[.*\\]\\s*$"), QRegularExpression::MultilineOption);
        const bool iniForCqrlog = format == Format::Cqrlog && what.kind == FileKind::Unknown &&
                                  section.match(QString::fromUtf8(existing)).hasMatch();
        if (!(what.kind == FileKind::Logger && what.format == format) && !iniForCqrlog) {
            errors->append(QStringLiteral("the file there is %1, not %2's: give -o another file")
                               .arg(what.kind == FileKind::Logger ? QStringLiteral("%1's").arg(loggerName(what.format))
                                    : what.kind == FileKind::MessageSet ? QStringLiteral("a Tolvane message set")
                                    : what.kind == FileKind::Fldigi ? QStringLiteral("fldigi's macro file")
                                                                    : QStringLiteral("no logger's file known here"),
                                    loggerName(format)));
            return std::nullopt;
        }
    }

    const QString heading = set.model.isEmpty() ? QStringLiteral("Tolvane message set")
                                                : QStringLiteral("Tolvane message set for the %1").arg(set.model);
    const QByteArray end = isNew ? QByteArray("\n") : lineEnd(existing);
    QList<QByteArray> lines = isNew ? QList<QByteArray>() : rawLines(existing);
    // A last line without its end gets one before lines are added after it.
    if (!lines.isEmpty() && !lines.last().endsWith('\n'))
        lines.last() += end;

    switch (format) {
    case Format::N1mm: {
        // N1MM numbers its keys by the place of the line (the Search-and-
        // Pounce keys after the twelve Run keys): in a new file every key up
        // to the last gets its line, empty where the set has no text; in an
        // existing one the message of the nth key line is replaced, its
        // label kept.
        const int offset = choices.searchAndPounce ? KeysPerBank : 0;
        if (isNew)
            lines << withEnd("# " + heading.toUtf8(), end);
        QList<int> keyLines;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray t = lines.at(i).trimmed();
            if (!t.isEmpty() && !t.startsWith('#'))
                keyLines << i;
        }
        for (int place = 1; place <= last + offset; ++place) {
            const int memory = place - offset;
            const bool hasText = memory >= 1 && texts.contains(memory);
            if (place <= keyLines.size()) {
                if (!hasText)
                    continue;
                QByteArray &line = lines[keyLines.at(place - 1)];
                const QByteArray body = line.trimmed();
                const qsizetype comma = body.indexOf(',');
                const QByteArray label = choices.captions.contains(memory) ? captionFor(choices, memory).toUtf8()
                                                                          : (comma < 0 ? body : body.left(comma));
                line = withEnd(label + ',' + texts.value(memory).toUtf8(), end);
            } else {
                const QString label = memory >= 1 ? captionFor(choices, memory) : QStringLiteral("F%1").arg(place);
                lines << withEnd(QStringLiteral("%1,%2").arg(label, texts.value(memory)).toUtf8(), end);
                keyLines << int(lines.size() - 1);
            }
        }
        break;
    }
    case Format::Tlf: {
        static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-2])\\s*="));
        if (isNew)
            lines << withEnd("# " + heading.toUtf8(), end);
        QSet<int> written;
        for (QByteArray &line : lines) {
            const std::optional<int> key = keyOfLine(line, fkey);
            if (key && texts.contains(*key) && !written.contains(*key)) {
                line = withEnd(QStringLiteral("F%1=%2").arg(*key).arg(texts.value(*key)).toUtf8(), end);
                written.insert(*key);
            }
        }
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (!written.contains(it.key()))
                lines << withEnd(QStringLiteral("F%1=%2").arg(it.key()).arg(it.value()).toUtf8(), end);
        break;
    }
    case Format::Cqrlog: {
        // An INI file: the keys of the [CW] section. A new file gets every
        // key up to the last, empty where the set has no text, so that
        // CQRlog's "Load" gives no key a default text of its own.
        static const QRegularExpression section(QStringLiteral("^\\[(.*)\\]$"));
        static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-9]|20)\\s*="), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression capkey(QStringLiteral("^CapF([1-9]|1[0-9]|20)\\s*="), QRegularExpression::CaseInsensitiveOption);
        if (isNew) {
            lines << withEnd("; " + heading.toUtf8(), end) << withEnd("[CW]", end);
            for (int memory = 1; memory <= last; ++memory)
                texts.insert(memory, texts.value(memory));
        }
        qsizetype cwStart = -1, cwEnd = lines.size();
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = section.match(QString::fromUtf8(lines.at(i)).trimmed());
            if (!m.hasMatch())
                continue;
            if (cwStart >= 0) {
                cwEnd = i;
                break;
            }
            if (m.captured(1).trimmed().compare(QLatin1String("CW"), Qt::CaseInsensitive) == 0)
                cwStart = i;
        }
        if (cwStart < 0) {
            lines << withEnd("[CW]", end);
            cwStart = lines.size() - 1;
            cwEnd = lines.size();
        }
        QSet<int> written, captioned;
        for (qsizetype i = cwStart + 1; i < cwEnd; ++i) {
            QByteArray &line = lines[i];
            if (const std::optional<int> key = keyOfLine(line, fkey); key && texts.contains(*key) && !written.contains(*key)) {
                line = withEnd(QStringLiteral("F%1=%2").arg(*key).arg(texts.value(*key)).toUtf8(), end);
                written.insert(*key);
            } else if (const std::optional<int> cap = keyOfLine(line, capkey);
                       cap && choices.captions.contains(*cap) && !captioned.contains(*cap)) {
                line = withEnd(QStringLiteral("CapF%1=%2").arg(*cap).arg(captionFor(choices, *cap)).toUtf8(), end);
                captioned.insert(*cap);
            }
        }
        QList<QByteArray> added;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!written.contains(it.key()))
                added << withEnd(QStringLiteral("F%1=%2").arg(it.key()).arg(it.value()).toUtf8(), end);
            if (choices.captions.contains(it.key()) && !captioned.contains(it.key()))
                added << withEnd(QStringLiteral("CapF%1=%2").arg(it.key()).arg(captionFor(choices, it.key())).toUtf8(), end);
        }
        // After the section's last line that is not blank.
        qsizetype at = cwEnd;
        while (at > cwStart + 1 && lines.at(at - 1).trimmed().isEmpty())
            --at;
        for (const QByteArray &line : added)
            lines.insert(at++, line);
        break;
    }
    case Format::Not1mm: {
        const QString page = choices.searchAndPounce ? QStringLiteral("S") : QStringLiteral("R");
        QSet<int> written;
        for (QByteArray &line : lines) {
            const QRegularExpressionMatch m = not1mmLinePattern().match(QString::fromUtf8(line).trimmed());
            if (!m.hasMatch() || m.captured(1).compare(page, Qt::CaseInsensitive) != 0)
                continue;
            const int key = m.captured(2).toInt();
            if (!texts.contains(key) || written.contains(key))
                continue;
            const QString caption = choices.captions.contains(key) ? captionFor(choices, key) : m.captured(3).trimmed();
            line = withEnd(QStringLiteral("%1|F%2|%3|%4").arg(page).arg(key).arg(caption, texts.value(key)).toUtf8(), end);
            written.insert(key);
        }
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (!written.contains(it.key()))
                lines << withEnd(QStringLiteral("%1|F%2|%3|%4")
                                     .arg(page)
                                     .arg(it.key())
                                     .arg(captionFor(choices, it.key()), it.value())
                                     .toUtf8(),
                                 end);
        break;
    }
    case Format::Qlog: break;
    }
    return lines.join();
}

}  // namespace loggerkeys
