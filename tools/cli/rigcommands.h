// The commands that read the rig first: read, write, save, load and diff.
// Each returns the exit status.
#pragma once

#include <QCommandLineParser>

namespace cli {

int readCommand(const QCommandLineParser &parser);
int writeCommand(const QCommandLineParser &parser);
int saveCommand(const QCommandLineParser &parser);
int loadCommand(const QCommandLineParser &parser);
int diffCommand(const QCommandLineParser &parser);

}  // namespace cli
