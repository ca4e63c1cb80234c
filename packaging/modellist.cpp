// Writes a packaging file with the rig list taken from the program's model
// table, so that the manual pages and the software-centre entry name every
// rig the Rig menu offers, in menu order.
//
// Usage: tolvane-modellist TEMPLATE OUTPUT
//
// Each "@MODELS|WORD|FORM@" in the template becomes the list of models:
// "IC-746, IC-746Pro (also the IC-7400), ... and IC-905", with WORD before
// the last one and FORM ("(also the %1)") naming the other names of a rig.
#include "rigmodels.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

QString modelList(const QString &lastWord, const QString &aliasForm)
{
    QStringList names;
    for (const RigModel &model : civ::rigModels()) {
        QString name = model.nameText();
        if (model.alsoKnownAs)
            name += QLatin1Char(' ') + aliasForm.arg(QLatin1String(model.alsoKnownAs));
        names << name;
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QLatin1Char(' ') + lastWord + QLatin1Char(' ') + last;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvane-modellist TEMPLATE OUTPUT\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tolvane-modellist: cannot read %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    static const QRegularExpression placeholder(QStringLiteral("@MODELS\\|([^|@]*)\\|([^|@]*)@"));
    int replaced = 0;
    for (QRegularExpressionMatch m = placeholder.match(text); m.hasMatch(); m = placeholder.match(text)) {
        text.replace(m.capturedStart(), m.capturedLength(), modelList(m.captured(1), m.captured(2)));
        ++replaced;
    }
    if (replaced == 0) {
        std::fprintf(stderr, "tolvane-modellist: %s holds no @MODELS|WORD|FORM@\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = text.toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "tolvane-modellist: cannot write %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
