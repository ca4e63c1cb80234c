// A logger's messages into memory texts: each message keyed as the logger
// would key it and as the rig can send it, the chosen keys into memories,
// and the memory that counts the serial number up.
#include "loggerformat.h"

#include "keyertext.h"

#include <QSet>

#include <algorithm>

namespace loggerkeys {
namespace {

// Where an import reports: what was left out, what stops it, and the keys
// whose messages took the operator's call (none: not asked).
struct Reports {
    QStringList *notes;
    QStringList *errors;
    QStringList *callKeys = nullptr;
};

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
    case Meaning::Unclosed: return QStringLiteral("is a macro without its closing brace");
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

// Makes one key's message into a memory text, piece by piece: the logger's
// longer macros, its prosigns, its one-character macros, and the characters
// it keys as they stand. A macro is placed (the operator's call, the rig's
// '*' for the serial number) or left out; whatever is left out is named
// once a kind, and a blank it leaves behind is not doubled.
class MemoryText {
public:
    // assumeNumber: the serial number is placed as on a rig that sends it,
    // whatever the model (to find the keys that send it).
    MemoryText(const LoggerKey &key, const LoggerSyntax &syntax, const ImportChoices &choices, const Reports &reports,
               bool assumeNumber = false)
        : m_key(key), m_syntax(syntax), m_choices(choices), m_model(*choices.model), m_reports(reports),
          m_assumeNumber(assumeNumber)
    {
    }

    Built build()
    {
        const QString in = m_syntax.upperCase ? m_key.text.toUpper() : m_key.text;
        for (qsizetype at = 0; at < in.size();) {
            qsizetype taken = takeMacro(in, at);
            if (!taken)
                taken = takeProsign(in.at(at));
            if (!taken)
                taken = takeCharacterMacro(in.at(at));
            if (!taken)
                taken = takeCharacter(in, at);
            at += taken;
        }
        // Blanks at the ends are not stored; one left by a dropped macro
        // would only make the set differ from what the rig holds.
        while (m_out.text.endsWith(QLatin1Char(' ')))
            m_out.text.chop(1);
        return m_out;
    }

private:
    // Each step gives how many characters it took; 0: not its kind.
    qsizetype takeMacro(const QString &in, qsizetype at)
    {
        const std::optional<Macro> macro = m_syntax.macroAt ? m_syntax.macroAt(in, at) : std::nullopt;
        if (!macro)
            return 0;
        place(*macro);
        return macro->written.size();
    }

    // The rig joins the two characters after its '^' into one sign.
    qsizetype takeProsign(QChar ch)
    {
        const QString letters = prosignLetters(m_syntax, ch);
        if (letters.isEmpty())
            return 0;
        const QString sign = QStringLiteral("^") + letters;
        if (civ::firstUnsendableCharacter(sign, &m_model)) {
            leaveOut(QString(ch), QStringLiteral("is the prosign %1, which the %2 cannot send (it has no ^)")
                                      .arg(letters, m_model.nameText()));
        } else {
            noteOnce(QString(ch), QStringLiteral("%1: %2 is the prosign %3, written %4 for the rig")
                                      .arg(m_key.key, QString(ch), letters, sign));
            append(sign);
        }
        return 1;
    }

    qsizetype takeCharacterMacro(QChar ch)
    {
        const std::optional<Meaning> meaning = m_syntax.characterMacro ? m_syntax.characterMacro(ch) : std::nullopt;
        if (!meaning)
            return 0;
        place({QString(ch), *meaning});
        return 1;
    }

    // One character, a surrogate pair as one.
    qsizetype takeCharacter(const QString &in, qsizetype at)
    {
        const QChar ch = in.at(at);
        const qsizetype width = ch.isHighSurrogate() && at + 1 < in.size() && in.at(at + 1).isLowSurrogate() ? 2 : 1;
        const QString piece = in.mid(at, width);
        const char32_t code = piece.toUcs4().value(0);
        if (isRigSign(code)) {
            leaveOut(piece, QStringLiteral("means something else on the rig (%1)")
                                .arg(code == U'*' ? QStringLiteral("the contest number") : QStringLiteral("a prosign")));
        } else if (piece != QLatin1String(" ") &&
                   (code < 0x20 || code == 0x7F || civ::firstUnsendableCharacter(piece, &m_model))) {
            // A control character alone counts as a blank at the ends of a
            // text, so it is named here: inside a text no rig sends it.
            leaveOut(civ::characterName(code), QStringLiteral("cannot be sent by the %1").arg(m_model.nameText()));
        } else {
            append(piece);
        }
        return width;
    }

    void place(const Macro &macro)
    {
        switch (macro.meaning) {
        case Meaning::OwnCall: placeOwnCall(macro); return;
        case Meaning::SerialNumber:
        case Meaning::SerialNumberCut: placeSerialNumber(macro); return;
        default: leaveOut(macro.written, whyLeftOut(macro.meaning));
        }
    }

