// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the calculator cases of the case file as seeds for the engine's
// fuzz target, one file a case: calc_seeds CASE_FILE FOLDER.
#include "calc_driver.h"
#include "files.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: calc_seeds CASE_FILE FOLDER\n");
        return 2;
    }
    const testsupport::CalcCaseFile file = testsupport::readCalcCases(argv[1]);
    for (const std::string& e : file.errors) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    }
    if (!file.errors.empty() || file.cases.empty()) {
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::remove_all(folder); // no seeds of cases gone or moved
    std::filesystem::create_directories(folder);
    for (const testsupport::CalcCase& c : file.cases) {
        const auto presses = testsupport::parseKeys(c.keys + " " + c.refused.value_or(""));
        testsupport::writeFile(folder / ("case-" + std::to_string(c.line)),
                               testsupport::encodeBytes(presses));
    }
    return 0;
}
