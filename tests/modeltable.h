// The rig models for the tests, in one place. Two kinds of use:
// - publishedModels(): what each model's maker publishes (docs/models.md
//   names the source of each fact and says which are second-hand), written
//   by hand, in the order of the rig menu. Only the test of the program's
//   model rows reads it; it never takes its values from those rows.
// - addModelRows() and refusedCharacter(): data rows taken from the
//   program's own rows, for tests of something else (the window, the CLI)
//   that must hold for whatever the rows say.
#pragma once

#include "keyertext.h"
#include "rigmodels.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace modeltable {

struct PublishedModel {
    QString name;
    int id;
    int memories;
    int length;
    bool lengthPublished;
    // Each setting as "key item coding range", in the order they are read
    // and stored, with the captions of named values and the WPM scale.
    QStringList settings;
    QString sendable;  // a text every character of which the rig takes
    QString refused;   // characters it does not take
    bool keepsLowerCase = false;  // lower case is sent as typed, not in upper case
};

inline const QList<PublishedModel> &publishedModels()
{
    static const QList<PublishedModel> models = [] {
        const QString printable = QStringLiteral("CQ TEST de k1abc ~{}|\\_=+-");
        const QString keyer = QStringLiteral("CQ TEST DE K1ABC 5NN ^AR ? / , . @ *");
        const QString keyerNoAt = QStringLiteral("CQ TEST DE K1ABC 5NN ^AR ? / , . *");
        const QString notKeyer = QStringLiteral("-=!\"~#$%(+");
        // The raw value everywhere; a scale in words per minute only where a
        // rig's command table prints one.
        const QString speed = QStringLiteral("speed 14 0C Bcd 0..255");
        const QString speedWpm = QStringLiteral("speed 14 0C Bcd 0..255 = 6..48 WPM");
        const QString laterStyles = QStringLiteral("(Normal, 190 as ANO, 190 as ANT, 90 as NO, 90 as NT)");
        // One item byte each, the trigger counted from 00 = M1.
        const auto classic = [&speed](const char *style, const char *trigger, const char *number) {
            return QStringList{speed,
                               QStringLiteral("style 1A 05 %1 Byte 0..4 (Normal, 190 as ANO, 90 as NO, 190 as ANT, 90 as NT)")
                                   .arg(QLatin1String(style)),
                               QStringLiteral("trigger 1A 05 %1 MemoryFrom0 1..4").arg(QLatin1String(trigger)),
                               QStringLiteral("serial 1A 05 %1 Bcd 1..9999").arg(QLatin1String(number))};
        };
        // Two item bytes each, the trigger counted from 01 = M1, the styles in another order.
        const auto later = [&](const QString &speedRow, int memories, const char *style, const char *trigger,
                               const char *number) {
            return QStringList{speedRow,
                               QStringLiteral("style 1A 05 %1 Byte 0..4 %2").arg(QLatin1String(style), laterStyles),
                               QStringLiteral("trigger 1A 05 %1 MemoryFrom1 1..%2").arg(QLatin1String(trigger)).arg(memories),
                               QStringLiteral("serial 1A 05 %1 Bcd 1..9999").arg(QLatin1String(number))};
        };
        return QList<PublishedModel>{
            {"IC-746", 0x56, 4, 50, true, {speed}, printable, QStringLiteral("\u00e9\t")},
            {"IC-746Pro", 0x66, 4, 50, true, classic("51", "52", "53"), printable, QStringLiteral("\u00e9")},
            {"IC-756Pro", 0x5C, 4, 55, true, {speed}, printable, QStringLiteral("\u00fd")},
            {"IC-756Pro2", 0x64, 4, 55, true, classic("47", "48", "49"), printable, QStringLiteral("\u00fe")},
            {"IC-7410", 0x80, 4, 70, true, later(speedWpm, 4, "00 65", "00 66", "00 67"),
             keyer + QStringLiteral(" cq test"), notKeyer, true},
            {"IC-9100", 0x7C, 4, 70, true, later(speed, 4, "00 92", "00 93", "00 94"),
             keyer + QStringLiteral(" cq test"), notKeyer, true},
            {"IC-7000", 0x70, 4, 70, true, later(speed, 4, "00 97", "00 98", "00 99"), keyer, notKeyer},
            {"IC-7700", 0x74, 4, 70, true, {speed}, keyer, notKeyer},
            {"IC-7300", 0x94, 8, 70, true, later(speedWpm, 8, "01 55", "01 56", "01 57"), keyer, notKeyer},
            {"IC-9700", 0xA2, 8, 70, true, later(speedWpm, 8, "02 18", "02 19", "02 20"), keyer, notKeyer},
            {"IC-705", 0xA4, 8, 70, true, later(speed, 8, "02 46", "02 47", "02 48"), keyer, notKeyer},
            {"IC-7610", 0x98, 8, 70, true, later(speedWpm, 8, "02 22", "02 23", "02 24"), keyer, notKeyer},
            {"IC-7851", 0x8E, 8, 70, true, {speed}, keyer, notKeyer},
            {"IC-756ProIII", 0x6E, 4, 55, false, {speed}, keyerNoAt + QStringLiteral(" cq test"),
             QStringLiteral("@-=!"), true},
            {"IC-7800", 0x6A, 4, 70, false, {speed}, keyerNoAt, QStringLiteral("@-=!")},
            {"IC-7100", 0x88, 4, 70, false, later(speedWpm, 4, "01 29", "01 30", "01 31"), printable.toUpper(),
             QStringLiteral("\u00e9")},
            {"IC-7300MK2", 0xB6, 8, 70, false,
             {speedWpm, QStringLiteral("style 1A 05 02 08 Byte 0..4 ") + laterStyles,
              QStringLiteral("countup 1A 05 02 09 SwitchPerMemory 0..255"),
              QStringLiteral("serial 1A 05 02 17 Bcd 1..9999")},
             printable.toUpper(), QStringLiteral("\u00e9")},
            {"IC-905", 0xAC, 8, 70, false, {speed}, keyer, notKeyer},
        };
    }();
    return models;
}

// A column "model" and a row for each model of the program's table, named
// by the model: the test takes what it needs from the model's row.
inline void addModelRows()
{
    QTest::addColumn<QString>("model");
    for (const RigModel &m : civ::rigModels())
        QTest::newRow(m.name) << m.nameText();
}

// A printable ASCII sign (neither letter nor digit) the model's memories do not take, or none.
// Each model gets another one where it can (by its place in the table), so
// that the models together try many.
inline QString refusedCharacter(const RigModel &Model)
{
    QString refused;
    for (char32_t c = U'!'; c <= U'~'; ++c)
        if (!QChar::isLetterOrNumber(c) && civ::firstUnsendableCharacter(QString(QChar(char16_t(c))), &Model))
            refused += QChar(char16_t(c));
    if (refused.isEmpty())
        return QString();
    const std::ptrdiff_t place = &Model - civ::rigModels().data();
    return refused.at(qsizetype(place) % refused.size());
}

}  // namespace modeltable
