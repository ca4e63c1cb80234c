#include "messageset.h"

#include "keyertext.h"
#include "storeresult.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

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

std::optional<KeyerContents> messageset::parse(const QByteArray &contents, const RigModel &target, QStringList *errors)
{
    KeyerContents set;
    QStringList faults;
    QSet<QString> seen;
    // A byte-order mark, as some editors write, is not part of the text.
    const QByteArray body = contents.startsWith("\xEF\xBB\xBF") ? contents.mid(3) : contents;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body) {
        if (errors)
            *errors = QStringList{QStringLiteral("the file is not UTF-8 text")};
        return std::nullopt;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto fault = [&faults, i](const QString &what) { faults << QStringLiteral("line %1: %2").arg(i + 1).arg(what); };
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            fault(QStringLiteral("not of the form key=value"));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (seen.contains(key)) {
            fault(QStringLiteral("'%1' is given twice").arg(key));
            continue;
        }
        seen.insert(key);

        if (key == QLatin1String("model")) {
            if (!civ::findRigModel(value.trimmed()))
                fault(QStringLiteral("'%1' is not a rig model this program knows").arg(value.trimmed()));
            set.model = value.trimmed();
        } else if (key.size() >= 2 && key.at(0) == QLatin1Char('M') && key.mid(1).toInt() >= 1 &&
                   QString::number(key.mid(1).toInt()) == key.mid(1)) {
            const int n = key.mid(1).toInt();
            const QString prepared = civ::preparedKeyerText(value, &target);
            const std::optional<char32_t> unsendable = civ::firstUnsendableCharacter(value, &target);
            if (n > target.memoryCount)
                fault(QStringLiteral("the %1 has no memory M%2").arg(QLatin1String(target.name)).arg(n));
            else if (unsendable)
                fault(QStringLiteral("M%1: %2").arg(n).arg(store::cannotSendText(*unsendable)));
            else if (prepared.size() > target.memoryLength)
                fault(QStringLiteral("M%1 has %2 characters; the %3 keeps %4")
                          .arg(n)
                          .arg(prepared.size())
                          .arg(QLatin1String(target.name))
                          .arg(target.memoryLength));
            else
                set.memories.insert(n, prepared);
        } else if (const std::optional<civ::SettingKind> kind = civ::settingKindForKey(key)) {
            const civ::KeyerSetting *setting = target.setting(*kind);
            if (!setting)
                fault(QStringLiteral("the %1 has no %2 setting").arg(QLatin1String(target.name), key));
            else if (const std::optional<int> v = number(value, setting->minimum, setting->maximum))
                set.settings.insert(*kind, *v);
            else
                fault(QStringLiteral("%1 must be a whole number from %2 to %3")
                          .arg(key)
                          .arg(setting->minimum)
                          .arg(setting->maximum));
        } else {
            fault(QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    if (errors)
        *errors = faults;
    if (!faults.isEmpty())
        return std::nullopt;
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

std::optional<KeyerContents> messageset::load(const QString &path, const RigModel &target, QStringList *errors)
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
    return parse(contents, target, errors);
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
