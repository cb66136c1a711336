// SPDX-License-Identifier: GPL-3.0-or-later
// Fontconfig reads its configuration (tens of XML files) the first time any
// font is matched: the largest part of what a window costs before it shows.
// Begun on a thread of its own just before the QApplication is built, it runs
// while Qt loads its platform plugin and connects to the display, and Qt's
// first font match finds it read. Once the QApplication exists, the same
// thread lists the installed fonts into Qt's font database (Qt's functions
// for it are thread-safe) while the first thread asks the session bus and
// builds the window, which then finds the list made. Nothing changes but
// when they are read: the same configuration, the same fonts.
//
//   FontSetUp fonts;  QApplication app(...);  fonts.listFamilies();
//   fonts.wait();  ...first font  ...  fonts.end();  ~QApplication
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <pthread.h>

namespace forms {

// Whether the configuration may be read beside Qt's start. Fontconfig reads
// the environment as it goes (HOME, XDG_*, FONTCONFIG_*), and the only change
// Qt makes to it then is to remove a launcher's start-up id: getenv beside an
// unsetenv can miss a variable. And the C library gives a thread that
// allocates an arena of its own, 64 MiB of address space held to the end: under
// a limit of address space that is room the windows would miss.
bool canReadFontsAside(const char* startupId, bool addressSpaceLimited);

// Starts run(arg) on a thread of stackBytes where canReadFontsAside allows a
// thread beside Qt's start (this process's start-up id and address-space
// limit); false when none began.
bool startAside(pthread_t& thread, void* (*run)(void*), void* arg, std::size_t stackBytes);

class FontSetUp {
  public:
    // Begins where canReadFontsAside says so and a thread can start;
    // otherwise Qt reads the configuration itself, as it always would. After
    // the ending signals are blocked, so the thread never takes one.
    FontSetUp();
    // Once the QApplication exists: the thread goes on to list the fonts.
    void listFamilies();
    // Returns once the configuration is read (at once when nothing began).
    void wait();
    // Returns once the thread has ended, listing first when told to: before
    // the QApplication goes.
    void end();
    ~FontSetUp() { end(); }
    bool begun() const { return running_; }
    FontSetUp(const FontSetUp&) = delete;
    FontSetUp& operator=(const FontSetUp&) = delete;

  private:
    static void* run(void* self);

    pthread_t thread_{};
    bool running_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
    bool configured_ = false; // the configuration is read
    bool told_ = false;       // list, or end
    bool list_ = false;
};

} // namespace forms
