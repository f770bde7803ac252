// The program's command line, glimmerbox [OPTION] [FILE...]: what to do, and
// the files to open as absolute host paths, every byte of their names kept.
#pragma once

#include "platform/status.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace gb {

struct CommandLine {
    enum class Action {
        Run,     // start (or hand the files to the running program)
        Help,    // usage text on standard output, exit 0
        Version, // "Glimmerbox 2.01" on standard output, exit 0
        Refused, // a message on standard error, exit 2 (bad usage) or 1
    };
    Action action = Action::Run;
    // Absolute host paths in the text form of host names (hostPathText), in
    // the order given; a name that is not UTF-8 keeps its bytes.
    QStringList files;
    // What to print for Help, Version and Refused, as bytes: an option
    // that is not UTF-8 is echoed as it was typed.
    std::string output;
    int exitCode = 0;
};

// Reads the arguments after the program name (as the bytes the program was
// given, after the toolkit took its own options). Options may stand among the
// files and the first one decides; "--" ends them, so a file may start with
// '-'; a lone "-" is a file. Relative
// names are taken from `currentFolder` (a host path as text); it is needed
// only when such a name is given, and its reason is reported when it could
// not be read.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const Expected<QString>& currentFolder);

// The arguments without the toolkit's own options (-style fusion,
// --platform offscreen, -reverse), which the application object takes out
// later: for reading the command line before there is one. Everything after
// "--" is kept.
std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& args);

// The arguments argv[1] to argv[argc - 1], byte for byte.
std::vector<std::string> argumentBytes(int argc, const char* const* argv);

// Writes a Help, Version or Refused outcome's text where it belongs and
// gives the exit status.
int printCommandLineOutcome(const CommandLine& line);

} // namespace gb
