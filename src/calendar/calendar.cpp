// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/calendar.h"

#include "calendar/full_date.h"
#include "platform/forms/engine.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <cmath>

using builtins::numberText;

namespace {

int wholeNumber(const std::string& text) {
    return int(std::floor(builtins::leadingNumber(text)));
}

// Today as the calendar can show it: a date outside the year scroll bar's
// range shows the nearest end of that range.
struct Shown {
    int year, month;
};
Shown shownToday(int minYear, int maxYear) {
    double now = builtins::now().asNumber();
    int y = builtins::year(now), m = builtins::month(now);
    if (y < minYear)
        return {minYear, 1};
    if (y > maxYear)
        return {maxYear, 12};
    return {y, m};
}

} // namespace

Calendar::Calendar() : Form(CalendarLayout()) {
    Command1.onClick(&Calendar::Command1_Click);
    Command2.onClick(&Calendar::Command2_Click);
    Command3.onClick(&Calendar::Command3_Click);
    Zorv3d1.onClick(&Calendar::Zorv3d1_Click);
    Zorv3d1.onDblClick(&Calendar::Zorv3d1_DblClick);
    MonthScroll.onChange(&Calendar::MonthScroll_Change);
    YearScroll.onChange(&Calendar::YearScroll_Change);
    menustay.onClick(&Calendar::menustay_Click);
}

void Calendar::Form_Load() {
    HiCell = 1;
    // Taken before the first highlight, because MoveHighlight swaps these two colours and needs
    // the plain ones to restore a cell.
    NormBack = Zorv3d1(0).backColor();
    NormFore = Zorv3d1(0).foreColor();
    SetNow();
    DrawMonth();
    sys::KeepOnTop(hWnd(), menustay.checked());
}

void Calendar::Form_Unload(int& Cancel) {
    // Closed from outside (Alt+F4): hide as OK does and keep every state.
    Cancel = 1;
    hide();
}

void Calendar::SetNow() {
    int lo = YearScroll.min(), hi = YearScroll.max();
    Yr.setCaption(numberText(shownToday(lo, hi).year));
    Mnth.setCaption(numberText(shownToday(lo, hi).month));
    YearScroll.setValue(shownToday(lo, hi).year);
    MonthScroll.setValue(shownToday(lo, hi).month);
    // The real day of the month, even when the year was moved into the scroll bar's range.
    TodayDay = builtins::day(builtins::now().asNumber());
    TodayMode = true;
}

// Restores the old cell before painting the new one, so calling it with k equal to HiCell still
// leaves that cell highlighted. HiCell must already be a valid index, which is why Form_Load sets
// it first.
void Calendar::MoveHighlight(int k) {
    // The cells are transparent: only the highlighted one paints its back colour.
    Zorv3d1(HiCell).setBackColor(NormBack);
    Zorv3d1(HiCell).setForeColor(NormFore);
    Zorv3d1(HiCell).setBackStyle(forms::BackStyle::Transparent);
    Zorv3d1(HiCell).setAccessibleSelected(false);
    HiCell = k;
    Zorv3d1(k).setBackColor(NormFore);
    Zorv3d1(k).setForeColor(NormBack);
    Zorv3d1(k).setBackStyle(forms::BackStyle::Opaque);
    // Assistive technology reads the highlighted day as the selected one.
    Zorv3d1(k).setAccessibleSelected(true);
}

void Calendar::DrawMonth() {
    int y = wholeNumber(Yr.caption());
    int m = wholeNumber(Mnth.caption());
    MonthValue.setText(numberText(m));
    // An invalid month leaves the grid as it was; only MonthValue has changed by then.
    if (m < 1 || m > 12)
        return;
    const int DaysIn = builtins::daysInMonth(y, m);
    auto first = builtins::makeDate(y, m, 1);
    if (!first)
        return;
    // Month names sit in fields of nine characters, padded at the end: March starts at (3 - 1) * 9
    // + 1 = 19.
    TextMonth.setCaption(builtins::trimEnd(builtins::subText(MonthNames, (m - 1) * 9 + 1, 9)));
    // All 42 cells are cleared, so no day of the previous month survives. Six weeks are enough: 31
    // days starting in cell 6 end in cell 36.
    for (int k = 0; k <= 41; ++k) {
        Zorv3d1(k).setCaption("");
        Zorv3d1(k).setEnabled(false);
        Zorv3d1(k).setAccessibleName("");
    }
    int d = 1;
    // Cells count from 0 and weekdays from 1, so a month whose first weekday is 4 starts in cell
    // 3.
    int k = builtins::dayOfWeek(*first) - 1;
    for (int i = 0; i < DaysIn; ++i) {
        if (d == TodayDay && TodayMode) {
            MoveHighlight(k);
            Zorv3d1_Click(k);
        } else if (d == PickDay) {
            MoveHighlight(k);
        }
        // This holds on every pass, so the highlight walks along and rests on the last day. With
        // PickDay 31 and DaysIn 30 it ends on 30, while PickDay itself stays 31.
        if (PickDay > DaysIn || TodayDay > DaysIn)
            MoveHighlight(k);
        Zorv3d1(k).setCaption(numberText(d));
        Zorv3d1(k).setEnabled(true);
        Zorv3d1(k).setAccessibleName(FullDate(*first + i));
        ++d;
        ++k;
    }
}

void Calendar::Zorv3d1_Click(int Index) {
    TodayMode = false;
    MoveHighlight(Index);
    PickDay = wholeNumber(Zorv3d1(Index).caption());
}

void Calendar::Zorv3d1_DblClick(int Index) {
    TodayMode = false;
    MoveHighlight(Index);
}

void Calendar::Command3_Click(int Index) {
    MonthScroll.setValue(Index + 1);
    Mnth.setCaption(numberText(MonthScroll.value()));
    // Set after the scroll bar has moved, since a draw that selects today's day number clears the
    // flag. With TodayDay 14, Index 2 then highlights 14 March.
    TodayMode = true;
    DrawMonth();
}

void Calendar::MonthScroll_Change() {
    // Positions 13 and 0 lie one step past the year and carry into the next or previous one: 13
    // becomes month 1 of year + 1.
    if (MonthScroll.value() == 13) {
        if (YearScroll.value() >= YearScroll.max()) {
            // December of the last year stays the last month.
            MonthScroll.setValue(12);
        } else {
            MonthScroll.setValue(1);
            YearScroll.setValue(YearScroll.value() + 1);
        }
    } else if (MonthScroll.value() == 0) {
        if (YearScroll.value() <= YearScroll.min()) {
            MonthScroll.setValue(1);
        } else {
            MonthScroll.setValue(12);
            YearScroll.setValue(YearScroll.value() - 1);
        }
    }
    // Read back from the bars after any carry, because DrawMonth takes its year and month from
    // these captions.
    Mnth.setCaption(numberText(MonthScroll.value()));
    Yr.setCaption(numberText(YearScroll.value()));
    DrawMonth();
}

void Calendar::YearScroll_Change() {
    Yr.setCaption(numberText(YearScroll.value()));
    DrawMonth();
}

void Calendar::Command1_Click() {
    SetNow();
    DrawMonth();
}

void Calendar::Command2_Click() {
    hide();
}

void Calendar::menustay_Click() {
    // Toggled first, so the window receives the new state; Form_Load applies the same setting at
    // the start.
    menustay.setChecked(!menustay.checked());
    sys::KeepOnTop(hWnd(), menustay.checked());
}
