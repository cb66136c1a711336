// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a table: words in, the mode and its settings (or the
// one line that says what is wrong) out, and Qt's options handed on intact.
#include "cli/command_line.h"
#include "dates.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using testsupport::date;

// The words after "marne", kept alive for the pointers parse hands back.
struct Argv {
    // Owns the text that the pointers refer to, so an Argv has to outlive what parse returns: the
    // options keep pointers for Qt.
    std::vector<std::string> words;
    std::vector<char*> pointers;
    explicit Argv(std::initializer_list<const char*> args) {
        words.emplace_back("marne");
        for (const char* a : args)
            words.emplace_back(a);
        // A second loop on purpose. Adding a word can move the strings already stored, so pointers
        // are taken only once the list is complete.
        for (std::string& w : words)
            pointers.push_back(w.data());
        // As in main, the array ends with a null pointer that the count passed to parse leaves
        // out.
        pointers.push_back(nullptr);
    }
    cli::Parsed parse() { return cli::parse(int(words.size()), pointers.data()); }
};

// One line per mode and setting, so that a case compares with one string.
std::string summary(const cli::Options& o) {
    // The parts come in a fixed order whatever the order on the command line, so "--date-format %F
    // 1/31/1994" still gives the pick before the format. Settings that were not given leave no
    // trace.
    std::string s;
    if (o.help)
        s += "help ";
    if (o.version)
        s += "version ";
    if (o.clock)
        s += "clock ";
    if (o.screenshot)
        s += "screenshot=" + o.screenshotDir + " ";
    if (o.pickDate) {
        s += "pick";
        // The start date is optional; "pick" without "@" means that none was given.
        if (o.pickDateStart)
            s += "@" + std::to_string(int(*o.pickDateStart));
        s += " ";
    }
    // Asks whether a format was given, not whether it is empty: an empty format is accepted and
    // shows as "format= ".
    if (o.dateFormatGiven)
        s += "format=" + o.dateFormat + " ";
    // 0 means no timeout, which is unambiguous because the parser refuses 0 as a value.
    if (o.timeout)
        s += "timeout=" + std::to_string(o.timeout) + " ";
    if (o.attach)
        s += "attach=" + std::to_string(*o.attach) + " ";
    if (o.styleGiven)
        s += "style ";
    s += "qt:";
    // Null entries are skipped, as a string cannot be built from a null pointer.
    for (char* a : o.qtArgs)
        if (a)
            s += std::string(" ") + a;
    return s;
}

// The day number the parser should arrive at, made with the shared helper so that the table need
// not spell it out.
const std::string jan31 = std::to_string(int(date(1994, 1, 31)));

TEST(CommandLine, ModesAndTheirSettings) {
    struct Case {
        // Copying such a list does not copy its words; they live as long as the table below does.
        std::initializer_list<const char*> args;
        std::string read;
    };
    // An option that needs a value takes the next word even if it looks like an option: "-%d-" is
    // a format, and in "-platform --clock" the second word goes to Qt, so no clock is asked for.
    // After "--" the word "--pick-date" is an ordinary argument and therefore an error. Window ids
    // may be hexadecimal: 0x3a00007 is 60817408 + 7 = 60817415. The largest timeout and window id
    // accepted, 2147483647 and 4294967295, are the limits themselves.
    const Case cases[] = {
        {{}, "qt: marne"},
        {{"--clock"}, "clock qt: marne"},
        {{"--help"}, "help qt: marne"},
        {{"-h"}, "help qt: marne"},
        {{"--version"}, "version qt: marne"},
        {{"--screenshot", "shots"}, "screenshot=shots qt: marne"},
        {{"--screenshot=shots"}, "screenshot=shots qt: marne"},
        {{"--pick-date"}, "pick qt: marne"},
        {{"--pick-date", "1/31/1994"}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date=1/31/1994"}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date", "1994-01-31"}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date", " 1/31/1994 "}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date", " 1994-01-31\t"}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date", "--date-format", "%F", "--timeout", "60", "--attach", "0x3a00007"},
         "pick format=%F timeout=60 attach=60817415 qt: marne"},
        {{"--pick-date", "--date-format=%F", "--timeout=1", "--attach=60817415"},
         "pick format=%F timeout=1 attach=60817415 qt: marne"},
        {{"--pick-date", "--timeout", "2147483647"}, "pick timeout=2147483647 qt: marne"},
        {{"--pick-date", "--attach", "4294967295"}, "pick attach=4294967295 qt: marne"},
        {{"--pick-date", "--date-format", "-%d-"}, "pick format=-%d- qt: marne"},
        {{"--pick-date", "--date-format", ""}, "pick format= qt: marne"},
        // GNU conventions: abbreviations, "--" ending the options, operands
        // anywhere.
        {{"--pick", "1/31/1994", "--time", "5"}, "pick@" + jan31 + " timeout=5 qt: marne"},
        {{"--cl"}, "clock qt: marne"},
        {{"--vers"}, "version qt: marne"},
        {{"--pick-date", "--", "1/31/1994"}, "pick@" + jan31 + " qt: marne"},
        {{"--pick-date", "--date-format", "%F", "1/31/1994"},
         "pick@" + jan31 + " format=%F qt: marne"},
        {{"--", "--pick-date"}, "error"},
        {{"--clock", "--"}, "clock qt: marne"},
        // Qt's options, with their values, go to Qt in their order.
        {{"-style", "Fusion", "--clock"}, "clock style qt: marne -style Fusion"},
        {{"-style=Fusion"}, "style qt: marne -style=Fusion"},
        {{"--pick-date", "-platform", "offscreen", "1/31/1994", "-reverse"},
         "pick@" + jan31 + " qt: marne -platform offscreen -reverse"},
        {{"-display", ":1", "-name", "x", "-geometry", "10x10", "--clock"},
         "clock qt: marne -display :1 -name x -geometry 10x10"},
        {{"-platform", "--clock"}, "qt: marne -platform --clock"},
    };
    for (const Case& c : cases) {
        Argv argv(c.args);
        // Word 0 is the program name, so the first argument is word 1, and the empty command line
        // has none.
        SCOPED_TRACE(argv.words.size() > 1 ? argv.words[1] : "(none)");
        cli::Parsed p = argv.parse();
        // Any error becomes the one word "error" here; the messages have a test of their own.
        EXPECT_EQ(p.wrong ? "error" : summary(p.options), c.read)
            << testing::PrintToString(argv.words);
    }
}

