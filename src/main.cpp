// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: start the program, render every window to PNG, or tell
// what it can do.
#include "app/marne1.h"
#include "app/windows.h"
#include "calendar/date_request.h"
#include "calendar/frm_date.h"
#include "clock/frm_clock.h"
#include "platform/forms/display.h"
#include "platform/forms/engine.h"
#include "platform/forms/screenshot.h"
#include "runtime/builtins.h"
#include "runtime/end_signals.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef MARNE_VERSION
#define MARNE_VERSION "0"
#endif

namespace {

const char* usage = R"usage(Usage: marne [OPTION]...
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

The desk clock is a borderless strip: drag it with the left mouse button to
move it; a click (or a right-button release) on it opens its setup window
"Clock Setup"; Ctrl with a right-button release on it closes it, as does Quit
in the setup window; either way it saves its settings.

Qt's own options (-style NAME, -platform NAME, ...) are accepted as well; the
"Windows" style is used unless -style or QT_STYLE_OVERRIDE chooses another.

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
  4  --pick-date could not write the date, or --screenshot a picture
  5  --pick-date --timeout ran out with nothing accepted
)usage";

using messages::inQuotes;

int fail(const std::string& message) {
    std::fprintf(stderr, "marne: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'marne --help' for more information.\n");
    return exit_status::CommandLine;
}

int notADate(const std::string& text) {
    std::fprintf(stderr, "marne: not a date: %s\n", messages::printable(text).c_str());
    return exit_status::CommandLine;
}

struct Options {
    bool help = false;
    bool version = false;
    std::string screenshotDir;
    bool screenshot = false;
    bool styleGiven = false;
    bool pickDate = false;
    bool clock = false;
    bool pickDateGiven = false;
    std::string pickDateArg;
    std::string dateFormat = "%-m/%-d/%Y";
    bool dateFormatGiven = false;
    int timeout = 0; // seconds; 0 for none
    std::optional<std::uint32_t> attach;
    std::string attachText;
    std::vector<char*> qtArgs; // argv[0] and whatever is Qt's, for QApplication
};

// Qt's options are a dash and a letter ("-style"); a DATE may begin with a
// dash ("-1/1/2020"), and is then told that it is no date.
bool isQtOption(const char* a) {
    return a[0] == '-' && std::isalpha(static_cast<unsigned char>(a[1]));
}

const char* const secondsWanted = "a whole number of seconds from 1 to 2147483647";
const char* const windowWanted = "an X window id, decimal or 0x hexadecimal";

// The value of option `name`, from "--name=VALUE" or the next argument; false
// when `a` is not that option.
bool optionValue(const std::string& name, int argc, char** argv, int& i,
                 std::optional<std::string>& value) {
    const std::string a = argv[i];
    if (a == name) {
        value = i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Digits of `base` only (10 or 16), no sign or blank, that T holds.
template <typename T> std::optional<T> readDigits(std::string_view digits, int base) {
    const auto isDigit = [base](unsigned char c) {
        return base == 16 ? std::isxdigit(c) : std::isdigit(c);
    };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    T n = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

// What a script means by a number of seconds.
std::optional<int> readSeconds(const std::string& text) {
    const auto n = readDigits<int>(text, 10);
    return n && *n >= 1 ? n : std::nullopt;
}

// An X window id as xdotool (decimal) and xwininfo or xprop (0x hex) print it.
std::optional<std::uint32_t> readWindowId(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return readDigits<std::uint32_t>(std::string_view(text).substr(hex ? 2 : 0), hex ? 16 : 10);
}

std::string needs(const std::string& option, const char* what,
                  const std::optional<std::string>& given) {
    std::string m = "option '" + option + "' needs " + what;
    if (given)
        m += ", not " + inQuotes(*given);
    return m;
}

// Our own options are long ones; single-dash options belong to Qt, and so may
// the word after one (its value). Any other word is a mistake.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    o.qtArgs.push_back(argv[0]);
    bool afterQtOption = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool qtOption = isQtOption(argv[i]);
        std::optional<std::string> value;
        if (optionValue("--timeout", argc, argv, i, value)) {
            const auto seconds = value ? readSeconds(*value) : std::nullopt;
            if (!seconds) {
                error = needs("--timeout", secondsWanted, value);
                return false;
            }
            o.timeout = *seconds;
        } else if (optionValue("--attach", argc, argv, i, value)) {
            o.attach = value ? readWindowId(*value) : std::nullopt;
            if (!o.attach) {
                error = needs("--attach", windowWanted, value);
                return false;
            }
            o.attachText = *value;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--clock") {
            o.clock = true;
        } else if (a == "--screenshot" || a.rfind("--screenshot=", 0) == 0) {
            if (a == "--screenshot") {
                if (i + 1 >= argc) {
                    error = "option '--screenshot' needs a directory";
                    return false;
                }
                o.screenshotDir = argv[++i];
            } else {
                o.screenshotDir = a.substr(std::strlen("--screenshot="));
            }
            if (o.screenshotDir.empty()) {
                error = "option '--screenshot' needs a directory";
                return false;
            }
            o.screenshot = true;
        } else if (a == "--pick-date" || a.rfind("--pick-date=", 0) == 0) {
            o.pickDate = true;
            if (a != "--pick-date") {
                o.pickDateArg = a.substr(std::strlen("--pick-date="));
                o.pickDateGiven = true;
            } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 &&
                       !isQtOption(argv[i + 1])) {
                o.pickDateArg = argv[++i];
                o.pickDateGiven = true;
            }
        } else if (a == "--date-format" || a.rfind("--date-format=", 0) == 0) {
            if (a == "--date-format") {
                if (i + 1 >= argc) {
                    error = "option '--date-format' needs a format";
                    return false;
                }
                o.dateFormat = argv[++i];
            } else {
                o.dateFormat = a.substr(std::strlen("--date-format="));
            }
            o.dateFormatGiven = true;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + inQuotes(a);
            return false;
        } else if (qtOption || afterQtOption) {
            if (a == "-style" || a.rfind("-style=", 0) == 0)
                o.styleGiven = true;
            o.qtArgs.push_back(argv[i]);
        } else {
            error = "unexpected argument " + inQuotes(a);
            return false;
        }
        afterQtOption = qtOption;
    }
    o.qtArgs.push_back(nullptr);
    for (const auto& [given, name] :
         {std::pair{o.dateFormatGiven, "--date-format"}, std::pair{o.timeout > 0, "--timeout"},
          std::pair{o.attach.has_value(), "--attach"}}) {
        if (given && !o.pickDate) {
            error = "option '" + std::string(name) + "' needs '--pick-date'";
            return false;
        }
    }
    if (o.clock && (o.pickDate || o.screenshot)) {
        error = "option '--clock' goes with no other window option";
        return false;
    }
    if (o.pickDate && o.screenshot) {
        error = "options '--pick-date' and '--screenshot' exclude each other";
        return false;
    }
    return true;
}

