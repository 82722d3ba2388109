// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>

namespace {

// The options of a run without windows, named like the settings window's check boxes.
struct SwitchRow {
    // The long option's name without dashes; parse also prefixes it with "--" to name the option
    // in its error when --process is missing.
    const char* name;
    const char* help;
    // A pointer to the Request member this switch sets; parse writes true through it with
    // line.request.*row.option, so one row here gives both the parser option and the request flag.
    bool HeadlessRun::Request::*option;
};

// The order of these rows is the order in which parse collects the switches after --split. For
// example, "--zip --save-log" without --process reports "--save-log needs --process FOLDER."
// because save-log comes first here.
constexpr SwitchRow kSwitches[] = {
    {"rename-gpx", "name the parts after the Pocket Query instead of the folder.",
     &HeadlessRun::Request::renameGpx},
    {"delete-source", "delete the source GPX file after the split.",
     &HeadlessRun::Request::deleteSource},
    {"rename-prc", "rename the .prc file to the Pocket Query name.",
     &HeadlessRun::Request::renamePrc},
    {"save-log", "save the processing log as a text file in the folder.",
     &HeadlessRun::Request::saveLog},
    {"remove-html", "write the cache descriptions of the parts as plain text.",
     &HeadlessRun::Request::removeHtml},
    {"remove-descriptions", "write the caches of the parts without descriptions.",
     &HeadlessRun::Request::removeDescriptions},
    {"waypoints", "place the additional waypoints of NAME-wpts.gpx beside their caches.",
     &HeadlessRun::Request::waypoints},
    {"zip", "put the parts (or the GPX file) and the .prc file into QUERY.zip.",
     &HeadlessRun::Request::zip},
};

// The program's options, built the same way for parsing and for the help text.
void addOptions(QCommandLineParser& parser) {
    // helpText drops the parser's first line and puts its own usage lines in its place, so this
    // description appears under them.
    parser.setApplicationDescription(QStringLiteral(
        "Prepares geocaching Pocket Queries for the Morvane GPS application.\n"
        "\n"
        "Without options, opens a settings window for each FOLDER named (an empty one when\n"
        "none is named). When the program already runs for this user and display, the\n"
        "folders open in the running program and this start ends at once.\n"
        "\n"
        "A FOLDER may also be a Pocket Query zip, NAME.zip: its files are extracted into\n"
        "a new folder NAME beside it (\"NAME (2)\" and so on when NAME holds other files;\n"
        "a folder that holds the zip's files already is taken as it is), and that folder\n"
        "opens, or with --process is run on. A zip that cannot be extracted is refused\n"
        "whole and nothing is written (with --process: exit status 1).\n"
        "\n"
        "With --process, runs on FOLDER without windows or a display, as \"Process...\" in\n"
        "the settings window does: prints the folder's facts, a line \"---\" and the\n"
        "processing log. Options that are not given are off; without any, only the facts\n"
        "are printed. The settings window's rules decide which options may run.\n"
        "\n"
        "Exit status of --process:\n"
        "  0  everything asked was done\n"
        "  1  nothing was done: the folder is missing, is no folder, holds no readable\n"
        "     Pocket Query, lacks a file that an option needs, or another run is\n"
        "     processing it\n"
        "  2  wrong arguments (a size below 50, --delete-source, --rename-gpx,\n"
        "     --remove-html, --remove-descriptions or --waypoints without --split,\n"
        "     --save-log or --zip\n"
        "     without --split or --rename-prc, an unknown option); nothing was touched\n"
        "  3  the run took place but something asked was not done (a part, the log file,\n"
        "     the rename, the deletion, the zip archive); the log and the messages say what\n"
        "  4  everything asked was done, but the output could not all be written (its\n"
        "     reader went away)\n"
        "Without a display, only --help, --version and --process work (exit 2 otherwise)."));
    // Single-dash words are read as long options, so "-process X" means "--process X" and is not a
    // run of one-letter flags. Qt's own single-dash options are removed before parsing, so they
    // never reach this mode.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Two names for one option: "-h", "--help" and, in long mode, "-help" all set it.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Show this help and exit.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Show the version and exit.")});
    // Takes a value; if it is repeated, each value is kept, and parse refuses more than one.
    parser.addOption({QStringLiteral("process"),
                      QStringLiteral("Run on FOLDER without windows and exit."),
                      QStringLiteral("FOLDER")});
    // The size is kept as text in sizeText; parse does not check it, and HeadlessRun::usageError
    // judges it.
    parser.addOption({QStringLiteral("split"),
                      QStringLiteral("With --process: split the GPX file into parts smaller "
                                     "than K kilobytes."),
                      QStringLiteral("K")});
    // Each row becomes a switch without a value, its help prefixed so the help text shows it
    // belongs to --process.
    for (const SwitchRow& row : kSwitches)
        parser.addOption({QString::fromLatin1(row.name),
                          QStringLiteral("With --process: ") + QString::fromLatin1(row.help)});
    // Outside --process these are the folders to open; with --process any positional argument is
    // an error.
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("Project folders, or Pocket Query zips, to open "
                                                "in windows."),
                                 QStringLiteral("[FOLDER...]"));
}

