#include "messageset.h"

#include "civcommands.h"
#include "civtext.h"
#include "itemkeys.h"
#include "keyertext.h"
#include "memoryfit.h"
#include "storeresult.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <vector>

namespace {
// The line that marks a set of texts as a read found them.
const QString TextsKey = QStringLiteral("texts");
const QString AsReadValue = QStringLiteral("as-read");

// A setting's value on another model: a named value by its name, a number as
// it is; nothing when the other model has no such setting or value.
std::optional<int> translatedValue(const civ::KeyerSetting &from, int value, const civ::KeyerSetting *to)
{
    if (!to || from.isSwitchPerMemory() != to->isSwitchPerMemory())
        return std::nullopt;
    if (from.choices && to->choices) {
        const QString name = from.choiceCaption(value).trimmed();
        for (int v = to->minimum; v <= to->maximum; ++v)
            if (to->choiceCaption(v).trimmed() == name)
                return v;
        return std::nullopt;
    }
    if (!to->holds(value))
        return std::nullopt;
    return value;
}

struct Line {
    int number;
    QString key;
    QString value;
};

// Reads a set's lines for a target rig. The set is judged by the rig its
// "model" line names (source), wherever that line stands: what that rig
// cannot hold is a fault of the set; what it can but the target cannot is
// left out and named.
class SetReader {
public:
    explicit SetReader(const RigModel &target) : source(&target), m_target(target) {}

    void read(const QString &text)
    {
        const std::vector<Line> lines = valueLines(text);
        checkSpeedGivenOnce(lines);
        if (otherRig())
            set.model = m_target.nameText();
        for (const Line &line : lines) {
            if (const std::optional<int> memory = items::memoryOfKey(line.key))
                readMemory(line, *memory);
            else
                readSetting(line);
        }
    }

    bool otherRig() const { return source != &m_target; }

    // What the read found: the set, the faults that refuse it, what the
    // target cannot take, the rig the set names and how its texts are meant.
    KeyerContents set;
    QStringList faults;
    QStringList leftOut;
    const RigModel *source;
    bool asRead = false;

private:
    void faultAt(int line, const QString &what) { faults << QStringLiteral("line %1: %2").arg(line).arg(what); }

    // The lines of key=value that give items, in their order; the lines
    // that say how to read them (model, texts) are taken here, first.
    std::vector<Line> valueLines(const QString &text)
    {
        std::vector<Line> lines;
        const QStringList texts = text.split(QLatin1Char('\n'));
        for (int i = 0; i < texts.size(); ++i) {
            QString line = texts.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
                continue;
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) {
                faultAt(i + 1, QStringLiteral("not of the form key=value"));
                continue;
            }
            const QString key = line.left(eq).trimmed();
            if (m_seen.contains(key)) {
                faultAt(i + 1, QStringLiteral("'%1' is given twice").arg(key));
                continue;
            }
            m_seen.insert(key);
            const QString value = line.mid(eq + 1);
            if (key == QLatin1String("model"))
                readModel(i + 1, value.trimmed());
            else if (key == TextsKey)
                readTextForm(i + 1, value.trimmed());
            else
                lines.push_back({i + 1, key, value});
        }
        return lines;
    }

    void readModel(int number, const QString &name)
    {
        if (const RigModel *named = civ::findRigModel(name, Qt::CaseInsensitive)) {
            source = named;
            set.model = named->nameText();
        } else {
            faultAt(number, QStringLiteral("'%1' is not a rig model this program knows").arg(name));
        }
    }

    void readTextForm(int number, const QString &value)
    {
        if (value == AsReadValue)
            asRead = true;
        else
            faultAt(number, QStringLiteral("texts can only be %1").arg(AsReadValue));
    }

    void checkSpeedGivenOnce(const std::vector<Line> &lines)
    {
        if (!m_seen.contains(QStringLiteral("speed")) || !m_seen.contains(QLatin1String(civ::WpmKey)))
            return;
        for (const Line &line : lines)
            if (line.key == QLatin1String(civ::WpmKey))
                faultAt(line.number, QStringLiteral("give the key speed as speed or as wpm, not both"));
    }