TEST(CommandLine, WrongCommandLinesSayWhatIsWrong) {
    // Repeated in many messages below, so the wording is changed in one place.
    const std::string seconds = "a whole number of seconds from 1 to 2147483647";
    const std::string window = "an X window id, decimal or 0x hexadecimal";
    struct Case {
        std::initializer_list<const char*> args;
        std::string message;
        // True unless a row says otherwise; only the rows with a bad date turn it off.
        bool pointToHelp = true;
    };
    // Messages name the option in full but quote what was typed, so "--cl=yes" is told about
    // '--clock'. A value left out and an empty one differ: "--timeout" at the end gets no "not
    // ...", while "--timeout=" gets "not ''". 2147483648 and 0x100000000 are each one past their
    // limit. "-1/1/2020" starts with a dash yet is reported as a bad date, not as an unknown
    // option. Control characters and backslashes are escaped when quoted.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"-foo"}, "unknown option '-foo'"},
        {{"-platform=xcb"}, "unknown option '-platform=xcb'"},
        {{"-reverse=1"}, "unknown option '-reverse=1'"},
        {{"-hx"}, "unknown option '-hx'"},
        {{"--clock=yes"}, "option '--clock' takes no value, not '--clock=yes'"},
        {{"--cl=yes"}, "option '--clock' takes no value, not '--cl=yes'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "--clock"}, "unexpected argument '--clock'"},
        {{"--pick-date", "1/31/1994", "stray"}, "unexpected argument 'stray'"},
        {{"--pick-date", "--", "1/31/1994", "2/1/1994"}, "unexpected argument '2/1/1994'"},
        {{"--screenshot"}, "option '--screenshot' needs a directory"},
        {{"--screenshot="}, "option '--screenshot' needs a directory"},
        {{"--pick-date", "--date-format"}, "option '--date-format' needs a format"},
        {{"--pick-date", "--timeout"}, "option '--timeout' needs " + seconds},
        {{"--pick-date", "--timeout", "0"}, "option '--timeout' needs " + seconds + ", not '0'"},
        {{"--pick-date", "--timeout", "-5"}, "option '--timeout' needs " + seconds + ", not '-5'"},
        {{"--pick-date", "--timeout", "+5"}, "option '--timeout' needs " + seconds + ", not '+5'"},
        {{"--pick-date", "--timeout", " 5"}, "option '--timeout' needs " + seconds + ", not ' 5'"},
        {{"--pick-date", "--timeout", "2147483648"},
         "option '--timeout' needs " + seconds + ", not '2147483648'"},
        {{"--pick-date", "--timeout="}, "option '--timeout' needs " + seconds + ", not ''"},
        {{"--pick-date", "--tim=x"}, "option '--timeout' needs " + seconds + ", not 'x'"},
        {{"--pick-date", "--attach", "0x"}, "option '--attach' needs " + window + ", not '0x'"},
        {{"--pick-date", "--attach", "0x100000000"},
         "option '--attach' needs " + window + ", not '0x100000000'"},
        {{"--pick-date", "--attach", "-1"}, "option '--attach' needs " + window + ", not '-1'"},
        {{"--timeout", "5"}, "option '--timeout' needs '--pick-date'"},
        {{"--attach", "0x1"}, "option '--attach' needs '--pick-date'"},
        {{"--date-format", "%F"}, "option '--date-format' needs '--pick-date'"},
        {{"--clock", "--pick-date"}, "option '--clock' goes with no other window option"},
        {{"--pick-date", "--screenshot", "d"},
         "options '--pick-date' and '--screenshot' exclude each other"},
        {{"-style"}, "option '-style' needs a value"},
        {{"--pick-date", "--date-format", "%F %2147483647Y"},
         "option '--date-format' allows field widths up to 1024, not '%2147483647Y'"},
        {{"--bogus\x07\\"}, "unknown option '--bogus\\x07\\\\'"},
        // A DATE that is no date is told without the pointer to --help.
        {{"--pick-date", "2/30/1994"}, "not a date: '2/30/1994'", false},
        {{"--pick-date", "-1/1/2020"}, "not a date: '-1/1/2020'", false},
        {{"--pick-date=-1/1/2020"}, "not a date: '-1/1/2020'", false},
        {{"--pick-date", "2021-02-29"}, "not a date: '2021-02-29'", false},
        {{"--pick-date", "1994-1-31"}, "not a date: '1994-1-31'", false},
        {{"--pick-date", "1\x1b[2J/1/2020"}, "not a date: '1\\x1b[2J/1/2020'", false},
    };
    for (const Case& c : cases) {
        Argv argv(c.args);
        cli::Parsed p = argv.parse();
        // Has to stop the test, because the next lines look inside wrong, which must not be done
        // when it is empty.
        ASSERT_TRUE(p.wrong.has_value()) << testing::PrintToString(argv.words);
        EXPECT_EQ(p.wrong->message, c.message) << testing::PrintToString(argv.words);
        EXPECT_EQ(p.wrong->pointToHelp, c.pointToHelp) << testing::PrintToString(argv.words);
    }
}

} // namespace
