// SPDX-License-Identifier: GPL-3.0-or-later
// The forms engine: the registry of loaded windows (one instance per class),
// load/show/hide/unload, modal show, End and the end of the program, event
// delivery one handler at a time, drag-and-drop, the screen and its fonts.
//
//   layout table -> Form (widgets built from it) -> handlers of the window module
//                    ^ events from Qt go through Engine::dispatch
#pragma once

#include "platform/forms/form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

class QWidget;

namespace forms {

namespace detail {
Form* findLoaded(std::type_index type);
void adopt(std::type_index type, std::unique_ptr<Form> form); // runs Form_Load
bool unloadForm(Form& form);                                  // false when Form_Unload cancelled
} // namespace detail

// The loaded instance of window class T, loaded first when needed.
template <class T> T& form() {
    if (auto* f = detail::findLoaded(typeid(T)))
        return static_cast<T&>(*f);
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    detail::adopt(typeid(T), std::move(owned));
    return ref;
}

template <class T> bool isLoaded() {
    return detail::findLoaded(typeid(T)) != nullptr;
}

// Unloads window class T when it is loaded; does nothing otherwise.
template <class T> void unload() {
    if (auto* f = detail::findLoaded(typeid(T)))
        detail::unloadForm(*f);
}

// Every loaded window, in load order.
std::vector<Form*> loadedForms();
Form* findForm(const std::string& name);

// End: every window closes at once and no Unload handler runs.
void end();
bool ending();

// Unload every window normally (handlers run), then leave the event loop with
// status 0: what a logout (SIGTERM, SIGHUP) does.
void terminate();
// terminate() asked for from any thread: it runs on the user-interface thread
// with its next event.
void terminateSoon();

// Runs fn after every event the engine delivers (each handler run to its end),
// for what a window must keep current outside its handlers. One function per
// owner; an empty one removes it. fn must not add or remove functions.
void afterEachEvent(const void* owner, std::function<void()> fn);

// The windows of the program, by name, for `--screenshot`.
void registerWindow(const std::string& name, std::function<Form&()> load);
template <class T> void registerWindow(const std::string& name) {
    registerWindow(name, []() -> Form& { return form<T>(); });
}
struct WindowEntry {
    std::string name;
    std::function<Form&()> load;
};
const std::vector<WindowEntry>& registeredWindows();

// Runs the main event loop; the program ends when no window is shown.
int run();

// Sets up the application-wide parts (fonts, style, drag filter, program end).
// Call once after the QApplication exists.
void initialise();
// Destroys every window without running handlers (after the event loop).
void shutdown();

// The desktop's style and palette where it chose them (a platform theme such
// as qt6ct, QT_STYLE_OVERRIDE) or the command line did (-style); Qt's
// "Windows" style and its palette otherwise. chooseStyle comes before the
// QApplication exists, followDesktopLook after it, before the first window.
void chooseStyle(bool styleOnCommandLine);
void followDesktopLook();

// For a process whose windows are small and redrawn now and then (the clock's
// strip): each redraw goes to the X server down the connection, not through
// shared memory, whose every reuse first waits a round trip to the server.
// Before the QApplication exists; a choice in the environment stands.
void drawThroughConnection();

// Modal windows that belong to a window of another program.
enum class Attach { Attached, NoSuchWindow, NotX };
// Every modal window shown from now on belongs to the window of another program
// with this X window id (as xdotool and xwininfo print it): it is transient for
// that window, so that the window manager keeps it above it, and it opens
// centred on it. Nothing changes when the display is no X display or no window
// has that id.
Attach attachModalWindows(std::uint32_t xWindow);

// Paints what is waiting to be painted, and lets no other event through.
void paintPending();

// The control being dragged, or nullptr.
Control* dragSource();

class Screen {
  public:
    double width() const;  // twips
    double height() const; // twips
    int twipsPerPixelX() const { return TwipsPerPixel; }
    int twipsPerPixelY() const { return TwipsPerPixel; }
    int fontCount() const;
    std::string fonts(int i) const;
    // Whether one of the screens shows a part of the rectangle (twips) that
    // can be found and taken hold of: half its height and 16 pixels of its
    // width (all of it when narrower).
    bool showsUsablePart(double left, double top, double width, double height) const;
    // Whether the program places its windows, keeps them on top and learns
    // where they are: not on a Wayland display without X11, where the
    // compositor does all three and tells nobody.
    bool placesWindows() const;
    // Whether the program can move a window once it is shown: not where the
    // window manager keeps a shown window where it put it (sway and weston
    // through XWayland take no client moves), nor where it places nothing.
    bool movesShownWindows() const;
};
Screen& screen();

// Colours of the desktop's parts, from the application palette.
enum class SystemColour { Desktop, ActiveTitle, InactiveTitle, MenuBar, MenuText };
Colour systemColour(SystemColour part);

// Layout font names mapped onto installed families.
std::string resolveFamily(const std::string& layoutName);

} // namespace forms