// Qt's own options, which every Qt program accepts and QApplication takes from the command
// line itself (desktop launchers and users pass -style, -platform and the like). Those that
// take a value take the next argument unless it is given with "=".
constexpr const char* kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "display",
                                               "geometry",
                                               "title",
                                               "name",
                                               "fn",
                                               "font",
                                               "bg",
                                               "background",
                                               "fg",
                                               "foreground",
                                               "btn",
                                               "button",
                                               "visual",
                                               "im",
                                               "inputstyle",
                                               "qmljsdebugger"};
// Qt options that take no value: only the argument itself is dropped.
constexpr const char* kQtSwitches[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The arguments without Qt's own options, so that only the program's options remain.
QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Argument 0 (the program) is always kept, and so are plain words and double-dash
        // arguments. "--style x" therefore reaches the parser and fails as an unknown option.
        if (i == 0 || !argument.startsWith(u'-') || argument.startsWith(QStringLiteral("--"))) {
            kept << argument;
            continue;
        }
        // The name runs from after the dash up to any "=": "-style=fusion" gives "style" with its
        // value attached, while "-style fusion" also skips "fusion" through ++i. A lone trailing
        // "-style" moves i past the end, and the loop stops.
        const QString name = argument.mid(1).section(u'=', 0, 0);
        const bool hasValue = argument.contains(u'=');
        bool qtOption = false;
        for (const char* option : kQtOptionsWithValue) {
            if (name == QLatin1String(option)) {
                qtOption = true;
                if (!hasValue)
                    ++i;
            }
        }
        for (const char* option : kQtSwitches)
            qtOption = qtOption || name == QLatin1String(option);
        // Unknown single-dash words are kept for the parser, which reads them as long options,
        // e.g. "-zip" as "--zip".
        if (!qtOption)
            kept << argument;
    }
    return kept;
}

} // namespace

// Order of the checks: a parse error first, then --help before --version, then the run options. So
// "--help --version" gives Help, and "--help --bogus" gives Error.
CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    QCommandLineParser parser;
    addOptions(parser);
    // Unknown options and options missing their value end here, with the parser's own message.
    if (!parser.parse(withoutQtOptions(arguments))) {
        line.action = Action::Error;
        line.error = parser.errorText();
        return line;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = Action::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = Action::Version;
        return line;
    }

    const bool process = parser.isSet(QStringLiteral("process"));
    QStringList runOptions;
    if (parser.isSet(QStringLiteral("split"))) {
        runOptions << QStringLiteral("--split");
        line.request.split = true;
        line.request.sizeText = parser.value(QStringLiteral("split"));
    }
    // Collects each switch given, both as request flags and as names for the error below.
    for (const SwitchRow& row : kSwitches) {
        if (parser.isSet(QString::fromLatin1(row.name))) {
            runOptions << QStringLiteral("--") + QString::fromLatin1(row.name);
            line.request.*row.option = true;
        }
    }

    // Without --process, any run option is an error naming the first one collected; otherwise the
    // positional arguments become the folders, possibly none.
    if (!process) {
        if (!runOptions.isEmpty()) {
            line.action = Action::Error;
            line.error = runOptions.first() + QStringLiteral(" needs --process FOLDER.");
            return line;
        }
        line.folders = parser.positionalArguments();
        return line;
    }
    // For example, "--process a b" leaves "b" positional and is refused, as is "--process a
    // --process b".
    if (parser.values(QStringLiteral("process")).size() > 1 ||
        !parser.positionalArguments().isEmpty()) {
        line.action = Action::Error;
        line.error = QStringLiteral("--process takes exactly one folder.");
        return line;
    }
    // Combinations of options are judged by HeadlessRun, and its message is passed on unchanged.
    if (const std::optional<QString> usage = HeadlessRun::usageError(line.request)) {
        line.action = Action::Error;
        line.error = *usage;
        return line;
    }
    line.action = Action::Process;
    line.processFolder = parser.value(QStringLiteral("process"));
    return line;
}

// A display is assumed when any of these variables is non-empty, whatever its value. Only the
// single-dash forms "-platform" and "-platform=..." are recognised in the arguments.
bool CommandLine::hasDisplay(const QStringList& arguments) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    for (const QString& argument : arguments)
        if (argument == u"-platform" || argument.startsWith(QLatin1String("-platform=")))
            return true;
    return false;
}

// Builds a fresh parser the same way parse does, so the help always lists exactly the options that
// parse accepts.
QString CommandLine::helpText() {
    QCommandLineParser parser;
    addOptions(parser);
    QString text = parser.helpText();
    // The parser names the program by the path it was started with, when it knows it.
    const qsizetype usageEnd = text.indexOf(u'\n');
    return QStringLiteral("Usage: morvane-assistant [FOLDER...]\n"
                          "       morvane-assistant --process FOLDER [--split K] [--rename-gpx] "
                          "[--delete-source] [--rename-prc] [--save-log] [--remove-html] "
                          "[--remove-descriptions] [--waypoints] [--zip]\n") +
           text.mid(usageEnd + 1);
}

// MORVANE_VERSION is joined at compile time, so it must expand to a string literal.
QString CommandLine::versionText() {
    return QStringLiteral("Morvane Assistant " MORVANE_VERSION);
}
