// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar: one month as a grid of day numbers under the month's
// name and the year. The year scroll bar, the twelve month buttons and the
// unseen month holder page through 1753..2078; one day cell is highlighted;
// Today returns to the current month; OK only hides the window, so the next
// show finds the same month, highlight and stay-on-top setting.
//
// The shown month and year live in controls: Mnth's caption and MonthScroll's
// value hold the month, Yr's caption and YearScroll's value the year. DrawMonth
// reads only the two captions.
#pragma once

#include "platform/forms/form.h"

#include <string_view>

class Calendar final : public forms::Form {
  public:
    Calendar();

    forms::Label& TextMonth = control<forms::Label>("TextMonth"); // the month's name
    forms::Label& Yr = control<forms::Label>("Yr");               // the year
    forms::ControlArray<forms::Label>& Label2 =
        array<forms::Label>("Label2"); // weekday letters, "S" to "S"
    forms::ControlArray<forms::Label>& Zorv3d1 = array<forms::Label>("Zorv3d1"); // the day cells
    forms::ScrollBar& YearScroll = control<forms::ScrollBar>("YearScroll");
    forms::ControlArray<forms::CommandButton>& Command3 =
        array<forms::CommandButton>("Command3");                                // "Jan" to "Dec"
    forms::CommandButton& Command1 = control<forms::CommandButton>("Command1"); // "Today"
    forms::CommandButton& Command2 = control<forms::CommandButton>("Command2"); // "OK"
    forms::ScrollBar& MonthScroll = control<forms::ScrollBar>("MonthScroll");
    forms::Label& Mnth = control<forms::Label>("Mnth");
    forms::TextBox& MonthValue = control<forms::TextBox>("MonthValue");
    forms::Menu& menuopt = menu("menuopt");   // "&Options"
    forms::Menu& menustay = menu("menustay"); // "&Stay on Top"

    // Window-level values; they live while the window is loaded, hidden too.
    int HiCell = 0;             // the highlighted day cell
    forms::Colour NormBack = 0; // a day cell's colours when not highlighted
    forms::Colour NormFore = 0;
    int TodayDay = 0;       // today's day of the month
    bool TodayMode = false; // the next draw highlights day TodayDay
    int PickDay = 0;        // day last clicked; 0: none

    // Twelve names of exactly nine characters, blank-padded.
    static constexpr std::string_view MonthNames = "January  February March    April    May      "
                                                   "June     July     August   SeptemberOctober  "
                                                   "November December ";

  private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void SetNow();
    void DrawMonth();
    void MoveHighlight(int k);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click(int Index);
    void Zorv3d1_Click(int Index);
    void Zorv3d1_DblClick(int Index);
    void MonthScroll_Change();
    void YearScroll_Change();
    void menustay_Click();
};

const forms::FormSpec& CalendarLayout();
