// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/frm_clock.h"

#include "clock/core/clock_line.h"
#include "clock/core/clock_settings.h"
#include "clock/frm_opts.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/engine.h"
#include "platform/forms/folder_hold.h"
#include "runtime/builtins.h"
#include "runtime/end_signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using deskclock::ClockSettings;

namespace {

// An empty line still leaves a strip that can be clicked.
constexpr double MinWidth = 16 * forms::TwipsPerPixel;
constexpr double MinHeight = 8 * forms::TwipsPerPixel;
// The pointer's pixels count at the layouts' fixed ratio, whatever the screen's own.
using forms::TwipsPerPixel;

double nowSerial() {
    return builtins::now().asNumber();
}

// Beside CLOCK.INI; the lock on it tells which process's clock keeps the folder.
constexpr const char* LockFile = "CLOCK.LCK";
constexpr int FlashTimes = 3;

// Outlives the window: the program's exit status tells of the last save.
bool LastSaveFailed = false;

} // namespace

bool ClockSettingsUnsaved() {
    return LastSaveFailed;
}

ClockClaim ClaimClockFolder() {
    if (forms::isLoaded<FRM_Clock>())
        return {};
    auto comeForward = [] {
        if (forms::isLoaded<FRM_Clock>() && !forms::ending())
            forms::form<FRM_Clock>().ComeForward();
    };
    const std::filesystem::path ini = deskclock::IniFile();
    if (ini.empty())
        return {}; // no settings folder: nothing to keep for one clock
    const sys::FolderClaim claim = sys::HoldFolder(ini.parent_path(), LockFile, comeForward);
    if (!claim.note.empty())
        std::fprintf(stderr, "marne: %s: only %s keeps one clock per settings folder\n",
                     claim.note.c_str(), LockFile);
    switch (claim.outcome) {
    case folderlock::Outcome::Held:
    case folderlock::Outcome::Unguarded:
        return {};
    case folderlock::Outcome::HeldElsewhere:
        return {ClockClaim::CalledForward, {}};
    case folderlock::Outcome::Unanswered:
    case folderlock::Outcome::Refused:
        break;
    }
    std::fprintf(stderr, "marne: %s\n", claim.problem.c_str());
    return {ClockClaim::Refused, claim.problem};
}

FRM_Clock::FRM_Clock() : Form(FRM_ClockLayout()) {
    Timer1.onTimer(&FRM_Clock::Timer1_Timer);
}

// Destroyed without its unload (the program's End): nothing is saved.
FRM_Clock::~FRM_Clock() {
    forms::afterEachEvent(this, {});
    if (Kept)
        sys::keepLastWords({});
}

void FRM_Clock::Form_Load() {
    [[maybe_unused]] int result = sys::KeepOnTop(hWnd(), true);

    IniFile = deskclock::IniFile();
    const auto screenWidth = static_cast<std::int32_t>(forms::screen().width());
    const auto screenHeight = static_cast<std::int32_t>(forms::screen().height());
    const deskclock::StoredClock stored =
        deskclock::ReadSettings(IniFile, screenWidth, screenHeight);
    move(stored.position.Left, stored.position.Top);
    ReadPosition = stored.position;

    // The nine stored fields; the alarm's time and message are the program's.
    const std::string alarmMsg = ClockSettings.AlarmMsg;
    const double alarmTime = ClockSettings.AlarmTime;
    ClockSettings = stored.settings;
    ClockSettings.AlarmMsg = alarmMsg;
    ClockSettings.AlarmTime = alarmTime;
    ClockSettings.AlarmOn = deskclock::FlagOff;
    setBackColor(ClockSettings.BackColour);

    SetSize();
    const deskclock::ClockPosition home = deskclock::DefaultPosition(screenWidth, screenHeight);
    bool atHome = stored.position == home;
    // A position saved on another monitor layout must not lose the clock, nor
    // leave a sliver of it nobody finds.
    if (!forms::screen().showsUsablePart(left(), top(), width(), height())) {
        move(home.Left, home.Top);
        atHome = true;
    }
    // A manager that keeps a shown window where it put it may keep its own
    // panel over the default place at the top of the screen (weston's), where
    // no click or drag reaches the strip: there it opens centred instead, as
    // sway puts every window anyway. A place the user saved is kept.
    if (atHome && !forms::screen().movesShownWindows())
        move((forms::screen().width() - width()) / 2, (forms::screen().height() - height()) / 2);
    DrawClock(nowSerial());
    // A signal that finds the program too busy to unload this window still
    // saves what the unload would: whatever an event changed, the clock's
    // place or the setup window's settings, is handed over after it.
    forms::afterEachEvent(this, [this] { KeepLastWords(); });
}

void FRM_Clock::Form_Unload(int&) {
    SaveSettings();
    forms::afterEachEvent(this, {});
    sys::keepLastWords({});
    Kept.reset();
    sys::ReleaseFolder(LockFile); // saved: the next clock may read it
}

void FRM_Clock::ComeForward() {
    sys::BringWindowToTop(hWnd());
    sys::FlashWindow(hWnd(), FlashTimes);
}

void FRM_Clock::Timer1_Timer() {
    // One reading of the clock per tick: each asks the time zone afresh.
    const double now = nowSerial();
    DrawClock(now);
    if (!Ringing && deskclock::AlarmDue(ClockSettings, now))
        SoundAlarm();
}

