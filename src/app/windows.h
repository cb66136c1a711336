// Every window of the program, by name, for the engine's registry.
#pragma once

void registerWindows();
