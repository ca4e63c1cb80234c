// Command line of the rigsim program.
#pragma once

#include "rigsim.h"

#include <string>
#include <vector>

namespace rigsim {

struct CommandLine {
    Options options;
    std::string stateFile;  // write the JSON state here instead of stdout
    bool help = false;
    bool listModels = false;
};

// Parses the arguments after the program name. Returns an error text, or ""
// on success.
std::string parseCommandLine(const std::vector<std::string> &args, CommandLine &out);

std::string usageText();

}  // namespace rigsim