void FRM_Clock::SoundAlarm() {
    Ringing = true;
    sys::MessageBeep(forms::MB_ICONEXCLAMATION);
    forms::MessageBox(deskclock::AlarmMessage(ClockSettings),
                      forms::MB_OK | forms::MB_ICONEXCLAMATION, "Alarm");
    Ringing = false;
    ClockSettings.AlarmOn = deskclock::FlagOff;
    if (!loaded())
        return; // closed while the box was open: no setup window to load now
    // Loads the setup window unseen when it is not loaded.
    forms::form<FRM_Opts>().CHK_Alarm.setValue(0);
}

void FRM_Clock::Form_Click() {
    ShowOptions();
}

void FRM_Clock::Form_DblClick() {
    ShowOptions();
}

void FRM_Clock::ShowOptions() {
    Timer1.setEnabled(false);
    forms::form<FRM_Opts>().show();
    Timer1.setEnabled(true);
    if (!loaded())
        return;
    SetSize();
    SaveSettings();
    DrawClock(nowSerial());
}

void FRM_Clock::SetSize() {
    // A font the file or the setup window got wrong draws in the default.
    setFontName(deskclock::UsableFontName(ClockSettings.ClockFont));
    setFontSize(deskclock::UsableFontSize(ClockSettings.ClockFontSize));
    Sample = deskclock::SampleText(ClockSettings);
    setWidth(std::max(textWidth(Sample) * 1.05, MinWidth));
    setHeight(std::max(textHeight(Sample) * 1.15, MinHeight));
}

// The strip keeps what was printed until it is erased. The line shows minutes,
// so most ticks would print again what is there, in the same colours, font and
// place: nothing to draw then, and the idle clock costs a tick's arithmetic only.
bool FRM_Clock::ShowsAlready() const {
    if (printed().size() != 1 || backColor() != ClockSettings.BackColour || width() != DrawnWidth ||
        height() != DrawnHeight)
        return false;
    const Printed& p = printed().front();
    return p.text == Display && p.colour == ClockSettings.ForeColour && p.font.name == fontName() &&
           p.font.size == fontSize();
}

void FRM_Clock::DrawClock(double now) {
    // The kernel writes all of /proc/meminfo for each reading, a quarter of
    // an idle tick: a line without the figure does without it.
    const int free = deskclock::isOn(ClockSettings.ShowFree) ? sys::GetFreeSystemResources(0) : 0;
    Display = LineMaker.line(ClockSettings, now, free);
    if (ShowsAlready())
        return;
    DrawnWidth = width();
    DrawnHeight = height();
    setBackColor(ClockSettings.BackColour); // erases the previous line
    setForeColor(ClockSettings.ForeColour);
    if (Display.empty())
        return;
    setCurrentX((width() - textWidth(Display)) / 2);
    setCurrentY((height() - textHeight(Display) * 1.05) / 2);
    print(Display);
}

deskclock::ClockPosition FRM_Clock::Position() const {
    if (!forms::screen().placesWindows())
        return ReadPosition; // where the compositor put the strip is nobody's to know
    return {.Top = static_cast<std::int32_t>(std::lround(top())),
            .Left = static_cast<std::int32_t>(std::lround(left()))};
}

void FRM_Clock::SaveSettings() {
    sys::SavingNow saving;
    const std::error_code failed = deskclock::SaveSettings(IniFile, ClockSettings, Position());
    LastSaveFailed = bool(failed);
    // Said once per failed save; the settings stay in memory for the next.
    if (failed)
        std::fprintf(stderr, "%s\n", deskclock::SaveFailureMessage(IniFile, failed).c_str());
}

void FRM_Clock::KeepLastWords() {
    const deskclock::ClockPosition at = Position();
    if (Kept && Kept->settings == ClockSettings && Kept->position == at)
        return;
    Kept = deskclock::StoredClock{.settings = ClockSettings, .position = at};
    sys::keepLastWords([file = IniFile, kept = *Kept] {
        const std::error_code failed = deskclock::SaveSettings(file, kept.settings, kept.position);
        if (failed)
            std::fprintf(stderr, "%s\n", deskclock::SaveFailureMessage(file, failed).c_str());
        return !failed;
    });
}

void FRM_Clock::FollowPointer() {
    sys::GetCursorPos(CursorPoint);
    move(CursorPoint.x * TwipsPerPixel - OffsetX, CursorPoint.y * TwipsPerPixel - OffsetY);
}

void FRM_Clock::Form_MouseDown(int Button, int, float, float) {
    if (!(Button & forms::LeftButton))
        return;
    [[maybe_unused]] int captured = sys::SetCapture(hWnd());
    setMousePointer(forms::PointerSizeAll);
    sys::GetCursorPos(CursorPoint);
    OffsetX = static_cast<int>(std::lround(CursorPoint.x * TwipsPerPixel - left()));
    OffsetY = static_cast<int>(std::lround(CursorPoint.y * TwipsPerPixel - top()));
}

void FRM_Clock::Form_MouseMove(int Button, int, float, float) {
    if (Button & forms::LeftButton)
        FollowPointer();
}

void FRM_Clock::Form_MouseUp(int Button, int Shift, float, float) {
    const bool RightDown = (Button & forms::RightButton) != 0;
    const bool LeftDown = (Button & forms::LeftButton) != 0;
    const bool CtrlDown = (Shift & forms::CtrlMask) != 0;
    if (LeftDown) {
        FollowPointer();
        setMousePointer(forms::PointerDefault);
        sys::ReleaseCapture();
    } else if (RightDown) {
        if (CtrlDown) {
            forms::unload<FRM_Clock>(); // saves CLOCK.INI
            forms::unload<FRM_Opts>();
        } else {
            ShowOptions();
        }
    }
}
