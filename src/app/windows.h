// SPDX-License-Identifier: GPL-3.0-or-later
// Every window of the program, by name, for the engine's registry.
#pragma once

void registerWindows();
