// SPDX-License-Identifier: GPL-3.0-or-later
// What the desk clock shows: the line FRM_Clock prints on every tick, the
// wider sample it sizes its window by, and the alarm decision. Pure
// functions of ClockSettings, a time (a serial date, as builtins::now()) and
// the free-resources percentage, so the window only measures and paints.
//
//   DateText "MMM d" + "  " + TimeText "h:mm AM/PM" + " - " + FreeText "00%"
//
// Items that are off drop out with the separator before them.
#pragma once

#include "clock/core/clock_settings.h"

#include <array>
#include <optional>
#include <string>

namespace deskclock {

// The three items, formatted on each refresh.
struct ClockItems {
    std::string DateText; // "Jun 5"
    std::string TimeText; // "9:05 PM"
    std::string FreeText; // "07%", "88%", "100%"
};

// `now` is a serial date; `freePercent` the free system resources, 0..100.
ClockItems FormatItems(double now, int freePercent);

// The line from the items that are switched on; "" when none is.
std::string ComposeLine(const ClockSettingsRecord& settings, const ClockItems& items);

// FormatItems and ComposeLine in one.
std::string ClockLine(const ClockSettingsRecord& settings, double now, int freePercent);

// ClockLine tick after tick: the date and the time are formatted again only
// when the minute they show changes, each free figure once (a busy machine
// moves it on most ticks, among a few values).
class ClockLineMaker {
  public:
    std::string line(const ClockSettingsRecord& settings, double now, int freePercent);

  private:
    std::optional<long long> minute_; // builtins::wholeMinutes
    std::optional<int> percent_;
    std::array<std::string, 101> freeTexts_; // by percent; "" until formatted
    ClockItems items_;
};

// The fixed texts the window is sized by, wider than any real line of the
// same items: "June 25 - ", "12:55 AM - ", "88%". "" when nothing is shown.
std::string SampleText(const ClockSettingsRecord& settings);

// True when the alarm is armed and its time of day is earlier than the time
// of day of `now`, both taken to the second; the date plays no part, so an
// alarm set for a time already past rings at once.
bool AlarmDue(const ClockSettingsRecord& settings, double now);

// The text the alarm shows: AlarmMsg, which an empty message first becomes
// DefaultAlarmMessage (and stays afterwards).
const std::string& AlarmMessage(ClockSettingsRecord& settings);

} // namespace deskclock
