// SPDX-License-Identifier: GPL-3.0-or-later
// Qt opens its X11 platform plugin while the QApplication is built, on the
// first thread: the plugin's library with the twenty it needs (xcb's
// extensions, xkbcommon, Xlib, SM/ICE), and soon after Xcursor for the
// pointer; naming its first window, Xlib then reads its tables for the
// locale. The loader's work on them is about a tenth of the way to the first
// window. Done on a thread of their own just before, it runs beside Qt's own
// start, and Qt finds them open and read. Nothing changes but when they are
// loaded: where Qt will try another platform first, nothing is opened. The
// locale is set before (Xlib's tables are those of the locale then).
//
//   LibrariesAhead ahead(display::platforms(argc, argv));  QApplication app(...);
#pragma once

#include <pthread.h>
#include <string>
#include <vector>

namespace forms {

// What to open ahead when Qt will try these platforms in this order, its
// QtCore being the file qtCore: the X11 plugin's library from beside it (the
// same build of Qt), and Xcursor. Nothing unless X11 comes first.
std::vector<std::string> librariesAhead(const std::vector<std::string>& platforms,
                                        const std::string& qtCore);

class LibrariesAhead {
  public:
    // Begins where canReadFontsAside allows a thread aside (for the same
    // reasons: the libraries' set-up reads the environment, the thread's
    // arena counts against a limit of address space) and one can start.
    explicit LibrariesAhead(const std::vector<std::string>& platforms);
    // Returns once they are open (at once when nothing began).
    void wait();
    ~LibrariesAhead() { wait(); }
    bool begun() const { return running_; }
    LibrariesAhead(const LibrariesAhead&) = delete;
    LibrariesAhead& operator=(const LibrariesAhead&) = delete;

  private:
    std::vector<std::string> files_;
    pthread_t thread_{};
    bool running_ = false;
};

} // namespace forms