    void placeOwnCall(const Macro &macro)
    {
        if (m_choices.myCall.isEmpty()) {
            // Once a key, however often its message names the call.
            const QString missing = QStringLiteral("%1: %2 is your call: %3").arg(m_key.key, macro.written, m_choices.callPrompt);
            if (!m_reports.errors->contains(missing))
                m_reports.errors->append(missing);
            return;
        }
        append(m_choices.myCall);
        if (m_reports.callKeys && !m_reports.callKeys->contains(m_key.key))
            m_reports.callKeys->append(m_key.key);
    }

    void placeSerialNumber(const Macro &macro)
    {
        if (!m_assumeNumber && !hasContestNumber(m_model)) {
            leaveOut(macro.written, QStringLiteral("is the serial number, which the %1 does not send").arg(m_model.nameText()));
            return;
        }
        m_out.hasSerial = true;
        append(QStringLiteral("*"));
        if (macro.meaning == Meaning::SerialNumberCut)
            noteOnce(macro.written, QStringLiteral("%1: %2 sends the serial number with 9 and 0 as N and T; it became the "
                                                   "rig's *, which sends the number in the number style set on the rig")
                                        .arg(m_key.key, macro.written));
    }

    void noteOnce(const QString &what, const QString &note)
    {
        if (!m_named.contains(what))
            m_reports.notes->append(note);
        m_named.insert(what);
    }

    void leaveOut(const QString &what, const QString &why)
    {
        noteOnce(what, QStringLiteral("%1: %2 %3, left out").arg(m_key.key, what, why));
        m_dropped = true;
    }

    void append(const QString &s)
    {
        const bool doubledBlank = s == QLatin1String(" ") && m_dropped &&
                                  (m_out.text.isEmpty() || m_out.text.endsWith(QLatin1Char(' ')));
        m_dropped = false;
        if (!doubledBlank)
            m_out.text += s;
    }

