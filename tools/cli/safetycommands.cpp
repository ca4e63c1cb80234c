#include "safetycommands.h"

#include "backups.h"
#include "contentsdiff.h"
#include "itemkeys.h"
#include "keyertext.h"
#include "messageset.h"
#include "rigmodels.h"
#include "storeresult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace cli {
namespace {

// Exit status of diff when the rig and the set differ.
constexpr int Differ = 1;

// A value as the output shows it: a text in double quotes, a number as it
// is (a speed with its words per minute where the rig's scale is known),
// "nothing" for what the read did not find.
QString shown(const KeyerContents &contents, const store::Item &item, const RigModel &model)
{
    if (item.isMemory()) {
        const auto it = contents.memories.constFind(item.memory);
        return it == contents.memories.constEnd() ? QStringLiteral("nothing")
                                                  : QLatin1Char('"') + messageset::escapedText(*it) + QLatin1Char('"');
    }
    const std::optional<int> value = contents.setting(item.kind);
    if (!value)
        return QStringLiteral("nothing");
    QString text = messageset::valueText(item.kind, *value);
    if (const civ::KeyerSetting *row = model.setting(item.kind))
        if (const std::optional<int> wpm = row->wpmForValue(*value))
            text += QStringLiteral(" (%1 WPM)").arg(*wpm);
    return text;
}

// The items of a set in the order a store writes them: memories, then the
// settings in the order of the kinds.
QList<store::Item> items(const KeyerContents &set)
{
    QList<store::Item> list;
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        list << store::Item::forMemory(it.key());
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        if (set.setting(kind.kind))
            list << store::Item::forSetting(kind.kind);
    return list;
}

}  // namespace

KeyerContents changes(const CliOptions &options, const KeyerContents &held, bool all)
{
    return all ? options.values : contentsdiff::differing(options.values, held, *options.model, options.form);
}

void printDifferences(CliRun &run, const KeyerContents &held)
{
    const KeyerContents differing = changes(run.options(), held, false);
    for (const store::Item &item : items(differing))
        std::printf("%s: rig %s, file %s\n", qUtf8Printable(items::key(item)),
                    qUtf8Printable(shown(held, item, *run.options().model)),
                    qUtf8Printable(shown(differing, item, *run.options().model)));
    // The set's contest number, which a load leaves out: shown where it
    // differs, and not counted, since the rig counts its own on.
    const civ::SettingKind serial = civ::SettingKind::PresentNumber;
    if (const std::optional<int> number = run.options().serialLeftOut; number && held.setting(serial) != number) {
        KeyerContents set;
        set.settings.insert(serial, *number);
        const store::Item item = store::Item::forSetting(serial);
        std::printf("%s: rig %s, file %s (not counted: load leaves it out; --with-serial counts and writes it)\n",
                    qUtf8Printable(items::key(item)), qUtf8Printable(shown(held, item, *run.options().model)),
                    qUtf8Printable(shown(set, item, *run.options().model)));
    }
    run.finish(differing.isEmpty() ? exitcode::Done : Differ);
}

void noteSerialLeftOut(const CliOptions &options, const KeyerContents &held)
{
    const civ::SettingKind serial = civ::SettingKind::PresentNumber;
    const std::optional<int> number = options.serialLeftOut;
    if (number && held.setting(serial) != number)
        printError(QStringLiteral("%1=%2 left out; --with-serial writes it")
                       .arg(items::key(store::Item::forSetting(serial)), messageset::valueText(serial, *number)));
}

void printPlannedWrites(CliRun &run, const KeyerContents &held)
{
    noteSerialLeftOut(run.options(), held);
    const KeyerContents writes = changes(run.options(), held, run.options().all);
    if (writes.isEmpty())
        std::printf("nothing to write: the rig holds it already\n");
    for (const store::Item &item : items(writes))
        std::printf("would write %s: %s (the rig holds %s)\n", qUtf8Printable(items::key(item)),
                    qUtf8Printable(shown(writes, item, *run.options().model)),
                    qUtf8Printable(shown(held, item, *run.options().model)));
    run.finish(exitcode::Done);
}

int listBackups(const QCommandLineParser &parser)
{
    const QString folder = backups::defaultFolder();
    const QList<backups::Backup> found = backups::list(folder);
    const bool json = parser.isSet(QStringLiteral("json"));
    QJsonArray array;
    for (const backups::Backup &b : found) {
        const QString m1 = b.contents ? b.contents->memories.value(1) : QString();
        const QString m1Shown = QLatin1Char('"') + messageset::escapedText(m1) + QLatin1Char('"');
        if (!b.contents)
            printError(QStringLiteral("%1: %2").arg(b.path, b.error));
        if (json) {
            QJsonObject o;
            o.insert(QStringLiteral("time"), b.time.toString(Qt::ISODateWithMs));
            o.insert(QStringLiteral("model"), b.model);
            o.insert(QStringLiteral("address"), civ::modelIdText(b.address));
            if (b.contents)
                o.insert(QStringLiteral("M1"), m1);
            o.insert(QStringLiteral("path"), b.path);
            array.append(o);
        } else {
            // Time, model, address and M1 in columns, the path last.
            std::printf("%s  %-10s  %s  %-30s  %s\n",
                        qUtf8Printable(b.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                        qUtf8Printable(b.model), qUtf8Printable(civ::modelIdText(b.address)),
                        qUtf8Printable(b.contents ? m1Shown : QStringLiteral("(unreadable)")),
                        qUtf8Printable(b.path));
        }
    }
    if (json) {
        std::fputs(QJsonDocument(array).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
    } else if (found.isEmpty()) {
        printError(QStringLiteral("no backups in %1").arg(folder));
    }
    return exitcode::Done;
}

}  // namespace cli
