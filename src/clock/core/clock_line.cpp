// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/core/clock_line.h"

#include "runtime/builtins.h"
#include "runtime/value.h"

namespace deskclock {

namespace {

// Appends an item, with the separator only when something precedes it.
void append(std::string& line, std::string_view separator, std::string_view item) {
    // With the date off, the time starts the line without its two leading spaces.
    if (!line.empty()) {
        line += separator;
    }
    line += item;
}

std::string formatted(const runtime::Value& value, std::string_view format) {
    // These formats read any date and any number, so nothing is lost here.
    return builtins::formatValue(value, format).value_or(std::string());
}

std::string dateText(double now) {
    return formatted(runtime::Value::date(now), "MMM d");
}

std::string timeText(double now) {
    return formatted(runtime::Value::date(now), "h:mm AM/PM");
}

// The "%" in the format multiplies by 100, hence the division: 7 goes in as 0.07 and comes out as
// "07%".
std::string freeText(int freePercent) {
    return formatted(runtime::Value(freePercent / 100.0), "00%");
}

} // namespace

ClockItems FormatItems(double now, int freePercent) {
    return {
        .DateText = dateText(now), .TimeText = timeText(now), .FreeText = freeText(freePercent)};
}

std::string ComposeLine(const ClockSettingsRecord& settings, const ClockItems& items) {
    std::string line;
    if (isOn(settings.ShowDate)) {
        line = items.DateText;
    }
    if (isOn(settings.ShowTime)) {
        append(line, "  ", items.TimeText);
    }
    if (isOn(settings.ShowFree)) {
        append(line, " - ", items.FreeText);
    }
    return line;
}

std::string ClockLine(const ClockSettingsRecord& settings, double now, int freePercent) {
    return ComposeLine(settings, FormatItems(now, freePercent));
}

// Settings are applied on every call and only the item texts are kept, so switching an item on or
// off shows at once. Items that are off are refreshed too, and are current when switched on.
std::string ClockLineMaker::line(const ClockSettingsRecord& settings, double now, int freePercent) {
    const long long minute = builtins::wholeMinutes(now);
    // minute_ and percent_ start without a value, which differs from any number, so the first call
    // formats everything.
    if (minute_ != minute) {
        items_.DateText = dateText(now);
        items_.TimeText = timeText(now);
        minute_ = minute;
    }
    if (percent_ != freePercent) {
        // freeTexts_ has slots for 0 to 100 only; a figure outside that is formatted directly and
        // not kept there.
        if (freePercent < 0 || freePercent >= int(freeTexts_.size())) {
            items_.FreeText = freeText(freePercent);
        } else {
            std::string& kept = freeTexts_[std::size_t(freePercent)];
            if (kept.empty()) {
                kept = freeText(freePercent);
            }
            items_.FreeText = kept;
        }
        percent_ = freePercent;
    }
    return ComposeLine(settings, items_);
}

// Unlike in ComposeLine, the separators trail: with only the date on, the sample still ends in " -
// ".
std::string SampleText(const ClockSettingsRecord& settings) {
    std::string sample;
    if (isOn(settings.ShowDate)) {
        sample = "June 25 - ";
    }
    if (isOn(settings.ShowTime)) {
        sample += "12:55 AM - ";
    }
    if (isOn(settings.ShowFree)) {
        sample += "88%";
    }
    return sample;
}

// The comparison is strict: an alarm at 7:00:00 is due from 7:00:01 until midnight, when the time
// of day starts over. Nothing is disarmed here, so repeated calls stay true until then or until
// AlarmOn is cleared.
bool AlarmDue(const ClockSettingsRecord& settings, double now) {
    return isOn(settings.AlarmOn) &&
           builtins::timeOfDay(settings.AlarmTime) < builtins::timeOfDay(now);
}

// The reference points into `settings`, so it lasts no longer than the record and shows later
// changes to AlarmMsg.
const std::string& AlarmMessage(ClockSettingsRecord& settings) {
    if (settings.AlarmMsg.empty()) {
        settings.AlarmMsg = DefaultAlarmMessage;
    }
    return settings.AlarmMsg;
}

} // namespace deskclock
