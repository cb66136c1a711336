// SPDX-License-Identifier: GPL-3.0-or-later
// The date module: the picked date and the acceptance flag that the date
// picker (calendar/frm_date.h) shares with RequestDate, the call through which
// any window, or the command line, asks the user for a date and waits.
//
//   RequestDate(D) --PickedDate, PickedOK = False--> frmDate (modal)
//   frmDate --PickedDate, PickedOK--> RequestDate --> the date, or False
#pragma once

#include "runtime/value.h"

// True and False as the shared flag holds them.
inline constexpr int FlagTrue = -1;
inline constexpr int FlagFalse = 0;

// Both are empty at program start: no date (read as 30 Dec 1899) and not True.
extern runtime::Value PickedDate;
extern runtime::Value PickedOK;

// PickedOK equals True.
bool PickedOKIsTrue();

// Shows the date picker modally on D (a date, or month/day/year text) and
// returns the accepted date as a date value, or the number False (0) when the
// user cancelled. Throws std::invalid_argument when D reads as no date.
runtime::Value RequestDate(const runtime::Value& D);
