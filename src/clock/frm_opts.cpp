// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/frm_opts.h"

#include "clock/core/clock_settings.h"
#include "clock/frm_clock.h"
#include "platform/forms/engine.h"
#include "runtime/builtins.h"

#include <cmath>

using deskclock::ClockSettings;
using forms::CheckBox;
using forms::ComboBox;

namespace {

// The sixteen palette colours by number, then five parts of the desktop.
// clang-format off
constexpr std::array<const char*, FRM_Opts::ColourCount> Names = {
    "Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White",
    "Gray", "Light Blue", "Light Green", "Light Cyan", "Light Red", "Light Magenta", "Light Yellow", "Bright White",
    "Desktop", "Active title bar", "Inactive title bar", "Menu bar", "Menu bar text",
};
// clang-format on

constexpr int DesktopEntry = 16;
// Index of "Menu bar text", the last of the five desktop entries: 16 + 4. It must stay in step
// with the order of Names and DesktopParts.
constexpr int MenuTextEntry = 20;

// Kept as text because Form_Load compares these strings exactly with what singleText gives for the
// clock's size.
constexpr std::array<const char*, 8> Sizes = {"6", "7", "8.25", "9.75", "12", "13.5", "18", "24"};

// The desktop's parts in the order of entries 16 to 20.
constexpr std::array<forms::SystemColour, 5> DesktopParts = {
    forms::SystemColour::Desktop, forms::SystemColour::ActiveTitle,
    forms::SystemColour::InactiveTitle, forms::SystemColour::MenuBar,
    forms::SystemColour::MenuText};

} // namespace

// The font, size and AM/PM lists get no handler: BUT_OK_Click reads them when the user accepts.
FRM_Opts::FRM_Opts() : Form(FRM_OptsLayout()) {
    CHK_Date.onClick(&FRM_Opts::CHK_Date_Click);
    CHK_Time.onClick(&FRM_Opts::CHK_Time_Click);
    CHK_Free.onClick(&FRM_Opts::CHK_Free_Click);
    CHK_Alarm.onClick(&FRM_Opts::CHK_Alarm_Click);
    CMB_Back.onClick(&FRM_Opts::CMB_Back_Click);
    CMB_Fore.onClick(&FRM_Opts::CMB_Fore_Click);
    BUT_OK.onClick(&FRM_Opts::BUT_OK_Click);
    Command4.onClick(&FRM_Opts::Command4_Click);
}

// Fills the controls from the shared ClockSettings and takes the desktop's colours afresh at each
// load.
void FRM_Opts::Form_Load() {
    for (int n = 0; n < ColourCount; ++n) {
        ColourName[n] = Names[n];
        // The first sixteen entries come from the palette, with black if it has no such number.
        // The rest index DesktopParts from 0, so entry 18 reads part 2, the inactive title bar.
        ColourValue[n] = n < DesktopEntry ? builtins::paletteColour(n).value_or(0)
                                          : forms::systemColour(DesktopParts[n - DesktopEntry]);
    }

    // Only the background list is counted, so both lists must always hold the same number of
    // entries.
    while (CMB_Back.listCount() > 0) {
        CMB_Back.removeItem(0);
        CMB_Fore.removeItem(0);
    }
    for (const std::string& name : ColourName) {
        CMB_Back.addItem(name);
        CMB_Fore.addItem(name);
    }
    // These selections stand when the loop below finds no entry with the clock's colour.
    CMB_Back.setListIndex(DesktopEntry);
    CMB_Fore.setListIndex(MenuTextEntry);
    // Downwards, so the lowest entry holding the colour wins.
    for (int n = ColourCount - 1; n >= 0; --n) {
        if (ClockSettings.BackColour == ColourValue[n])
            CMB_Back.setListIndex(n);
        if (ClockSettings.ForeColour == ColourValue[n])
            CMB_Fore.setListIndex(n);
    }
    // Cleared after the selections above, so that any click they raise does not pass for the
    // user's choice.
    BackChosen = false;
    ForeChosen = false;

    if (deskclock::isOn(ClockSettings.ShowDate))
        CHK_Date.setValue(forms::CheckBox::Checked);
    if (deskclock::isOn(ClockSettings.ShowTime))
        CHK_Time.setValue(forms::CheckBox::Checked);
    if (deskclock::isOn(ClockSettings.ShowFree))
        CHK_Free.setValue(forms::CheckBox::Checked);
    if (deskclock::isOn(ClockSettings.AlarmOn))
        CHK_Alarm.setValue(forms::CheckBox::Checked);

    CMB_AMPM.clear();
    CMB_AMPM.addItem("AM");
    CMB_AMPM.addItem("PM");
    // This compares characters, not times, so it relies on two-digit hours: "09:30:00" sorts
    // before "12:00:00", but "9:30:00" would sort after it.
    CMB_AMPM.setListIndex(builtins::currentTimeText() > "12:00:00" ? 1 : 0);

    CMB_Size.clear();
    for (const char* size : Sizes)
        CMB_Size.addItem(size);
    const std::string sizeText = builtins::singleText(ClockSettings.ClockFontSize);
    bool sizeFound = false;
    for (int i = 0; i < CMB_Size.listCount(); ++i) {
        if (CMB_Size.list(i) == sizeText) {
            CMB_Size.setListIndex(i);
            sizeFound = true;
        }
    }
    // A size of no entry shows as itself, so "&Hide" keeps it.
    if (!sizeFound)
        CMB_Size.setText(sizeText);

    CMB_Font.clear();
    const int fonts = forms::screen().fontCount();
    for (int i = 0; i < fonts; ++i)
        CMB_Font.addItem(forms::screen().fonts(i));
    for (int i = 0; i < CMB_Font.listCount(); ++i)
        if (CMB_Font.list(i) == ClockSettings.ClockFont)
            CMB_Font.setListIndex(i);
    // A font that is not installed ("MS Sans Serif", the default) is drawn in
    // the one that stands in for it: the box shows that one, not nothing.
    StandInFont = -1;
    // A negative index means no installed font has the clock's exact font name. StandInFont stays
    // -1 if the substitute is not listed either, and the box then has no selection.
    if (CMB_Font.listIndex() < 0) {
        const std::string used = forms::resolveFamily(ClockSettings.ClockFont);
        for (int i = 0; i < CMB_Font.listCount(); ++i)
            if (CMB_Font.list(i) == used)
                StandInFont = i;
        CMB_Font.setListIndex(StandInFont);
    }
}

