// SPDX-License-Identifier: GPL-3.0-or-later
// The desk clock: a borderless strip above every ordinary window, on every
// workspace and in no task bar or pager (its layout says so), that prints
// the clock line (clock_line.h) every two seconds in the colours and font of
// ClockSettings, follows a left-button drag, opens FRM_Opts on a click, a
// double click or a right release, closes on Ctrl + right release and rings
// the one-shot alarm. It reads CLOCK.INI when it loads and writes it when it
// opens the setup window and when it unloads (clock_settings.h).
//
// One clock runs per settings folder: ClaimClockFolder before the clock
// opens; the process whose clock holds the folder keeps it until the clock
// unloads, and brings its strip forward when another process asks.
#pragma once

#include "clock/core/clock_line.h"
#include "clock/core/clock_settings.h"
#include "platform/forms/form.h"
#include "platform/forms/system.h"

#include <filesystem>
#include <optional>
#include <string>

class FRM_Clock final : public forms::Form {
  public:
    FRM_Clock();
    ~FRM_Clock() override;

    forms::Timer& Timer1 = control<forms::Timer>("Timer1");

    // The line last printed.
    const std::string& display() const { return Display; }

    // Asked for by another process: the strip comes above the others and
    // flashes, so that the user sees where it is.
    void ComeForward();

  private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Click() override;
    void Form_DblClick() override;
    void Form_MouseDown(int Button, int Shift, float X, float Y) override;
    void Form_MouseMove(int Button, int Shift, float X, float Y) override;
    void Form_MouseUp(int Button, int Shift, float X, float Y) override;
    void Timer1_Timer();

    void ShowOptions();
    void SetSize();
    void DrawClock(double now);
    bool ShowsAlready() const;
    void SaveSettings();
    deskclock::ClockPosition Position() const;
    void KeepLastWords();
    void SoundAlarm();
    void FollowPointer();

    std::filesystem::path IniFile;
    // Pointer minus window corner when the button went down, twips; 32-bit,
    // so screens wider than 2184 pixels drag as well.
    int OffsetX = 0;
    int OffsetY = 0;
    sys::POINTAPI CursorPoint;
    std::string Display;
    deskclock::ClockLineMaker LineMaker;
    // The size of the strip when the line was last printed, twips.
    double DrawnWidth = -1;
    double DrawnHeight = -1;
    std::string Sample;
    // The alarm's box is open: ticks go on meanwhile, but it rings once.
    bool Ringing = false;
    // The position CLOCK.INI gave, saved back where the platform tells none.
    deskclock::ClockPosition ReadPosition;
    // What the last words (end_signals.h) write, as last handed over.
    std::optional<deskclock::StoredClock> Kept;
};

const forms::FormSpec& FRM_ClockLayout();

// Whether this process may open its clock. Open: its clock is open, it now
// holds the settings folder, or no lock can be had there. CalledForward: the
// clock of another process of the user holds the folder and has been asked
// to come forward. Refused: the folder is held by a process that cannot be
// called (another user's) or its lock file is not one to trust; a "marne:"
// line on standard error has said why.
struct ClockClaim {
    enum Kind { Open, CalledForward, Refused } kind = Open;
    std::string problem; // Refused: why, in a sentence
};
ClockClaim ClaimClockFolder();

// Whether the clock's last save of CLOCK.INI failed: the program then ends
// with exit_status::CannotWrite.
bool ClockSettingsUnsaved();