    // A typed text is stored as the target prepares it; a text as read, as
    // the rig held it (escapes undone, blanks at the ends gone).
    void readMemory(const Line &line, int n)
    {
        QString text = line.value;
        const TextForm textForm = asRead ? TextForm::AsRead : TextForm::Typed;
        if (asRead) {
            QString why;
            const std::optional<QString> raw = messageset::unescapedText(line.value, &why);
            if (!raw) {
                faultAt(line.number, QStringLiteral("M%1: %2").arg(n).arg(why));
                return;
            }
            text = trimmedBlanks(*raw);
        }
        if (const auto misfit = memoryfit::check(n, text, *source, textForm))
            faultAt(line.number, memoryfit::describe(n, misfit, *source, true));
        else if (const auto misfit = memoryfit::check(n, text, m_target, textForm))
            leftOut << QStringLiteral("M%1 left out: %2").arg(n).arg(memoryfit::describe(n, misfit, m_target, false));
        else
            set.memories.insert(n, asRead ? text : civ::preparedKeyerText(text, &m_target));
    }

    void readSetting(const Line &line)
    {
        const bool wpm = line.key == QLatin1String(civ::WpmKey);
        const std::optional<civ::SettingKind> kind = wpm ? civ::SettingKind::KeySpeed : civ::settingKindForKey(line.key);
        if (!kind) {
            faultAt(line.number, QStringLiteral("unknown key '%1'").arg(line.key));
            return;
        }
        const civ::KeyerSetting *setting = source->setting(*kind);
        if (!setting) {
            faultAt(line.number, QStringLiteral("the %1 has no %2 setting").arg(source->nameText(), line.key));
            return;
        }
        if (wpm && !setting->hasWpm()) {
            faultAt(line.number, messageset::noWpmScaleText(*source));
            return;
        }
        if (setting->isSwitchPerMemory())
            readMemoryList(line, *kind, *setting);
        else
            readNumber(line, *kind, *setting, wpm);
    }

    void readMemoryList(const Line &line, civ::SettingKind kind, const civ::KeyerSetting &setting)
    {
        const std::optional<int> mask = civ::memoryListMask(line.value, source->memoryCount);
        if (!mask)
            faultAt(line.number, messageset::memoryListFault(line.key, source->memoryCount));
        else
            takeSetting(line, kind, setting, *mask);
    }

    void readNumber(const Line &line, civ::SettingKind kind, const civ::KeyerSetting &setting, bool wpm)
    {
        // A rig's own value may lie beyond the usual range.
        const bool held = asRead && !wpm;
        const int low = wpm ? setting.wpmAtMinimum : held ? messageset::carriedRange(setting).first : setting.minimum;
        const int high = wpm ? setting.wpmAtMaximum : held ? messageset::carriedRange(setting).second : setting.maximum;
        const std::optional<int> value = items::wholeNumber(line.value, low, high);
        if (!value)
            faultAt(line.number, QStringLiteral("%1 must be a whole number from %2 to %3").arg(line.key).arg(low).arg(high));
        else if (held && !otherRig())
            set.settings.insert(kind, *value);
        else
            takeSetting(line, kind, setting, wpm ? *setting.valueForWpm(*value) : *value);
    }

    // A value of the source's setting, as the target takes it; named as
    // left out where the target has no such setting or value.
    void takeSetting(const Line &line, civ::SettingKind kind, const civ::KeyerSetting &from, int value)
    {
        const civ::KeyerSetting *own = m_target.setting(kind);
        if (const std::optional<int> mine = translatedValue(from, value, own))
            set.settings.insert(kind, *mine);
        else if (!own)
            leftOut << QStringLiteral("%1 left out: the %2 has no %1 setting").arg(line.key, m_target.nameText());
        else
            leftOut << QStringLiteral("%1=%2 left out: the %3 does not take it")
                           .arg(line.key, line.value.trimmed(), m_target.nameText());
    }

    const RigModel &m_target;
    QSet<QString> m_seen;
};
}  // namespace

QString messageset::escapedText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            out += QStringLiteral("\\x%1").arg(QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper());
        else
            out += c;
    }
    return out;
}

std::optional<QString> messageset::unescapedText(const QString &text, QString *error)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\')) {
            out += text.at(i);
            continue;
        }
        if (text.mid(i + 1, 1) == QLatin1String("\\")) {
            out += QLatin1Char('\\');
            ++i;
            continue;
        }
        const QString hex = text.mid(i + 2, 2);
        const auto isHex = [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        };
        if (text.mid(i + 1, 1) != QLatin1String("x") || hex.size() != 2 || !isHex(hex.at(0)) || !isHex(hex.at(1))) {
            if (error)
                *error = QStringLiteral("'%1' is no escape: write \\\\ for a backslash, \\xNN for a byte")
                             .arg(text.mid(i, 4));
            return std::nullopt;
        }
        out += QChar(char16_t(hex.toUInt(nullptr, 16)));
        i += 3;
    }
    return out;
}

