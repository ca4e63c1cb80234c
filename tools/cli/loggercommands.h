// import and export: a contest logger's function-key file into a message
// set and a message set into one. Neither talks to the rig.
#pragma once

#include "keyercontents.h"
#include "loggerkeys.h"

#include <QCommandLineParser>

namespace cli {

// The set as the logger's file at output: a new file, or the logger's own
// with only its key lines replaced; what the logger cannot take is named
// (after source, when given). False, with the reason said, when nothing
// was written.
// Why --page does not go with the format, or nothing; searchAndPounce
// says whether it asks for the Search-and-Pounce keys.
QString pageFault(const QCommandLineParser &parser, loggerkeys::Format format, bool *searchAndPounce);

int writeLoggerFile(const KeyerContents &set, loggerkeys::Format format, const QString &output, bool searchAndPounce,
                     const QString &source = QString());

int importCommand(const QCommandLineParser &parser);
int exportCommand(const QCommandLineParser &parser);

}  // namespace cli
