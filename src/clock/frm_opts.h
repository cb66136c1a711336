// SPDX-License-Identifier: GPL-3.0-or-later
// The clock setup window "Clock Setup": colours, font, size and shown items
// of the clock, edited in ClockSettings. The check boxes apply at once (the
// clock shows them at its next tick); "&Hide" applies the rest and closes;
// "Quit" closes the clock, which saves CLOCK.INI. The alarm group is laid
// out beyond the window's edge and never seen. This window never touches the
// file.
#pragma once

#include "platform/forms/form.h"

#include <array>
#include <string>

class FRM_Opts final : public forms::Form {
  public:
    FRM_Opts();

    forms::ControlArray<forms::Frame>& Frame =
        array<forms::Frame>("Frame"); // "Colors", "Display...", the hidden alarm
    forms::ComboBox& CMB_Back = control<forms::ComboBox>("CMB_Back");
    forms::ComboBox& CMB_Fore = control<forms::ComboBox>("CMB_Fore");
    forms::CheckBox& CHK_Date = control<forms::CheckBox>("CHK_Date");
    forms::CheckBox& CHK_Time = control<forms::CheckBox>("CHK_Time");
    forms::CheckBox& CHK_Free = control<forms::CheckBox>("CHK_Free"); // "System resources free"
    forms::ComboBox& CMB_Font = control<forms::ComboBox>("CMB_Font");
    forms::ComboBox& CMB_Size = control<forms::ComboBox>("CMB_Size"); // the font size
    forms::CheckBox& CHK_Alarm = control<forms::CheckBox>("CHK_Alarm");
    forms::TextBox& TXT_Alarm = control<forms::TextBox>("TXT_Alarm");
    forms::ComboBox& CMB_AMPM = control<forms::ComboBox>("CMB_AMPM");
    forms::ControlArray<forms::Label>& Label1 = array<forms::Label>("Label1"); // "Message"
    forms::TextBox& TXT_Message = control<forms::TextBox>("TXT_Message");
    forms::CommandButton& BUT_OK = control<forms::CommandButton>("BUT_OK");     // "&Hide"
    forms::CommandButton& Command4 = control<forms::CommandButton>("Command4"); // "Quit"

    static constexpr int ColourCount = 21;
    std::array<std::string, ColourCount> ColourName;
    std::array<forms::Colour, ColourCount> ColourValue{};

  private:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void CHK_Date_Click();
    void CHK_Time_Click();
    void CHK_Free_Click();
    void CHK_Alarm_Click();
    void CMB_Back_Click();
    void CMB_Fore_Click();
    void BUT_OK_Click();
    void Command4_Click();

    // A colour that is in no entry is kept by "&Hide" until the user picks
    // one in its list.
    bool BackChosen = false;
    bool ForeChosen = false;
    // The font entry shown for a clock font that is not installed; "&Hide"
    // keeps the clock's own name while it stays chosen.
    int StandInFont = -1;
};

const forms::FormSpec& FRM_OptsLayout();
