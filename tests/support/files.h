// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch folders and whole-file access for the tests, fuzz targets and
// benchmarks; none of it goes through the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh folder of this process's own under `base`, removed with all it
// holds (read-only parts included) when the object goes. Aborts when no
// folder can be made: nothing can be tested then.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view prefix, const std::filesystem::path& base =
                                                        std::filesystem::temp_directory_path());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One folder for the whole process, on tmpfs when there is one so that
// fsync costs little.
const std::filesystem::path& processScratch();

void writeFile(const std::filesystem::path& p, std::string_view text);
std::string readFile(const std::filesystem::path& p);

} // namespace testsupport