// Return acts as the OK button; the code is zeroed first so that the caller sees no key left to
// handle.
void FRM_Opts::Form_KeyDown(int& KeyCode, int) {
    if (KeyCode == forms::KeyReturn) {
        KeyCode = 0;
        BUT_OK.press();
    }
}

// The show boxes write to the shared record at once, without waiting for OK. The box's value need
// not equal FlagOn, since isOn accepts any non-zero value.
void FRM_Opts::CHK_Date_Click() {
    ClockSettings.ShowDate = static_cast<deskclock::Flag>(CHK_Date.value());
}

void FRM_Opts::CHK_Time_Click() {
    ClockSettings.ShowTime = static_cast<deskclock::Flag>(CHK_Time.value());
}

void FRM_Opts::CHK_Free_Click() {
    ClockSettings.ShowFree = static_cast<deskclock::Flag>(CHK_Free.value());
}

// Only the flag changes here; the alarm's time and message are taken in BUT_OK_Click.
void FRM_Opts::CHK_Alarm_Click() {
    ClockSettings.AlarmOn = static_cast<deskclock::Flag>(CHK_Alarm.value());
}

// Notes that an entry was picked; the colour itself is applied on OK.
void FRM_Opts::CMB_Back_Click() {
    BackChosen = true;
}

void FRM_Opts::CMB_Fore_Click() {
    ForeChosen = true;
}

void FRM_Opts::BUT_OK_Click() {
    const int back = CMB_Back.listIndex();
    const int fore = CMB_Fore.listIndex();
    // The index is tested first because -1, no selection, must not reach the array.
    const bool backKnown = back >= 0 && ClockSettings.BackColour == ColourValue[back];
    const bool foreKnown = fore >= 0 && ClockSettings.ForeColour == ColourValue[fore];
    // A colour matching no entry is shown as "Desktop" merely for want of a better one. Without a
    // click both flags are false, and OK keeps the clock's own colour.
    if (back >= 0 && (BackChosen || backKnown))
        ClockSettings.BackColour = ColourValue[back];
    if (fore >= 0 && (ForeChosen || foreKnown))
        ClockSettings.ForeColour = ColourValue[fore];

    // No entry selected, or the one standing in for the clock's font: the
    // name the clock has still draws (fonts map).
    if (CMB_Font.listIndex() >= 0 && CMB_Font.listIndex() != StandInFont)
        ClockSettings.ClockFont = CMB_Font.text();

    // A size that is no usable number leaves the size as it was.
    const double size = builtins::leadingNumber(CMB_Size.text());
    // Tested as a double before narrowing: "8.25" is taken, while "600" exceeds MaxFontSize and
    // changes nothing.
    if (deskclock::IsUsableFontSize(size))
        ClockSettings.ClockFontSize = static_cast<float>(size);

    // The flag is first raised from the box, then dropped again by either check below, so the
    // order matters.
    if (CHK_Alarm.value() == forms::CheckBox::Checked)
        ClockSettings.AlarmOn = deskclock::FlagOn;
    if (TXT_Alarm.text().empty() || builtins::leadingNumber(TXT_Alarm.text()) == 0)
        ClockSettings.AlarmOn = deskclock::FlagOff;
    if (deskclock::isOn(ClockSettings.AlarmOn)) {
        // The two texts are joined without a space: "7:30" and "PM" make "7:30PM", stored as 19.5
        // / 24 = 0.8125 of a day.
        const auto time = builtins::parseTime(TXT_Alarm.text() + CMB_AMPM.text());
        if (time) {
            ClockSettings.AlarmTime = *time;
            ClockSettings.AlarmMsg = TXT_Message.text();
        } else {
            ClockSettings.AlarmOn = deskclock::FlagOff; // no time to ring at
        }
    }
    // Form_Load only ticks this box and never clears it, so a rejected alarm has to be unticked
    // here.
    if (!deskclock::isOn(ClockSettings.AlarmOn))
        CHK_Alarm.setValue(forms::CheckBox::Unchecked);

    // Once show() returns, FRM_Clock::ShowOptions resizes the strip, saves the record and redraws.
    unload();
}

// Closes the clock as well. Box changes are already in ClockSettings and get saved, but colours,
// font, size and alarm time not yet accepted with OK are dropped. ShowOptions then finds its
// window unloaded and returns early.
void FRM_Opts::Command4_Click() {
    forms::unload<FRM_Clock>(); // saves CLOCK.INI
    unload();
}