QString messageset::valueText(civ::SettingKind kind, int value)
{
    return kind == civ::SettingKind::CountUp ? civ::memoryListText(value) : QString::number(value);
}

QString messageset::memoryListFault(const QString &key, int memories)
{
    return QStringLiteral("%1 must be memory numbers from 1 to %2 separated by commas (\"1,3\"), or none")
        .arg(key)
        .arg(memories);
}

QString messageset::noWpmScaleText(const RigModel &model)
{
    return QStringLiteral("the %1's key speed has no known scale in words per minute").arg(model.nameText());
}

std::pair<int, int> messageset::carriedRange(const civ::KeyerSetting &setting)
{
    switch (setting.coding) {
    case civ::ValueCoding::Byte:
    case civ::ValueCoding::MemoryFrom1:
        return {0, 255};
    case civ::ValueCoding::MemoryFrom0:
        return {1, 256};
    case civ::ValueCoding::Bcd:
        return {0, 9999};
    case civ::ValueCoding::SwitchPerMemory:
        break;  // a mask has no value beyond its memories
    }
    return {setting.minimum, setting.maximum};
}

std::optional<KeyerContents> messageset::parse(const QByteArray &contents, const RigModel &target, QStringList *errors,
                                               QStringList *notes, TextForm *form)
{
    // A byte-order mark, as some editors write, is not part of the text.
    const QByteArray body = contents.startsWith("\xEF\xBB\xBF") ? contents.mid(3) : contents;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body) {
        if (errors)
            *errors = QStringList{QStringLiteral("the file is not UTF-8 text")};
        return std::nullopt;
    }
    SetReader reader(target);
    reader.read(text);
    if (errors)
        *errors = reader.faults;
    if (!reader.faults.isEmpty())
        return std::nullopt;
    if (form)
        *form = reader.asRead ? TextForm::AsRead : TextForm::Typed;
    if (notes) {
        *notes = reader.leftOut;
        if (reader.otherRig())
            notes->prepend(QStringLiteral("the set was made for the %1").arg(reader.source->nameText()));
    }
    return reader.set;
}

QByteArray messageset::format(const KeyerContents &set, const QString &heading, TextForm form)
{
    const bool asRead = form == TextForm::AsRead;
    // A heading is one comment line, whatever it holds.
    QString first = heading.isEmpty() ? QStringLiteral("Tolvane message set") : heading;
    first.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString out = QStringLiteral("# %1\n").arg(first);
    if (!set.model.isEmpty())
        out += QStringLiteral("model=%1\n").arg(set.model);
    if (asRead)
        out += QStringLiteral("%1=%2\n").arg(TextsKey, AsReadValue);
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        out += items::memoryKey(it.key()) + QLatin1Char('=') + (asRead ? escapedText(it.value()) : it.value()) +
               QLatin1Char('\n');
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        if (const std::optional<int> value = set.setting(kind.kind))
            out += QStringLiteral("%1=%2\n").arg(QLatin1String(kind.key), messageset::valueText(kind.kind, *value));
    return out.toUtf8();
}

std::optional<QByteArray> messageset::readFile(const QString &path, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // Only a regular file of a message set's size is read: a FIFO would
    // block the open, a device or a huge file would never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("cannot read %1: it is not a regular file").arg(path));
    if (info.size() > MaxFileBytes)
        return fail(QStringLiteral("cannot read %1: it has %2 bytes, more than a message set can have (%3)")
                        .arg(path)
                        .arg(info.size())
                        .arg(MaxFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray contents = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (contents.size() > MaxFileBytes)
        return fail(QStringLiteral("cannot read %1: it is larger than a message set can be (%2 bytes)")
                        .arg(path)
                        .arg(MaxFileBytes));
    return contents;
}

std::optional<KeyerContents> messageset::load(const QString &path, const RigModel &target, QStringList *errors,
                                              QStringList *notes, TextForm *form)
{
    QString error;
    const std::optional<QByteArray> contents = readFile(path, &error);
    if (!contents) {
        if (errors)
            *errors = QStringList{error};
        return std::nullopt;
    }
    return parse(*contents, target, errors, notes, form);
}

bool messageset::save(const QString &path, const KeyerContents &set, QString *error, const QString &heading,
                      TextForm form)
{
    return saveBytes(path, format(set, heading, form), error);
}

bool messageset::saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error, &path](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    };
    // A set replaces only a regular file: a device node or a FIFO in its
    // place would be replaced by a file.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    // Unbuffered, so that a full disk fails the write itself, before the
    // new file is renamed over the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
