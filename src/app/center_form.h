// SPDX-License-Identifier: GPL-3.0-or-later
// Centres a loaded window on the screen without showing it.
#pragma once

#include "platform/forms/form.h"

void CenterForm(forms::Form& F);
