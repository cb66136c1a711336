// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: many clock ticks, open and close cycles of every window, and
// calculator keys, with the resident memory read before and after. A window,
// a printed line or a key that kept anything would add up over thousands of
// repetitions; allocator noise does not. LeakSanitizer (the asan preset)
// reports what is lost outright; this catches what stays reachable and grows.
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "clock/core/clock_line.h"
#include "clock/core/clock_settings.h"
#include "clock/frm_clock.h"
#include "platform/forms/controls.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <malloc.h>

using namespace forms;
using deskclock::ClockSettings;

namespace {

// Growth allowed between the two readings. A window leaked per cycle costs
// tens of kilobytes (its widgets alone), so 1,000 cycles would add tens of
// MiB; a kept printed line of ~100 bytes per tick adds about 1 MiB over
// 10,000 ticks, which the printed-line check below catches exactly. 4 MiB is
// well above what a freed heap shows after trimming (page granularity,
// allocator caches, Qt's font and style caches settling: under 1 MiB here).
constexpr double ToleranceMiB = 4.0;

// Resident memory after giving freed memory back, in MiB.
double residentMiB() {
    QApplication::processEvents();
    QApplication::processEvents();
    malloc_trim(0); // a no-op under AddressSanitizer, whose allocator is its own
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

class Soak : public SettingsTest {
  protected:
    // Runs `round` once to warm up, then `times` more, and checks the growth.
    template <class F> void soak(const char* what, int warmUp, int times, F round) {
        for (int i = 0; i < warmUp; ++i)
            round(i);
        const double before = residentMiB();
        for (int i = 0; i < times; ++i)
            round(i);
        const double after = residentMiB();
        std::printf("[ soak     ] %-44s RSS %.1f -> %.1f MiB (%+.2f)\n", what, before, after,
                    after - before);
        RecordProperty(std::string("rss_growth_mib ") + what, std::to_string(after - before));
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer holds freed blocks in its quarantine (up to 256 MiB)
        // and never shrinks its stack records: resident memory measures the
        // sanitizer there (hundreds of MiB over the window cycles, still 7 MiB
        // with no quarantine). That build proves the rounds with leak checking.
        (void)ToleranceMiB;
#else
        EXPECT_LT(after - before, ToleranceMiB) << what;
#endif
    }
};

TEST_F(Soak, TenThousandClockTicks) {
    FRM_Clock& c = form<FRM_Clock>();
    settle();
    ClockSettings.ShowDate = deskclock::FlagOn;
    soak("10,000 clock ticks", 1000, 10000, [&](int i) {
        time += 2.0 / 86400; // two seconds a tick, as the timer runs
        c.Timer1.elapse();
        if (i % 100 == 0)
            QApplication::processEvents(); // the repaints the ticks asked for
    });
    // Each tick erases the previous line: one line is printed, not thousands.
    EXPECT_EQ(c.printed().size(), 1u);
    EXPECT_EQ(c.display(), deskclock::ClockLine(ClockSettings, time, freePercent));
}

TEST_F(Soak, AThousandOpenAndCloseCyclesOfEveryWindow) {
    const auto& windows = registeredWindows();
    ASSERT_FALSE(windows.empty());
    auto cycle = [&](int) {
        for (const WindowEntry& w : windows) {
            Form& f = w.load();
            f.show();
            f.unload(); // a window that refuses (Calendar hides) stays loaded
        }
        settle();
        shutdown(); // and then nothing of any window is left
        settle();
    };
    soak("1,000 open/close cycles of every window", 3, 1000, cycle);
    EXPECT_TRUE(loadedForms().empty());
    EXPECT_TRUE(shown.empty()) << shown.front().text;
}

TEST_F(Soak, AHundredThousandCalculatorKeys) {
    Calculator& c = openCalculatorFromStart();
    std::vector<CommandButton*> keys;
    for (auto& control : c.controls())
        if (auto* b = dynamic_cast<CommandButton*>(control.get()))
            if (b->caption().size() <= 3 && b->caption()[0] != '&')
                keys.push_back(b); // the keypad and the function keys, not the lists'
    ASSERT_GE(keys.size(), 20u);
    std::mt19937 random(7);
    soak("100,000 calculator keys", 10000, 100000, [&](int i) {
        keys[random() % keys.size()]->press();
        if (i % 1000 == 0) {
            shown.clear(); // the scripted message boxes' record is the test's
            QApplication::processEvents();
        }
    });
    EXPECT_EQ(c.List2.listCount(), 0) << "a key wrote the trace";
    for (const char* k : {"C", "1", "+", "2", "="})
        for (CommandButton* b : keys)
            if (b->caption() == k) {
                b->press();
                break;
            }
    EXPECT_EQ(c.Readout.caption(), "3");
}

} // namespace