// A standard stream the caller closed gets /dev/null, so that no file or
// connection opened later takes its number and receives what is meant for it.
// Returns whether standard output was closed.
bool occupyClosedStandardStreams() {
    bool stdoutClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdoutClosed = true;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return stdoutClosed;
}

int cannotWriteDate(int error) {
    std::fprintf(stderr, "marne: cannot write the date: %s\n", std::strerror(error));
    return exit_status::CannotWrite;
}

int screenshots(const std::string& dirName) {
    // The offscreen platform says for every window that it cannot raise it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg && !m.contains("does not support raise") &&
            !m.contains("does not support propagateSizeHints"))
            std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    });
    // A text caret that does not blink is in every picture, however long they take.
    QApplication::setCursorFlashTime(0);
    QDir dir(QString::fromStdString(dirName));
    if (!dir.mkpath(".") || !QFileInfo(dir.absolutePath()).isWritable())
        return fail("cannot write screenshots to " + inQuotes(dirName));
    int rc = exit_status::Success;
    for (const forms::WindowEntry& e : forms::registeredWindows()) {
        std::string path =
            QFile::encodeName(dir.filePath(QString::fromStdString(e.name) + ".png")).toStdString();
        if (auto error = forms::screenshot(e.load(), path)) {
            std::fprintf(stderr, "marne: cannot write %s: %s\n", messages::printable(path).c_str(),
                         error->c_str());
            rc = exit_status::CannotWrite;
        }
    }
    // Ends as Done does: no window's unload handler runs, so nothing is saved.
    forms::shutdown();
    return rc;
}

// DATE as month/day/year, or as ISO 8601's year-month-day, which is what
// --date-format %F prints.
std::optional<double> commandLineDate(const std::string& text) {
    if (auto date = builtins::parseDate(text))
        return date;
    return builtins::parseIsoDate(text);
}

// Closes the picker unanswered when the time is up, as a cancel does, and
// says so in timedOut. A timer waits at most about 24 days at a time, so a
// longer time is waited out in steps.
void closeUnansweredAfter(QTimer& timer, int seconds, bool& timedOut) {
    const QDeadlineTimer deadline(std::chrono::seconds(seconds), Qt::PreciseTimer);
    const auto arm = [&timer, deadline] {
        const qint64 step = 24LL * 60 * 60 * 1000;
        timer.start(int(std::min(deadline.remainingTime(), step)));
    };
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [arm, deadline, &timedOut] {
        if (!deadline.hasExpired()) {
            arm();
            return;
        }
        timedOut = forms::isLoaded<frmDate>();
        forms::unload<frmDate>();
    });
    arm();
}

