#include "messageset.h"

#include "keyertext.h"
#include "storeresult.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <vector>

namespace {
// A number from a value text, within a range; nothing otherwise.
std::optional<int> number(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}
}  // namespace

namespace {
// Why a memory text cannot go into memory n of a model.
struct Misfit {
    enum What { None, NoMemory, Unsendable, TooLong } what = None;
    char32_t character = 0;
    int length = 0;
};

Misfit memoryMisfit(int n, const QString &text, const RigModel &model)
{
    if (n > model.memoryCount)
        return {Misfit::NoMemory};
    if (const std::optional<char32_t> unsendable = civ::firstUnsendableCharacter(text, &model))
        return {Misfit::Unsendable, *unsendable};
    const int length = int(civ::preparedKeyerText(text, &model).size());
    if (length > model.memoryLength)
        return {Misfit::TooLong, 0, length};
    return {};
}

// The misfit as a fault of the file ("M2 has 62 characters; ...") or as the
// reason a memory was left out ("it has 62 characters; ...").
QString misfitText(int n, const Misfit &misfit, const RigModel &model, bool asFault)
{
    switch (misfit.what) {
    case Misfit::None:
        break;
    case Misfit::NoMemory:
        return QStringLiteral("the %1 has no memory M%2").arg(model.nameText()).arg(n);
    case Misfit::Unsendable:
        return (asFault ? QStringLiteral("M%1: ").arg(n) : QString()) + store::cannotSendText(misfit.character);
    case Misfit::TooLong:
        return QStringLiteral("%1 has %2 characters; the %3 keeps %4")
            .arg(asFault ? QStringLiteral("M%1").arg(n) : QStringLiteral("it"))
            .arg(misfit.length)
            .arg(model.nameText())
            .arg(model.memoryLength);
    }
    return QString();
}

// A setting's value on another model: a named value by its name, a number as
// it is; nothing when the other model has no such setting or value.
std::optional<int> translatedValue(const civ::KeyerSetting &from, int value, const civ::KeyerSetting *to)
{
    if (!to)
        return std::nullopt;
    if (from.choices && to->choices) {
        const QString name = from.choiceCaption(value).trimmed();
        for (int v = to->minimum; v <= to->maximum; ++v)
            if (to->choiceCaption(v).trimmed() == name)
                return v;
        return std::nullopt;
    }
    if (value < to->minimum || value > to->maximum)
        return std::nullopt;
    return value;
}

struct Line {
    int number;
    QString key;
    QString value;
};
}  // namespace

