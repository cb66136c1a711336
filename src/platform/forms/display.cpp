// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/display.h"
#include "platform/forms/qt_messages.h"
#include "platform/forms/x11.h"

#include "runtime/end_signals.h"
#include "runtime/exit_status.h"
#include "runtime/limits.h"
#include "runtime/messages.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace display {

namespace {

using messages::inQuotes;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

} // namespace

// The last -platform, else QT_QPA_PLATFORM, else Wayland first in a Wayland
// session, then xcb.
std::vector<std::string> platforms(int argc, char** argv) {
    std::string list;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            list = argv[i + 1];
    if (list.empty() && env("QT_QPA_PLATFORM"))
        list = env("QT_QPA_PLATFORM");
    if (list.empty()) {
        const char* session = env("XDG_SESSION_TYPE");
        if (env("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0))
            list = "wayland;";
        list += "xcb";
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(';', start);
        std::string name = list.substr(start, end - start);
        name = name.substr(0, name.find(':')); // plugin options follow a colon
        if (!name.empty())
            names.push_back(name);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return names;
}

namespace {

std::string xDisplayName(int argc, char** argv) {
    std::string name;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0)
            name = argv[i + 1];
    if (name.empty() && env("DISPLAY"))
        name = env("DISPLAY");
    return name;
}

// "cannot open display ':1'", or with what each plugin was to open.
std::string cannotOpen(int argc, char** argv) {
    const std::vector<std::string> names = platforms(argc, argv);
    const std::string x = xDisplayName(argc, argv);
    if (names.size() == 1 && names[0] == "xcb")
        return x.empty() ? "cannot open display: DISPLAY is not set"
                         : "cannot open display " + inQuotes(x);
    std::string tried;
    for (const std::string& name : names) {
        if (!tried.empty())
            tried += "; ";
        if (name == "xcb")
            tried += x.empty() ? "DISPLAY is not set" : "X display " + inQuotes(x);
        else if (name.rfind("wayland", 0) == 0)
            tried += "Wayland display " +
                     inQuotes(env("WAYLAND_DISPLAY") ? env("WAYLAND_DISPLAY") : "wayland-0");
        else
            tried += "Qt platform " + inQuotes(name);
    }
    return "cannot open display: " + tried;
}

struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

std::mutex lock;
QtMessageHandler passOn = nullptr;
bool connecting = false;
std::vector<HeldMessage> held;
std::string openFailure; // the line said when connecting fails
std::string lostLine;    // the line said when the connection breaks
std::atomic<xcb_connection_t*> connection{nullptr};

// Qt tells memory it was refused as a display it could not open or lost
// (the platform plugin not loaded, a buffer of the connection not grown), so
// the display is blamed only while memory is still to be had.
[[noreturn]] void sayAndExit(const std::string& line, int xcbError = 0) {
    std::optional<std::string> memory = sys::memoryRefused();
    if (!memory && xcbError == XCB_CONN_CLOSED_MEM_INSUFFICIENT)
        memory = "not enough memory: the connection to the display could not grow";
    std::fprintf(stderr, "marne: %s\n", memory ? memory->c_str() : line.c_str());
    std::fflush(stderr);
    // What the windows would have saved at their end (the clock's place).
    sys::writeLastWords();
    // Qt is in the middle of failing: nothing of it may run any more.
    ::_exit(memory ? exit_status::Refused : exit_status::NoDisplay);
}

void exitIfLost() {
    xcb_connection_t* c = connection.load();
    if (!c)
        return;
    if (const int error = xcb_connection_has_error(c))
        sayAndExit(lostLine, error);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (connecting && !qt_messages::endsTheProgram(text)) {
            if (type == QtFatalMsg)
                sayAndExit(openFailure);
            held.push_back({type, context.file ? context.file : "",
                            context.function ? context.function : "",
                            context.category ? context.category : "", context.line, text});
            return;
        }
    }
    // Qt's own words about the broken connection come just before its exit.
    exitIfLost();
    passOn(type, context, text);
}

} // namespace

void watchConnecting(int argc, char** argv) {
    openFailure = cannotOpen(argc, argv);
    const std::string x = xDisplayName(argc, argv);
    lostLine = "lost the connection to display " + inQuotes(x);
    connecting = true;
    passOn = qInstallMessageHandler(onMessage);
}

void watchConnection() {
    std::vector<HeldMessage> messages;
    {
        std::lock_guard<std::mutex> guard(lock);
        connecting = false;
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.empty() ? nullptr : m.category.c_str());
        passOn(m.type, context, m.text);
    }
    if (xcb_connection_t* c = forms::detail::x11::connection()) {
        connection = c;
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Qt's xcb plugin calls exit(1) when the connection breaks.
            std::atexit(exitIfLost);
        }
    }
}

void unwatch() {
    connection = nullptr;
}

} // namespace display