void attachPicker(const Options& o) {
    switch (forms::attachModalWindows(*o.attach)) {
    case forms::Attach::Attached:
        break;
    case forms::Attach::NoSuchWindow:
        std::fprintf(stderr, "marne: --attach: no window %s; ignored\n",
                     messages::printable(o.attachText).c_str());
        break;
    case forms::Attach::NotX:
        std::fprintf(stderr, "marne: --attach: not an X display; ignored\n");
        break;
    }
}

// The date picker as a dialog for scripts, starting on DATE when given (read
// by commandLineDate): the accepted date on stdout.
int pickDate(const Options& o, std::optional<double> given) {
    runtime::Value start =
        given ? runtime::Value::date(*given)
              : runtime::Value(builtins::formatValue(builtins::now(), "m/d/yyyy").value_or(""));
    if (o.attach)
        attachPicker(o);
    bool timedOut = false;
    QTimer timer;
    if (o.timeout > 0)
        closeUnansweredAfter(timer, o.timeout, timedOut);
    runtime::Value picked;
    try {
        picked = RequestDate(start);
    } catch (const std::invalid_argument&) {
        return notADate(o.pickDateArg);
    }
    timer.stop();
    forms::shutdown();
    if (timedOut)
        return exit_status::TimedOut;
    if (!picked.isDate())
        return exit_status::Cancelled;
    std::string line;
    try {
        line = strftimeDate(picked.asNumber(), o.dateFormat) + "\n";
    } catch (const std::bad_alloc&) {
        return cannotWriteDate(ENOMEM);
    }
    // A date the script never gets is no success.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
        return cannotWriteDate(errno != 0 ? errno : EIO);
    return exit_status::Success;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away, on standard output or as the X server, is an
    // error to report (EPIPE), not a signal that ends the program unsaid.
    std::signal(SIGPIPE, SIG_IGN);
    const bool stdoutClosed = occupyClosedStandardStreams();
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error))
        return fail(error);
    if (o.help) {
        std::fputs(usage, stdout);
        return exit_status::Success;
    }
    if (o.version) {
        std::printf("marne %s\n", MARNE_VERSION);
        return exit_status::Success;
    }
    // Told before any display is needed.
    const auto given = o.pickDateGiven ? commandLineDate(o.pickDateArg) : std::nullopt;
    if (o.pickDateGiven && !given)
        return notADate(o.pickDateArg);
    // No question is asked whose answer has nowhere to go.
    if (o.pickDate && stdoutClosed)
        return cannotWriteDate(EBADF);

    if (o.screenshot) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") &&
               std::getenv("DISPLAY")) {
        // Wayland lets no program keep itself on top or place its own windows;
        // XWayland does.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // Before the first thread starts: every thread inherits the blocked signals.
    if (!o.screenshot)
        sys::blockEndSignals();
    // Set before the application exists, Qt never builds the desktop's style
    // (nor scans its style plugins) only to replace it.
    QStyle* windowsStyle = nullptr;
    if (!o.styleGiven && !std::getenv("QT_STYLE_OVERRIDE")) {
        windowsStyle = QStyleFactory::create("Windows");
        if (windowsStyle)
            QApplication::setStyle(windowsStyle);
    }
    int qtArgc = int(o.qtArgs.size()) - 1;
    display::watchConnecting(qtArgc, o.qtArgs.data());
    QApplication app(qtArgc, o.qtArgs.data());
    display::watchConnection();
    struct Unwatch {
        ~Unwatch() { display::unwatch(); }
    } unwatch;
    app.setApplicationName("marne");
    app.setApplicationVersion(MARNE_VERSION);
    app.setQuitOnLastWindowClosed(false);
    // What Qt did not take is no option of Qt's either.
    if (qtArgc > 1) {
        const std::string a = o.qtArgs[1];
        return fail((a.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") +
                    inQuotes(a));
    }
    if (windowsStyle)
        QApplication::setPalette(windowsStyle->standardPalette());
    forms::initialise();
    registerWindows();

    if (o.screenshot)
        return screenshots(o.screenshotDir);
    // A logout, kill, Ctrl+C or Ctrl+\ ends the program as closing its windows
    // would: every window unloads through its handlers, the picker cancels.
    sys::EndSignals endSignals(
        {.askToEnd = forms::terminateSoon,
         .exitStatus = o.pickDate ? exit_status::Cancelled : exit_status::Success});
    if (o.pickDate)
        return pickDate(o, given);

    if (o.clock && !ClaimClockFolder()) {
        forms::shutdown();
        return exit_status::Success; // the running clock has been asked forward
    }
    if (o.clock)
        forms::form<FRM_Clock>().show();
    else
        forms::form<marne1>().show();
    int rc = forms::run();
    forms::shutdown();
    return rc;
}