    const LoggerKey &m_key;
    const LoggerSyntax &m_syntax;
    const ImportChoices &m_choices;
    const RigModel &m_model;
    Reports m_reports;
    bool m_assumeNumber;
    Built m_out;
    bool m_dropped = false;  // something was left out just before
    QSet<QString> m_named;   // each kind once a key
};

ChosenKey chosenKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^(F|SP)([1-9][0-9]?)$"));
    const QRegularExpressionMatch m = pattern.match(key);
    return {key, m.captured(1) == QLatin1String("SP"), m.hasMatch() ? m.captured(2).toInt() : 0};
}

// What stops an import before a message is read: more keys than memories,
// a key the logger does not have or one chosen twice, a call the rig cannot
// send.
void checkChoices(const LoggerSyntax &syntax, const ImportChoices &choices, const QStringList &chosen, QStringList *errors)
{
    const RigModel &model = *choices.model;
    if (chosen.size() > model.memoryCount)
        errors->append(QStringLiteral("%1 keys chosen, but the %2 has %3 memories")
                           .arg(chosen.size())
                           .arg(model.nameText())
                           .arg(model.memoryCount));
    QSet<QString> seen;
    for (const QString &k : chosen) {
        if (k.isEmpty() || k == ClearKey)  // no key: the memory is left as it is, or cleared
            continue;
        if (const QString fault = syntax.keyFault(chosenKey(k)); !fault.isEmpty())
            errors->append(fault);
        if (seen.contains(k))
            errors->append(QStringLiteral("%1 is chosen twice").arg(k));
        seen.insert(k);
    }
    if (const std::optional<char32_t> bad = civ::firstUnsendableCharacter(choices.myCall, &model))
        errors->append(QStringLiteral("your call %1 holds %2, which the %3 cannot send")
                           .arg(choices.myCall, civ::characterName(*bad), model.nameText()));
}

struct SerialMemory {
    int memory;
    QString key;
};

// The chosen keys' messages into the set's memories; the memories that
// send the serial number, in memory order.
QList<SerialMemory> fillMemories(const QList<LoggerKey> &keys, const LoggerSyntax &syntax, const ImportChoices &choices,
                                 const QStringList &chosen, const Reports &reports, KeyerContents *set)
{
    const RigModel &model = *choices.model;
    const int errorsBefore = int(reports.errors->size());
    QList<SerialMemory> serialMemories;
    for (int m = 0; m < chosen.size(); ++m) {
        const int memory = m + 1;
        const QString &k = chosen.at(m);
        if (k.isEmpty())
            continue;
        if (k == ClearKey) {
            set->memories.insert(memory, QString());
            continue;
        }
        const auto found = std::find_if(keys.begin(), keys.end(), [&](const LoggerKey &l) { return l.key == k; });
        if (found == keys.end()) {
            reports.notes->append(QStringLiteral("%1: not in the file; M%2 left out").arg(k).arg(memory));
            continue;
        }
        const Built built = MemoryText(*found, syntax, choices, reports).build();
        const qsizetype length = civ::preparedKeyerText(built.text, &model).size();
        if (length > model.memoryLength) {
            reports.notes->append(QStringLiteral("%1: %2 characters, longer than the %3 keeps (%4); M%5 left out")
                                      .arg(found->key)
                                      .arg(length)
                                      .arg(model.nameText())
                                      .arg(model.memoryLength)
                                      .arg(memory));
            continue;
        }
        if (built.text.isEmpty()) {
            // An empty memory only when the operator asks for one.
            if (reports.errors->size() == errorsBefore)
                reports.notes->append(
                    QStringLiteral("%1: nothing to send; M%2 left out, the rig's text stays").arg(k).arg(memory));
            continue;
        }
        set->memories.insert(memory, built.text);
        if (built.hasSerial)
            serialMemories.append({memory, k});
    }
    return serialMemories;
}

// The setting that counts the serial number up where the memories send it:
// a count-up switch in each, or one trigger memory (the one chosen, or the
// first). False, with errors, when the trigger chosen sends no number.
bool countSerialNumberUp(const QList<SerialMemory> &serialMemories, const ImportChoices &choices, KeyerContents *set,
                         QStringList *notes, QStringList *errors)
{
    QStringList keyNames;
    for (const SerialMemory &s : serialMemories)
        keyNames << s.key;
    const QString keyList = keyNames.join(QStringLiteral(", "));
    if (!choices.triggerKey.isEmpty() && !keyNames.contains(choices.triggerKey)) {
        errors->append(serialMemories.isEmpty()
                           ? QStringLiteral("trigger %1: no key imported sends the serial number").arg(choices.triggerKey)
                           : QStringLiteral("trigger %1: not a key imported that sends the serial number (%2 %3)")
                                 .arg(choices.triggerKey, keyList,
                                      serialMemories.size() == 1 ? QStringLiteral("does") : QStringLiteral("do")));
        return false;
    }
    if (serialMemories.isEmpty())
        return true;
    if (choices.model->setting(civ::SettingKind::CountUp)) {
        // A count-up switch in each memory: on where the number is sent.
        int mask = 0;
        QStringList memories;
        for (const SerialMemory &s : serialMemories) {
            mask |= 1 << (s.memory - 1);
            memories << QStringLiteral("M%1").arg(s.memory);
        }
        set->settings.insert(civ::SettingKind::CountUp, mask);
        notes->append(QStringLiteral("%1: the count-up switch goes on in %2 and off in the other memories")
                          .arg(keyList, memories.join(QStringLiteral(", "))));
        return true;
    }
    SerialMemory trigger = serialMemories.first();
    for (const SerialMemory &s : serialMemories)
        if (s.key == choices.triggerKey)
            trigger = s;
    set->settings.insert(civ::SettingKind::CountUpTrigger, trigger.memory);
    if (serialMemories.size() > 1)
        notes->append(QStringLiteral("%1 send the serial number; M%2 (%3) counts it up, the others send it as it "
                                     "stands (%4)")
                          .arg(keyList)
                          .arg(trigger.memory)
                          .arg(trigger.key, choices.triggerPrompt));
    return true;
}

}  // namespace

QStringList chosenKeys(Format format, const ImportChoices &choices)
{
    if (!choices.keys.isEmpty())
        return choices.keys;
    const LoggerSyntax &syntax = syntaxOf(format);
    QStringList keys;
    const bool sp = choices.searchAndPounce && syntax.searchAndPounce;
    for (int n = 1; n <= std::min(choices.model->memoryCount, syntax.keysPerPage); ++n)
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
        if (MemoryText(*it, syntaxOf(format), probe, {&notes, &errors}, true).build().hasSerial)
            found << k;
    }
    return found;
}

std::optional<KeyerContents> toMessageSet(const QList<LoggerKey> &keys, Format format, const ImportChoices &choices,
                                          QStringList *notes, QStringList *errors, QStringList *callKeys)
{
    const LoggerSyntax &syntax = syntaxOf(format);
    const QStringList chosen = chosenKeys(format, choices);
    const int errorsBefore = int(errors->size());
    checkChoices(syntax, choices, chosen, errors);
    if (errors->size() > errorsBefore)
        return std::nullopt;

    KeyerContents set;
    set.model = choices.model->nameText();
    const QList<SerialMemory> serialMemories = fillMemories(keys, syntax, choices, chosen, {notes, errors, callKeys}, &set);
    if (errors->size() > errorsBefore)
        return std::nullopt;
    if (!countSerialNumberUp(serialMemories, choices, &set, notes, errors))
        return std::nullopt;
    return set;
}

}  // namespace loggerkeys
