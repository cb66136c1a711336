// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include "cli/date_format.h"
#include "runtime/ascii.h"
#include "runtime/builtins.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string_view>

namespace cli {

namespace {

// Turns the command line into Options, or into a Wrong that holds the message for the user, and
// writes the program's messages and text output. parse first splits Qt's words from ours, then
// runs getopt_long over ours, with take checking each option's value, then checks which options go
// together and last reads the date; the first thing wrong ends the work. The scan uses getopt's
// global variables, so two parses must not run at once. Nothing here exits: wrongCommandLine and
// writeOut return a status for the caller to use.
const char* const usageText = R"usage(Usage: marne [OPTION]...
Desktop accessories: a drag-and-drop calculator, a desk clock, a month
calendar and a date picker, opened from the start window "Marne Demo".

Options:
  --clock            open the desk clock alone, without the start window
  --screenshot DIR   render every window to DIR/<window name>.png and exit
  --pick-date [DATE] ask for a date with the date picker, starting on DATE
                     (month/day/year or year-month-day, today when omitted);
                     print the accepted date and exit 0, or exit 1 when the
                     picker is cancelled
  --date-format FORMAT
                     how --pick-date prints the date: strftime conversions,
                     %-m/%-d/%Y (m/d/yyyy) unless given
  --timeout SECONDS  close the picker of --pick-date after SECONDS (a whole
                     number, 1 to 2147483647) with nothing accepted: print
                     nothing and exit 5
  --attach WINDOW    make the picker of --pick-date a dialog of the X window
                     WINDOW (its id in decimal or 0x hex, as xdotool prints
                     it): kept above it and opened centred on it
  --help             show this help and exit
  --version          show the version and exit

Long options may be shortened to any beginning that names one alone, and may
take their value after an equals sign (--timeout=60); "--" ends the options.

The desk clock is a borderless strip: drag it with the left mouse button to
move it; a click (or a right-button release) on it opens its setup window
"Clock Setup"; Ctrl with a right-button release on it closes it, as does Quit
in the setup window; either way it saves its settings.

Qt's own options (-style NAME, -platform NAME, ...) are accepted as well; the
"Windows" style is used unless -style, QT_STYLE_OVERRIDE or the desktop's
theme (QT_QPA_PLATFORMTHEME, such as qt6ct) chooses another.

Settings are kept in $MARNE_CONFIG_DIR, else $XDG_CONFIG_HOME/marne, else
~/.config/marne.

For example, a day over the active window, with a minute to answer:
  day=$(marne --pick-date "$(date +%F)" --date-format %F --timeout 60 \
            --attach "$(xdotool getactivewindow)")

Messages write the control characters of what they quote as \xHH, and a
backslash as \\.

Exit status:
  0  success; for --pick-date: a date was accepted and printed
  1  --pick-date was cancelled
  2  a wrong command line, or a DATE that is no date
  3  no display: it cannot be opened ("marne: cannot open display ..."), or
     the connection to it was lost
  4  --pick-date could not write the date, --screenshot a picture, --help or
     --version their text, or the clock could not hold its settings folder
     or save its settings at its last save
  5  --pick-date --timeout ran out with nothing accepted
  6  the system refused a resource: a thread could not start, too few open
     files are allowed, or too little memory (ulimit -v, ulimit -d)
     ("marne: cannot start a thread ...", "marne: not enough memory ...")
)usage";

// Control characters are escaped first, so a quoted word that holds a line break still gives a
// message of one line.
std::string inQuotes(std::string_view s) {
    return "'" + messages::printable(s) + "'";
}

// The options Qt's QApplication takes out of argv: whether each takes the
// next word as its value, and whether it takes "=VALUE" instead (only -style
// and -stylesheet do). A single-dash word not listed here is no option of
// Qt's either.
struct QtOption {
    // Without the leading dash; matched whole, never shortened.
    const char* name;
    bool value;
    // When false, "-platform=x" is not taken as Qt's and goes to our own scan, which refuses it.
    bool equals = false;
};
// The value flag decides whether the next word goes along to Qt. A wrong flag would either swallow
// one of our words or leave Qt's value behind as an operand.
constexpr QtOption qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"geometry", true},
    {"icon", true},
    {"title", true},
    {"session", true},
    {"style", true, true},
    {"stylesheet", true, true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"testability", false},
    {"widgetcount", false},
    {"dograb", false},
    {"nograb", false},
};

