// SPDX-License-Identifier: GPL-3.0-or-later
// Small files read whole and replaced whole: a reader sees the old file or
// the new one, never a part. The profile functions (profile.*) keep the
// settings files through these, and --screenshot its pictures; what the
// bytes mean is not known here.
//
//   locate(path) --Place--> read(place) ... replace(place, bytes, old)
//
// A file is written only where it is reached through links the user can
// trust: each symbolic link on the way must be the user's (or root's) and lie
// in a folder no other user may write, the rule the kernel's
// protected_symlinks applies, made stricter. Everything after locate() works
// on the folder it found, by name, never following a link again, so that a
// link swapped in meanwhile is refused or replaced, never written through.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

namespace atomicfile {

// A settings file holds a few lines; anything bigger is some other file, and
// a save (one read and one write of it) stays cheap below this. 16 MiB.
inline constexpr std::size_t maxFileSize = std::size_t{16} << 20;

// Why a read or write failed where the system gives no errno of its own.
enum class Error {
    NotRegularFile = 1, // a FIFO, device or socket where the file should be
    TooLarge,           // the file is larger than maxFileSize
    UntrustedLink,      // a symbolic link another user owns or could replace
    InPlaceTooLarge,    // no temporary beside it, and too large to rewrite in one write
};
const std::error_category& errorCategory();
inline std::error_code make_error_code(Error e) {
    return {static_cast<int>(e), errorCategory()};
}

// Where a file is or will be: its folder, held open, and its name there.
class Place {
  public:
    Place() = default;
    ~Place();
    Place(Place&& other) noexcept;
    Place& operator=(Place&& other) noexcept;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }

  private:
    friend std::error_code locate(const std::filesystem::path&, Place&, bool);
    int folder_ = -1;
    std::string name_;
};

// Finds `file`, following only links the user can trust (see above), at most
// 40 of them; Error::UntrustedLink for any other. With `createFolders`,
// missing folders on the way are made (0777 less the umask). The file itself
// need not exist.
std::error_code locate(const std::filesystem::path& file, Place& place, bool createFolders);

// A whole regular file, or why it cannot be had. `missing` with no error
// when there is no file.
struct Contents {
    std::error_code error;
    bool missing = false;
    std::string text;
    struct stat info {};
};

// Opens without blocking, so that a FIFO in the file's place cannot hang the
// program; reads no more than maxFileSize. By path, links followed: reading
// writes nothing anywhere.
Contents read(const std::filesystem::path& file);
// The file at the place, a link there not followed.
Contents read(const Place& place);
// What is at the place now, without its text: whether it is missing, and
// its mode and owner.
Contents inspect(const Place& place);

struct Replacing {
    // The mode of a file that did not exist; an old file keeps its own.
    mode_t newFileMode = 0600;
    // Where the folder takes no temporary (read-only, or sticky and the file
    // someone else's), rewrite an existing file where it is instead.
    bool inPlace = false;
};

// Replaces the file at `place`, last read as `old`, by `text`: a temporary
// beside it, created with the final mode, never through a link, flushed and
// renamed over it.
//
// The in-place rewrite, for a folder that takes no new file, is one write
// from the start of the file, padded with line ends to the old length and
// only then cut to size, so that a kill at any moment leaves the old text or
// the new one (followed by blank lines until the cut). The kernel writes one
// page whole or not at all against a kill, so the rewrite is refused
// (Error::InPlaceTooLarge) when old or new text exceeds a page.
std::error_code replace(const Place& place, std::string_view text, const Contents& old,
                        const Replacing& how);

// Removes temporaries that writers killed mid-save left beside the file at
// `place`; a live writer keeps its temporary locked, so only what no one
// holds goes.
void removeStaleTemporaries(const Place& place);

} // namespace atomicfile

template <> struct std::is_error_code_enum<atomicfile::Error> : std::true_type {};
