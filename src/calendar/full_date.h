// SPDX-License-Identifier: GPL-3.0-or-later
// What both calendars tell assistive technology of a day cell: the whole
// date, as a screen reader speaks it ("Friday, 5 June 2026").
#pragma once

#include <string>

std::string FullDate(double serial);