// The Qt option `word` names ("-style", "-style=Fusion"), or null.
const QtOption* qtOption(std::string_view word, bool& valueAttached) {
    // A lone "-" and words starting with "--" are ours. The size test comes first so that word[1]
    // exists.
    if (word.size() < 2 || word[0] != '-' || word[1] == '-')
        return nullptr;
    word.remove_prefix(1);
    // "-style=Fusion" gives the name "style" and an attached value, so the caller must not take
    // the next word too.
    const std::size_t eq = word.find('=');
    valueAttached = eq != std::string_view::npos;
    const std::string_view name = word.substr(0, eq);
    for (const QtOption& o : qtOptions)
        if (name == o.name && (!valueAttached || o.equals))
            return &o;
    return nullptr;
}

// Starting at 256 keeps these codes apart from the characters getopt_long also returns: 'h', ':',
// '?' and the 1 that marks an operand.
enum Code : int { Clock = 256, Screenshot, PickDate, DateFormat, Timeout, Attach, Help, Version };

// getopt_long needs the closing row of nulls to find the end, and loops over this table skip it by
// its null name. With optional_argument, only "--pick-date=DATE" delivers a value; a DATE in the
// next word arrives as an operand.
constexpr option longOptions[] = {
    {"clock", no_argument, nullptr, Clock},
    {"screenshot", required_argument, nullptr, Screenshot},
    {"pick-date", optional_argument, nullptr, PickDate},
    {"date-format", required_argument, nullptr, DateFormat},
    {"timeout", required_argument, nullptr, Timeout},
    {"attach", required_argument, nullptr, Attach},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

// Looks the code up in longOptions, so messages show the full name even when the user shortened
// it. A code with no row gives an empty string.
std::string longName(int code) {
    for (const option& o : longOptions)
        if (o.name && o.val == code)
            return std::string("--") + o.name;
    return {};
}

// Why getopt_long refused the long option `word`: unknown, ambiguous, or
// given a value it takes none of.
std::string refusedLong(std::string_view word) {
    // The name lies between "--" and "=": in "--clock=1" the sign is at 7, so 5 characters are
    // taken. With no "=", the count is huge and substr stops at the end of the word.
    const std::string_view name = word.substr(2, word.find('=') - 2);
    std::vector<std::string> matches;
    for (const option& o : longOptions) {
        if (!o.name)
            continue;
        // An exact name outranks longer names that begin with it, so it replaces what was
        // collected so far.
        if (name == o.name) {
            matches = {std::string("--") + o.name};
            break;
        }
        // Every name starts with the empty string, so without the first test "--=x" would match
        // the whole table.
        if (!name.empty() && std::string_view(o.name).starts_with(name))
            matches.push_back(std::string("--") + o.name);
    }
    // One match means the option itself was understood, and a missing value is reported as ':'
    // rather than here. What remains is a value given to an option that takes none, as in
    // "--clo=1".
    if (matches.size() == 1)
        return "option '" + matches[0] + "' takes no value, not " + inQuotes(word);
    if (matches.size() > 1) {
        std::string m = "option " + inQuotes(word) + " is ambiguous; possibilities:";
        for (const std::string& o : matches)
            m += " '" + o + "'";
        return m;
    }
    return "unknown option " + inQuotes(word);
}

// The upper limit is the largest int that readDigits<int> can return; the help text repeats it.
const char* const secondsWanted = "a whole number of seconds from 1 to 2147483647";
const char* const windowWanted = "an X window id, decimal or 0x hexadecimal";

// What each option that takes a value wants, for the message when it is
// missing or wrong.
std::string wanted(int code) {
    switch (code) {
    case Screenshot:
        return "a directory";
    case DateFormat:
        return "a format";
    case Timeout:
        return secondsWanted;
    case Attach:
        return windowWanted;
    default:
        return "a value";
    }
}

// A null given means the value is missing; otherwise the refused value is quoted. "--timeout=0"
// gives "option '--timeout' needs a whole number of seconds from 1 to 2147483647, not '0'".
std::string needs(int code, const char* given) {
    std::string m = "option '" + longName(code) + "' needs " + wanted(code);
    if (given)
        m += ", not " + inQuotes(given);
    return m;
}

// Digits of `base` only (10 or 16), no sign or blank, that T holds.
template <typename T> std::optional<T> readDigits(std::string_view digits, int base) {
    const auto isDigit = [base](char c) {
        return ascii::isDigit(c) ||
               (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    // from_chars alone would accept "-5" for an int, so the characters are checked first. The
    // empty test is separate because all_of is true for no characters.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    T n = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
    // A number too large for T ends here: "2147483648" is all digits but does not fit a 32-bit
    // int.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

// What a script means by a number of seconds.
std::optional<int> readSeconds(std::string_view text) {
    // Zero is refused, which lets combination treat timeout > 0 as the sign that the option was
    // given.
    const auto n = readDigits<int>(text, 10);
    return n && *n >= 1 ? n : std::nullopt;
}

// An X window id as xdotool (decimal) and xwininfo or xprop (0x hex) print it.
std::optional<std::uint32_t> readWindowId(std::string_view text) {
    // At least one character must follow the prefix. A bare "0x" is therefore read as decimal and
    // fails on the x, while "0x1A" loses its prefix and gives 26.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return readDigits<std::uint32_t>(text.substr(hex ? 2 : 0), hex ? 16 : 10);
}

// The value of an option that takes one, checked; empty when it is right.
std::optional<std::string> take(int code, const char* value, Options& o) {
    // The value must not be null, which required_argument ensures for these options. Results are
    // stored as they are read, so a repeated option replaces the earlier one.
    switch (code) {
    case Screenshot:
        // "--screenshot=" delivers an empty value and is reported as if it were missing.
        if (!*value)
            return needs(code, nullptr);
        o.screenshot = true;
        o.screenshotDir = value;
        return std::nullopt;
    case DateFormat:
        o.dateFormat = value;
        // Kept apart from the text so that combination can tell whether the user gave a format.
        o.dateFormatGiven = true;
        return checkDateFormat(value);
    case Timeout:
        if (const auto seconds = readSeconds(value)) {
            o.timeout = *seconds;
            return std::nullopt;
        }
        return needs(code, value);
    case Attach:
        o.attach = readWindowId(value);
        o.attachText = value;
        return o.attach ? std::nullopt : std::optional(needs(code, value));
    default:
        return std::nullopt;
    }
}

// Separates Qt's options (with their values) from ours; "--" and what
// follows it are ours.
std::vector<char*> setQtApart(int argc, char** argv, Options& o, std::optional<Wrong>& wrong) {
    // Both lists begin with the program name because both readers skip word 0. They hold pointers
    // into argv, not copies, so argv must outlive them.
    std::vector<char*> ours{argv[0]};
    o.qtArgs = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        // Copying the rest, "--" included, lets getopt_long see the end of options too, so a later
        // "-style" is an operand.
        if (std::strcmp(argv[i], "--") == 0) {
            ours.insert(ours.end(), argv + i, argv + argc);
            break;
        }
        bool valueAttached = false;
        const QtOption* q = qtOption(argv[i], valueAttached);
        if (!q) {
            ours.push_back(argv[i]);
            continue;
        }
        // Once set it stays set. "-style=Fusion" counts as well, since the table's name is
        // compared; "-stylesheet" does not.
        o.styleGiven = o.styleGiven || std::strcmp(q->name, "style") == 0;
        o.qtArgs.push_back(argv[i]);
        // The next word is taken whatever it looks like, even "--", and ++i keeps the loop from
        // reading it again.
        if (q->value && !valueAttached) {
            if (i + 1 == argc) {
                wrong = Wrong{"option " + inQuotes(argv[i]) + " needs a value"};
                break;
            }
            o.qtArgs.push_back(argv[++i]);
        }
    }
    // An argument list ends with a null pointer, so the number of Qt's arguments is one less than
    // the size.
    o.qtArgs.push_back(nullptr);
    return ours;
}

// A DATE right after --pick-date may begin with a dash ("-1/1/2020") and is
// then told that it is no date; an option never begins with a dash and a
// digit.
bool looksLikeNegativeDate(const char* word) {
    // A lone "-" is handled too: word[1] is then the closing zero, which is no digit.
    return word[0] == '-' && ascii::isDigit(word[1]);
}

std::optional<Wrong> readOurs(std::vector<char*>& ours, Options& o) {
    // Counted before the null is added, so the closing pointer is not taken for a word.
    const int argc = int(ours.size());
    ours.push_back(nullptr);
    char** argv = ours.data();
    std::vector<const char*> operands;
    // Whether the last option read was --pick-date without "=DATE": the next
    // word is then its DATE.
    bool dateMayFollow = false;
    // Stops getopt from printing its own messages; ours are returned in Wrong.
    opterr = 0;
    optind = 0; // a fresh scan, even when called before
    for (;;) {
        // The index of the next word to read. With optind at 0 the scan has not begun and the
        // first word is 1.
        const int at = optind == 0 ? 1 : optind;
        // getopt_long would take "-1/1/2020" for a short option "-1", so the word is stored as an
        // operand and stepped over.
        if (dateMayFollow && at < argc && looksLikeNegativeDate(argv[at])) {
            operands.push_back(argv[at]);
            optind = at + 1;
        }
        // The exception holds for one word only, the one straight after --pick-date.
        dateMayFollow = false;
        // "-": operands come back in their place (code 1), unpermuted.
        const int c = getopt_long(argc, argv, "-:h", longOptions, nullptr);
        if (c == -1)
            break;
        const char* word = argv[std::min(at, argc - 1)];
        switch (c) {
        case 1:
            operands.push_back(optarg);
            break;
        case 'h':
        case Help:
            o.help = true;
            break;
        case Version:
            o.version = true;
            break;
        case Clock:
            o.clock = true;
            break;
        case PickDate:
            o.pickDate = true;
            // Both spellings of DATE end up among the operands, so a second date is counted
            // whichever way each was written.
            if (optarg)
                operands.push_back(optarg);
            else
                dateMayFollow = true;
            break;
        // optopt holds the code of the option whose value is missing.
        case ':':
            return Wrong{needs(optopt, nullptr)};
        case '?':
            if (std::string_view(word).starts_with("--"))
                return Wrong{refusedLong(word)};
            return Wrong{"unknown option " + inQuotes(word)};
        default:
            if (auto wrong = take(c, optarg, o))
                return Wrong{*wrong};
        }
    }
    for (int i = optind; i < argc; ++i) // after "--"
        operands.push_back(argv[i]);
    // The first operand is the DATE wherever it stood, so "1/2/2020 --pick-date" works as well.
    if (!operands.empty() && o.pickDate)
        o.pickDateArg = operands.front();
    // One operand is allowed with --pick-date and none without. "--pick-date 1/2/2020 3/4/2020"
    // complains of '3/4/2020'.
    if (operands.size() > (o.pickDate ? 1u : 0u))
        return Wrong{"unexpected argument " + inQuotes(operands[o.pickDate ? 1 : 0])};
    return std::nullopt;
}

// Runs after the whole scan, so the order in which options were written does not matter.
std::optional<Wrong> combination(const Options& o) {
    for (const auto& [given, code] :
         {std::pair{o.dateFormatGiven, DateFormat}, std::pair{o.timeout > 0, Timeout},
          std::pair{o.attach.has_value(), Attach}}) {
        if (given && !o.pickDate)
            return Wrong{"option '" + longName(code) + "' needs '--pick-date'"};
    }
    if (o.clock && (o.pickDate || o.screenshot))
        return Wrong{"option '--clock' goes with no other window option"};
    if (o.pickDate && o.screenshot)
        return Wrong{"options '--pick-date' and '--screenshot' exclude each other"};
    return std::nullopt;
}

} // namespace

std::optional<double> readDate(const std::string& text) {
    // Text that both readers would accept gets parseDate's reading, since the year-month-day form
    // is tried second.
    if (auto date = builtins::parseDate(text))
        return date;
    std::string_view iso = text;
    while (!iso.empty() && ascii::isBlank(iso.front()))
        iso.remove_prefix(1);
    while (!iso.empty() && ascii::isBlank(iso.back()))
        iso.remove_suffix(1);
    return builtins::parseIsoDate(iso);
}

Parsed parse(int argc, char** argv) {
    Parsed p;
    Options& o = p.options;
    std::vector<char*> ours = setQtApart(argc, argv, o, p.wrong);
    // The right side assigns and then tests, and it is skipped when setQtApart already failed, so
    // the first message is kept.
    if (p.wrong || (p.wrong = readOurs(ours, o)))
        return p;
    // Help and version leave before the later checks: "--help --timeout 5" is accepted, though
    // "--help --timeout x" was already refused by the scan.
    if (o.help || o.version)
        return p;
    if ((p.wrong = combination(o)))
        return p;
    // The test asks whether a date was read, not whether it is nonzero, so serial 0 (30 Dec 1899)
    // is accepted.
    if (o.pickDateArg && !(o.pickDateStart = readDate(*o.pickDateArg)))
        p.wrong = Wrong{"not a date: " + inQuotes(*o.pickDateArg), false};
    return p;
}

void say(const std::string& line) {
    // Passed through %s so that a percent sign in the line is printed as it stands.
    std::fprintf(stderr, "marne: %s\n", line.c_str());
}

int wrongCommandLine(const Wrong& wrong) {
    say(wrong.message);
    if (wrong.pointToHelp)
        std::fputs("Try 'marne --help' for more information.\n", stderr);
    return exit_status::CommandLine;
}

int writeOut(std::string_view text, const std::string& what, bool closed) {
    // Cleared so that an old error is not reported as this one's; if the write fails without
    // setting it, EIO is used.
    errno = 0;
    // With closed set, nothing is written and EBADF is reported. The flush belongs to the test
    // because fwrite may only fill the buffer, and a full disk then shows up at the flush.
    const int error = closed ? EBADF
                      : std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
                              std::fflush(stdout) != 0
                          ? (errno != 0 ? errno : EIO)
                          : 0;
    if (error == 0)
        return exit_status::Success;
    say("cannot write " + what + ": " + messages::printable(std::strerror(error)));
    return exit_status::CannotWrite;
}

const char* usage() {
    return usageText;
}

std::string versionText(const char* version) {
    return std::string("marne ") + version +
           "\n"
           "Copyright (C) 2026 the Marne developers\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace cli
