// Reading the command line: options, the end of options, files made absolute.
#include "shell/command_line.h"

#include "platform/host_names.h"

#include <cstdio>
#include <set>

namespace gb {

namespace {

// The full help, printed for -h or --help; its first line is also cut out as the usage line of
// every bad-usage message, so the "Usage:" line must stay first.
const std::string kHelp =
    "Usage: glimmerbox [OPTION] [FILE...]\n"
    "Browse and view pictures, play MIDI music, wave sounds, video and audio CDs,\n"
    "and change the logo screens of a Windows 95 install.\n"
    "\n"
    "Each FILE opens on the page that shows its kind: a picture on the Image page,\n"
    "a MIDI file on the Music page, a wave sound on the Sound page, a clip on the\n"
    "Video page. When Glimmerbox already runs for the same prefix, the files are\n"
    "handed to it and its window comes to the front.\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n"
    "  --              end of options: every argument after it is a FILE\n"
    "\n"
    "The prefix (drives and the Windows directory setting) is $GLIMMERBOX_PREFIX,\n"
    "else $XDG_DATA_HOME/glimmerbox, else ~/.local/share/glimmerbox.\n"
    "\n"
    "Exit status: 0 when Glimmerbox ran or handed the files over, 1 when it could\n"
    "not start or hand them over, 2 for a command line it does not understand.\n";

// The first line of the help.
const std::string kUsageLine = kHelp.substr(0, kHelp.find('\n') + 1);

const std::string kVersion = "Glimmerbox 2.01\n";

// Builds a Refused outcome: the message gets the "glimmerbox: " prefix and a final newline, and
// printCommandLineOutcome writes it to standard error and returns the given status.
CommandLine refused(std::string message, int exitCode) {
    CommandLine line;
    line.action = CommandLine::Action::Refused;
    line.output = "glimmerbox: " + std::move(message) + "\n";
    line.exitCode = exitCode;
    return line;
}

// Bad usage always exits with 2; for "-x" the output is "glimmerbox: unknown option '-x'", the
// usage line, then the pointer to --help.
CommandLine badUsage(std::string message) {
    return refused(std::move(message) + "\n" + kUsageLine +
                       "Try 'glimmerbox --help' for more information.",
                   2);
}

// "/a/./b//c/" as "/a/b/c": the name the user meant, without the parts that
// name nothing. ".." stays, since the folder before it may be a link.
QString withoutEmptyParts(const QString& absolute) {
    // Example: "/a/./b//c/" splits, with empty parts skipped, into a, ., b, c; the "." is dropped,
    // giving "/a/b/c". A bare "/" yields no parts and comes back as "/".
    QStringList kept;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            kept << part;
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const Expected<QString>& currentFolder) {
    CommandLine line;
    // Cleared by the first "--"; a later "--" is then read as a file name.
    bool options = true;
    // Arguments are read in order, and help, version and bad usage return at once: "a.png -v"
    // gives Version and drops the files gathered before it.
    for (const std::string& arg : arguments) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // A lone "-" is a file name, as for other programs.
        if (options && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                CommandLine help;
                help.action = CommandLine::Action::Help;
                help.output = kHelp;
                return help;
            }
            if (arg == "-v" || arg == "--version") {
                CommandLine version;
                version.action = CommandLine::Action::Version;
                version.output = kVersion;
                return version;
            }
            return badUsage("unknown option '" + arg + "'");
        }
        if (arg.empty())
            return badUsage("an empty file name names no file");
        const QString name = decodeHostName(arg);
        // Tested on the raw bytes, so an absolute name never needs the current folder.
        if (arg[0] == '/') {
            line.files << withoutEmptyParts(name);
            continue;
        }
        // Only a relative name consults the current folder; its failure is status 1, not 2, since
        // the command line itself was understood, and the reason is echoed as host bytes.
        if (!currentFolder)
            return refused("'" + arg + "' cannot be opened. " +
                               encodeHostName(currentFolder.reason()) + ".",
                           1);
        // "x/../y" in "/home/u" becomes "/home/u/x/../y": the ".." is kept.
        line.files << withoutEmptyParts(*currentFolder + QLatin1Char('/') + name);
    }
    return line;
}

std::vector<std::string> argumentBytes(int argc, const char* const* argv) {
    std::vector<std::string> out;
    // Starts at 1 to skip the program name; a null entry becomes an empty string, which
    // parseCommandLine refuses as naming no file.
    for (int i = 1; i < argc; ++i)
        out.emplace_back(argv[i] ? argv[i] : "");
    return out;
}

int printCommandLineOutcome(const CommandLine& line) {
    // A Run outcome has empty output: nothing is written, the write counts as done, and its exit
    // code 0 is returned.
    std::FILE* stream = line.action == CommandLine::Action::Refused ? stderr : stdout;
    const bool written =
        std::fwrite(line.output.data(), 1, line.output.size(), stream) == line.output.size() &&
        std::fflush(stream) == 0;
    // Help that could not be written (a closed pipe, a full disk) is a
    // failure, not a success.
    if (!written && line.exitCode == 0)
        return 1;
    return line.exitCode;
}

// The toolkit's own options, with and without a value, as the application
// object takes them out of argv.
std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& args) {
    // Matched after one or two leading dashes and before any '=': "-style fusion",
    // "--style=fusion".
    static const std::set<std::string> withValue = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
        "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "style", "stylesheet", "session",
        "display", "name", "visual", "font", "fn", "bg", "background", "fg", "foreground", "btn",
        "button", "ncols", "cmap", "qwindowcolor"};
    static const std::set<std::string> alone = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                "qwindowalwaysontop"};
    std::vector<std::string> kept;
    // Example: for "-style fusion a.png", "style" takes a value and has no '=', so the extra step
    // skips "fusion" and only "a.png" is kept. A value option given last steps past the end and
    // the loop stops.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") { // the rest are files
            // The "--" itself is kept, so parseCommandLine still sees where the options end.
            kept.insert(kept.end(), args.begin() + std::ptrdiff_t(i), args.end());
            break;
        }
        // A lone "-" and plain names pass through as files.
        if (a.size() < 2 || a[0] != '-') {
            kept.push_back(a);
            continue;
        }
        std::string name = a.substr(a[1] == '-' ? 2 : 1);
        name = name.substr(0, name.find('='));
        if (withValue.count(name)) {
            if (a.find('=') == std::string::npos)
                ++i; // its value
            continue;
        }
        if (alone.count(name))
            continue;
        // An option the toolkit does not know is kept, for parseCommandLine to refuse as unknown.
        kept.push_back(a);
    }
    return kept;
}

} // namespace gb
