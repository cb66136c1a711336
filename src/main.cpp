// SPDX-License-Identifier: GPL-3.0-or-later
// The program: reads the command line, sets Qt up and runs the mode asked
// for: the start window, the clock alone, the date picker for a script, or
// every window rendered to PNG.
#include "app/marne1.h"
#include "app/windows.h"
#include "cli/command_line.h"
#include "clock/frm_clock.h"
#include "pick_date.h"
#include "platform/forms/display.h"
#include "platform/forms/engine.h"
#include "platform/forms/font_setup.h"
#include "platform/forms/libraries_ahead.h"
#include "platform/forms/qt_messages.h"
#include "runtime/end_signals.h"
#include "runtime/exit_status.h"
#include "runtime/limits.h"
#include "runtime/messages.h"
#include "runtime/session_bus.h"
#include "screenshots.h"

#include <QAccessible>
#include <QApplication>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#ifndef MARNE_VERSION
#define MARNE_VERSION "0"
#endif

namespace {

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

// Memory refused to an allocation that threw: Qt's and the C++ library's
// allocations throw, and nothing catches them on the way up.
[[noreturn]] void endUncaught() {
    try {
        if (const std::exception_ptr e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        cli::say(sys::memoryRefused().value_or(std::string("not enough memory: ") +
                                               std::strerror(ENOMEM)));
        sys::endWithLastWords(exit_status::Refused);
    } catch (...) {
    }
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away, on standard output or as the X server, is an
    // error to report (EPIPE), not a signal that ends the program unsaid.
    std::signal(SIGPIPE, SIG_IGN);
    std::set_terminate(endUncaught);
    const bool stdoutClosed = occupyClosedStandardStreams();
    // Told before any display is needed.
    cli::Parsed parsed = cli::parse(argc, argv);
    if (parsed.wrong)
        return cli::wrongCommandLine(*parsed.wrong);
    cli::Options& o = parsed.options;
    if (o.help)
        return cli::writeOut(cli::usage(), "the help", stdoutClosed);
    if (o.version)
        return cli::writeOut(cli::versionText(MARNE_VERSION), "the version", stdoutClosed);
    // No question is asked whose answer has nowhere to go.
    if (o.pickDate && stdoutClosed)
        return cli::writeOut("", "the date", true);

    if (o.screenshot) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") &&
               std::getenv("DISPLAY")) {
        // Wayland lets no program keep itself on top or place its own windows;
        // XWayland does.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // Qt and GLib meet a refused file with a trap or a wait without end.
    if (!sys::canOpenFiles(o.screenshot ? sys::OffscreenFilesNeeded : sys::FilesNeeded)) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        cli::say("cannot open enough files: the limit of open files (" +
                 std::to_string(files.rlim_cur) + ") is too low");
        return exit_status::Refused;
    }
    // Qt reads memory it was refused as a plugin missing, a display gone, or
    // dereferences it.
    if (const auto shortage =
            sys::memoryShort(o.screenshot ? sys::OffscreenMemory : sys::WindowedMemory)) {
        cli::say(*shortage);
        return exit_status::Refused;
    }
    // Before the first thread starts: every thread inherits the blocked signals.
    if (!o.screenshot)
        sys::blockEndSignals();
    // Before the application exists: Qt then never builds a style (nor scans
    // its style plugins) only to replace it.
    forms::chooseStyle(o.styleGiven);
    if (o.clock)
        forms::drawThroughConnection();
    int qtArgc = int(o.qtArgs.size()) - 1;
    qt_messages::install();
    display::watchConnecting(qtArgc, o.qtArgs.data());
    // The locale the environment names, as Qt sets it first thing, but before
    // any thread starts: the threads aside read it.
    std::setlocale(LC_ALL, "");
    // The X11 plugin's libraries load while the fonts are read and Qt starts.
    forms::LibrariesAhead libraries(display::platforms(qtArgc, o.qtArgs.data()));
    // The font configuration is read while the buses are asked and Qt
    // connects, not after.
    forms::FontSetUp fonts;
    // A bus that never answers would keep the windows from showing. Its
    // address is changed only once the font thread no longer reads the
    // environment.
    for (const std::string& line : sys::setSilentBusesAside(sys::BusBound, [&] { fonts.wait(); }))
        cli::say(line);
    QApplication app(qtArgc, o.qtArgs.data());
    // Qt's font list is made on the font thread while this one goes on.
    fonts.listFamilies();
    display::watchConnection();
    // Before the QApplication goes: nothing may use Qt's font database or
    // watch its connection any more.
    struct BeforeAppGoes {
        forms::FontSetUp& fonts;
        ~BeforeAppGoes() {
            fonts.end();
            display::unwatch();
        }
    } beforeAppGoes{fonts};
    app.setApplicationName("marne");
    app.setApplicationVersion(MARNE_VERSION);
    app.setQuitOnLastWindowClosed(false);
    // What Qt did not take is no option of Qt's either.
    if (qtArgc > 1)
        return cli::wrongCommandLine({"unknown option '" + messages::printable(o.qtArgs[1]) + "'"});
    // A logout, kill, Ctrl+C or Ctrl+\ ends the program as closing its windows
    // would: every window unloads through its handlers, the picker cancels.
    // Its thread starts before Qt's D-Bus thread: where none can, Qt would
    // wait for its own for ever.
    std::optional<sys::EndSignals> endSignals;
    if (!o.screenshot) {
        endSignals.emplace(sys::EndSignals::Plan{.askToEnd = forms::terminateSoon,
                                                 .exitStatus = o.pickDate ? exit_status::Cancelled
                                                                          : exit_status::Success});
        if (const int error = endSignals->startError()) {
            cli::say(std::string("cannot start a thread: ") + std::strerror(error));
            return exit_status::Refused;
        }
        // Qt's accessibility bridge asks the session bus two questions on its
        // first use, the window waiting for each answer: asked now, they are
        // answered while the font list is being made.
        QAccessible::isActive();
    }
    fonts.wait();
    forms::followDesktopLook();
    forms::initialise();
    registerWindows();

    if (o.screenshot)
        return screenshots(o.screenshotDir);
    if (o.pickDate)
        return pickDate(o);

    if (const ClockClaim claim = o.clock ? ClaimClockFolder() : ClockClaim{};
        claim.kind != ClockClaim::Open) {
        forms::shutdown();
        // Called forward, the running clock is the one asked for.
        return claim.kind == ClockClaim::CalledForward ? exit_status::Success
                                                       : exit_status::CannotWrite;
    }
    if (o.clock)
        forms::form<FRM_Clock>().show();
    else
        forms::form<marne1>().show();
    int rc = forms::run();
    forms::shutdown();
    if (rc == exit_status::Success && ClockSettingsUnsaved())
        rc = exit_status::CannotWrite;
    return rc;
}