std::optional<KeyerContents> messageset::parse(const QByteArray &contents, const RigModel &target, QStringList *errors,
                                               QStringList *notes)
{
    KeyerContents set;
    QStringList faults;
    QStringList leftOut;
    QSet<QString> seen;
    // A byte-order mark, as some editors write, is not part of the text.
    const QByteArray body = contents.startsWith("\xEF\xBB\xBF") ? contents.mid(3) : contents;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body) {
        if (errors)
            *errors = QStringList{QStringLiteral("the file is not UTF-8 text")};
        return std::nullopt;
    }
    const auto faultAt = [&faults](int line, const QString &what) {
        faults << QStringLiteral("line %1: %2").arg(line).arg(what);
    };

    // The lines first, so that the set is judged by the rig it names
    // wherever that line stands.
    std::vector<Line> lines;
    const QStringList texts = text.split(QLatin1Char('\n'));
    const RigModel *source = &target;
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
        if (seen.contains(key)) {
            faultAt(i + 1, QStringLiteral("'%1' is given twice").arg(key));
            continue;
        }
        seen.insert(key);
        if (key == QLatin1String("model")) {
            const QString name = line.mid(eq + 1).trimmed();
            if (const RigModel *named = civ::findRigModel(name, Qt::CaseInsensitive)) {
                source = named;
                set.model = named->nameText();
            } else {
                faultAt(i + 1, QStringLiteral("'%1' is not a rig model this program knows").arg(name));
            }
            continue;
        }
        lines.push_back({i + 1, key, line.mid(eq + 1)});
    }
    if (seen.contains(QStringLiteral("speed")) && seen.contains(QLatin1String(civ::WpmKey))) {
        for (const Line &line : lines)
            if (line.key == QLatin1String(civ::WpmKey))
                faultAt(line.number, QStringLiteral("give the key speed as speed or as wpm, not both"));
    }
    // A set made for another rig gives what that rig can hold; what this rig
    // cannot is left out and named.
    const bool otherRig = source != &target;
    if (otherRig)
        set.model = target.nameText();

    for (const Line &line : lines) {
        const QString &key = line.key;
        if (key.size() >= 2 && key.at(0) == QLatin1Char('M') && key.mid(1).toInt() >= 1 &&
            QString::number(key.mid(1).toInt()) == key.mid(1)) {
            const int n = key.mid(1).toInt();
            if (const Misfit misfit = memoryMisfit(n, line.value, *source); misfit.what != Misfit::None) {
                faultAt(line.number, misfitText(n, misfit, *source, true));
                continue;
            }
            if (const Misfit misfit = memoryMisfit(n, line.value, target); misfit.what != Misfit::None)
                leftOut << QStringLiteral("M%1 left out: %2").arg(n).arg(misfitText(n, misfit, target, false));
            else
                set.memories.insert(n, civ::preparedKeyerText(line.value, &target));
            continue;
        }
        const bool wpm = key == QLatin1String(civ::WpmKey);
        const std::optional<civ::SettingKind> kind = wpm ? civ::SettingKind::KeySpeed : civ::settingKindForKey(key);
        if (!kind) {
            faultAt(line.number, QStringLiteral("unknown key '%1'").arg(key));
            continue;
        }
        const civ::KeyerSetting *setting = source->setting(*kind);
        if (!setting || (wpm && !setting->hasWpm())) {
            faultAt(line.number, QStringLiteral("the %1 has no %2 setting").arg(source->nameText(), key));
            continue;
        }
        const int low = wpm ? setting->wpmAtMinimum : setting->minimum;
        const int high = wpm ? setting->wpmAtMaximum : setting->maximum;
        std::optional<int> value = number(line.value, low, high);
        if (!value) {
            faultAt(line.number, QStringLiteral("%1 must be a whole number from %2 to %3").arg(key).arg(low).arg(high));
            continue;
        }
        if (wpm)
            value = setting->valueForWpm(*value);
        const civ::KeyerSetting *own = target.setting(*kind);
        if (const std::optional<int> mine = translatedValue(*setting, *value, own))
            set.settings.insert(*kind, *mine);
        else if (!own)
            leftOut << QStringLiteral("%1 left out: the %2 has no %1 setting").arg(key, target.nameText());
        else
            leftOut << QStringLiteral("%1=%2 left out: the %3 does not take it").arg(key, line.value.trimmed(), target.nameText());
    }
    if (errors)
        *errors = faults;
    if (!faults.isEmpty())
        return std::nullopt;
    if (notes) {
        *notes = leftOut;
        if (otherRig)
            notes->prepend(QStringLiteral("the set was made for the %1").arg(source->nameText()));
    }
    return set;
}

QByteArray messageset::format(const KeyerContents &set, const QString &heading)
{
    // A heading is one comment line, whatever it holds.
    QString first = heading.isEmpty() ? QStringLiteral("Tolvane message set") : heading;
    first.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString out = QStringLiteral("# %1\n").arg(first);
    if (!set.model.isEmpty())
        out += QStringLiteral("model=%1\n").arg(set.model);
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        out += QStringLiteral("M%1=%2\n").arg(it.key()).arg(it.value());
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        if (const std::optional<int> value = set.setting(kind.kind))
            out += QStringLiteral("%1=%2\n").arg(QLatin1String(kind.key)).arg(*value);
    return out.toUtf8();
}

std::optional<KeyerContents> messageset::load(const QString &path, const RigModel &target, QStringList *errors,
                                              QStringList *notes)
{
    const auto fail = [errors](const QString &text) {
        if (errors)
            *errors = QStringList{text};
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
    if (contents.size() > MaxFileBytes)
        return fail(QStringLiteral("cannot read %1: it is larger than a message set can be (%2 bytes)")
                        .arg(path)
                        .arg(MaxFileBytes));
    return parse(contents, target, errors, notes);
}

bool messageset::save(const QString &path, const KeyerContents &set, QString *error, const QString &heading)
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
    const QByteArray bytes = format(set, heading);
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
