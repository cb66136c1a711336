// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the unit tests in the locale of the environment, as the program does
// (Qt sets it from the environment at start-up), so a run under
// LC_ALL=de_DE.UTF-8 shows whether any conversion depends on it.
#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
