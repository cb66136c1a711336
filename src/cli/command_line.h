// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, read without Qt: which mode the program runs in, with
// what, and Qt's own options set apart for QApplication.
//
//   argv --parse--> Options (ours) + qtArgs (Qt's) --> main.cpp picks the mode
//
// GNU conventions (getopt_long): long options may be abbreviated, take their
// value as "--opt=value" or as the next word, and "--" ends the options.
// Qt's options are single-dash words Qt knows ("-style NAME"); any other
// single-dash word is a wrong command line, told before a display is needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Options {
    bool help = false;
    bool version = false;
    bool clock = false;
    bool screenshot = false;
    std::string screenshotDir;
    bool pickDate = false;
    std::optional<std::string> pickDateArg; // DATE as given
    std::optional<double> pickDateStart;    // DATE read as a serial day
    std::string dateFormat = "%-m/%-d/%Y";
    bool dateFormatGiven = false;
    int timeout = 0; // seconds; 0 for none
    std::optional<std::uint32_t> attach;
    std::string attachText;
    bool styleGiven = false;   // -style among Qt's options
    std::vector<char*> qtArgs; // argv[0] and Qt's options, then a null
};

// What went wrong with a command line: the message after "marne: ".
struct Wrong {
    std::string message;
    // A DATE that is no date is told without the pointer to --help.
    bool pointToHelp = true;
};

// Reads argv (which must outlive the result: qtArgs points into it). Either
// the options, or what is wrong with them.
struct Parsed {
    Options options;
    std::optional<Wrong> wrong;
};
Parsed parse(int argc, char** argv);

// DATE as month/day/year, or as ISO 8601's year-month-day, which is what
// --date-format %F prints; blanks around either are allowed.
std::optional<double> readDate(const std::string& text);

// "marne: " and `line` on standard error; whatever in it echoes what the user
// gave has gone through messages::printable.
void say(const std::string& line);

// Says what is wrong, with a pointer to --help where that helps, and returns
// the exit status for it.
int wrongCommandLine(const Wrong& wrong);

// Writes `text` whole to standard output, or says "cannot write WHAT: why"
// and returns CannotWrite: a text the reader never gets is no success.
// `closed`: the caller started the program with standard output closed.
int writeOut(std::string_view text, const std::string& what, bool closed = false);

// The texts of --help and --version.
const char* usage();
std::string versionText(const char* version);

} // namespace cli
