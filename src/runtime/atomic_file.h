// SPDX-License-Identifier: GPL-3.0-or-later
// Small files read whole and replaced whole: a reader sees the old file or
// the new one, never a part. The profile functions (profile.*) keep the
// settings files through these; what the bytes mean is not known here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace atomicfile {

// A settings file holds a few lines; anything bigger is some other file, and
// a save (one read and one write of it) stays cheap below this. 16 MiB.
inline constexpr std::size_t maxFileSize = std::size_t{16} << 20;

// Why a read or write failed where the system gives no errno of its own.
enum class Error {
    NotRegularFile = 1, // a FIFO, device or socket where the file should be
    TooLarge,           // the file is larger than maxFileSize
    UntrustedLink,      // a symbolic link another user owns or could replace
};
const std::error_category& errorCategory();
inline std::error_code make_error_code(Error e) {
    return {static_cast<int>(e), errorCategory()};
}

// A whole regular file, or why it cannot be had. `missing` with no error
// when there is no file.
struct Contents {
    std::error_code error;
    bool missing = false;
    std::string text;
    struct stat info {};
};

// Opens without blocking, so that a FIFO in the file's place cannot hang the
// program; reads no more than maxFileSize.
Contents read(const std::filesystem::path& file);

// The file a chain of symbolic links ends at (it may not exist yet).
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path p);

// Replaces `target`, last read as `old`, by `text`: a unique temporary beside
// it, flushed and renamed over it, with the old file's permissions. Where
// the folder cannot take the temporary (read-only, or sticky and the file is
// someone else's) an existing file is rewritten in place instead.
std::error_code replace(const std::filesystem::path& target, std::string_view text,
                        const Contents& old);

// Removes temporaries that writers killed mid-save left beside `target`; a
// live writer keeps its temporary locked, so only what no one holds goes.
void removeStaleTemporaries(const std::filesystem::path& target);

} // namespace atomicfile

template <> struct std::is_error_code_enum<atomicfile::Error> : std::true_type {};
