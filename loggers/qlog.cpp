// QLog's CW shortcut profiles: seven keys F1..F7 a profile, kept in its
// database (qlogdatabase.cpp reads it; it is never written). Its macros are
// names in angle brackets (its CWConsoleWidget::expandMacros).
#include "loggerformat.h"
#include "qlogdatabase.h"

#include <QHash>

namespace loggerkeys {
namespace {

// QLog's macros by name, without the angle brackets. QLog puts the message
// in upper case before it replaces them, so a name is taken in any case.
Meaning tagMacro(const QString &name)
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

// A name in angle brackets is a macro; anything else QLog sends as it
// stands.
std::optional<Macro> macroAt(const QString &in, qsizetype at)
{
    if (in.at(at) != QLatin1Char('<'))
        return std::nullopt;
    static const QRegularExpression tag(QStringLiteral("^<([A-Za-z]+)>"));
    const QRegularExpressionMatch m = tag.match(QStringView(in).mid(at));
    if (!m.hasMatch())
        return std::nullopt;
    return Macro{m.captured(0), tagMacro(m.captured(1))};
}

QString keyFault(const ChosenKey &key)
{
    if (!key.searchAndPounce && key.number >= 1 && key.number <= QlogKeyCount)
        return QString();
    return QStringLiteral("%1 is not one of QLog's keys (F1..F7)").arg(key.name);
}

}  // namespace

const LoggerSyntax &qlogSyntax()
{
    static const LoggerSyntax syntax = [] {
        LoggerSyntax s;
        s.format = Format::Qlog;
        s.formatName = QStringLiteral("qlog");
        s.loggerName = QStringLiteral("QLog");
        s.keysPerPage = QlogKeyCount;
        s.keyFault = keyFault;
        s.macroAt = macroAt;
        return s;
    }();
    return syntax;
}

}  // namespace loggerkeys
