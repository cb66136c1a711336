// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends when it is told to from outside: a logout (SIGHUP,
// SIGTERM), kill (SIGTERM), Ctrl+C (SIGINT) or Ctrl+\ (SIGQUIT).
//
//   signal --> waiting thread --askToEnd--> user-interface thread: every window
//                                           unloads through its handlers
//              no end within the grace period (that thread is busy or stuck):
//              the waiting thread writes the last words itself and exits
//
// The signals are blocked in every thread and read by the waiting thread
// (signalfd), so no code runs in signal context and the thread may do
// anything. The user-interface thread keeps the last words current: a small
// copy of what its windows would save, never state it goes on changing.
// Plain C++ without Qt; the program wires askToEnd to the forms engine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sys {

// Blocks the ending signals in the calling thread. Call it before any other
// thread starts: threads inherit the mask, and one that left a signal
// unblocked would die of it. A signal the program was started with ignored
// (nohup, a background job) stays ignored.
void blockEndSignals();

class EndSignals {
  public:
    struct Plan {
        // Called on the waiting thread when a signal comes: hands the request
        // over to the user-interface thread and returns.
        std::function<void()> askToEnd;
        // The exit status when the waiting thread ends the program itself.
        int exitStatus = 0;
        // How long the normal end may take.
        std::chrono::milliseconds grace{2000};
    };

    // Starts the waiting thread; blockEndSignals() must have run.
    explicit EndSignals(Plan plan);
    // Why the waiting thread could not start (an errno value), 0 when it
    // runs. Without it the signals are left to end the program unsaid.
    int startError() const { return startError_; }
    // The program is ending normally: the waiting thread stops.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

  private:
    void wait();
    [[noreturn]] void endWithoutTheLoop();

    Plan plan_;
    int startError_ = 0;
    int signals_ = -1; // signalfd
    int stop_ = -1;    // eventfd
    std::thread thread_;
};

// Writes the last words (waiting for a save that is running) and ends the
// process with `status`: for an end that cannot wait for the windows, from
// any thread.
[[noreturn]] void endWithLastWords(int status);

// What must be written if the program ends without its windows' handlers:
// set by the user-interface thread whenever it changes, empty for nothing.
// The words return whether they were written; when they were not, the
// waiting thread's end has the status exit_status::CannotWrite.
void keepLastWords(std::function<bool()> words);

// Writes the last words now, on the calling thread, for an end that cannot
// wait for the windows (the display gone); no save starts afterwards, so the
// caller must end the process. False when they could not be written.
bool writeLastWords();

// Held around every normal write of what the last words write, so that the two
// never run at once and no save starts once the last words have begun.
class SavingNow {
  public:
    SavingNow();
    ~SavingNow();
    SavingNow(const SavingNow&) = delete;
    SavingNow& operator=(const SavingNow&) = delete;
};

} // namespace sys
