// The calculator window: keypad, display, function keys, the memory and trace
// lists, clipboard and right-button drag-and-drop. The arithmetic is CalcEngine's;
// this module wires buttons to it and copies its display into Readout. Typed
// keys press the buttons of a table, as clicks on them would.
#pragma once

#include "calc/core/calc_engine.h"
#include "platform/forms/form.h"

class Calculator final : public forms::Form {
  public:
    Calculator();

    forms::CommandButton& Command2;
    forms::CommandButton& Command1;
    forms::ListBox& List2;
    forms::Frame& Frame1;
    forms::CommandButton& Command10;
    forms::CommandButton& Command9;
    forms::CommandButton& Command8;
    forms::CommandButton& Command7;
    forms::CommandButton& Command5;
    forms::ListBox& List1;
    forms::CommandButton& past;
    forms::CommandButton& cop;
    forms::CommandButton& byby;
    forms::ControlArray<forms::CommandButton>& number;
    forms::CommandButton& Cancel;
    forms::CommandButton& CancelEntry;
    forms::ControlArray<forms::CommandButton>& Operator;
    forms::CommandButton& Decimal;
    forms::Label& Label1;
    forms::Label& Readout;
    forms::Menu& menufile;
    forms::Menu& menuexit;
    forms::Menu& menuabout;

    const CalcEngine& engine() const { return engine_; }

  private:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void number_Click(int Index);
    void Decimal_Click();
    void Operator_Click(int Index);
    void Cancel_Click();
    void CancelEntry_Click();
    void Command10_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void cop_Click();
    void past_Click();
    void Readout_MouseDown(int Button, int Shift, float X, float Y);
    void List1_MouseDown(int Button, int Shift, float X, float Y);
    void Readout_DragDrop(forms::Control& Source, float X, float Y);
    void List1_DragDrop(forms::Control& Source, float X, float Y);
    void byby_Click();
    void menuexit_Click();
    void menuabout_Click();

    bool pressForKey(std::string_view button, int index); // false: no such button
    void showDisplay();
    void key(void (CalcEngine::*op)()); // a key without argument, then the display
    void beginCarrierDrag(const std::string& text, double left, double top, forms::Control& from);
    void selectFirstWhenNoneSelected();

    CalcEngine engine_;
};

const forms::FormSpec& calculatorLayout();
