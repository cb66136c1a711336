// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/atomic_file.h"

#include "runtime/ascii.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace atomicfile {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

Contents readFile(const fs::path& file) {
    Contents r;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        if (!r.missing) {
            r.error = lastError();
        }
        return r;
    }
    if (::fstat(fd, &r.info) != 0) {
        r.error = lastError();
    } else if (S_ISDIR(r.info.st_mode)) {
        r.error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(r.info.st_mode)) {
        r.error = Error::NotRegularFile;
    } else if (static_cast<std::uintmax_t>(r.info.st_size) > maxFileSize) {
        r.error = Error::TooLarge;
    }
    if (r.error) {
        ::close(fd);
        return r;
    }
    // The size may change while reading: read to the end, up to the limit.
    r.text.resize(static_cast<std::size_t>(r.info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == r.text.size()) {
            if (used > maxFileSize) {
                r.error = Error::TooLarge;
                break;
            }
            r.text.resize(std::min(used + 65536, maxFileSize + 1));
        }
        const ssize_t n = ::read(fd, r.text.data() + used, r.text.size() - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            r.error = lastError();
            break;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (r.error) {
        r.text.clear();
    } else {
        r.text.resize(used);
    }
    return r;
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Temporaries are ".NAME.tmp-DIGITS" beside the file NAME.
std::string temporaryPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 20 ||
        name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view digits = name.substr(prefix.size());
    return std::all_of(digits.begin(), digits.end(), ascii::isDigit);
}

void removeStaleTemporariesBeside(const fs::path& target) {
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (folder == nullptr) {
        return;
    }
    const std::string prefix = temporaryPrefix(target);
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(folder)) {
        if (isTemporaryName(e->d_name, prefix)) {
            candidates.emplace_back(e->d_name);
        }
    }
    const int dfd = ::dirfd(folder);
    for (const std::string& name : candidates) {
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // A live writer holds its lock; only what no one holds is debris.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(dfd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

bool writeAll(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Rewrites the file where it is, for a folder that cannot take a temporary.
// Room is reserved first where the file system allows, so that a full disk
// fails before a byte changes; a write that fails halfway puts the old
// content back as far as it can.
std::error_code writeInPlace(const fs::path& target, std::string_view text, const Contents& old) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::error_code error;
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        error = lastError();
    } else if (now.st_dev != old.info.st_dev || now.st_ino != old.info.st_ino) {
        // Replaced since it was read: its content is not what was edited.
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
    } else if (text.size() > old.text.size() &&
               ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        error = lastError();
    } else if (!writeAll(fd, text, 0)) {
        error = lastError();
        if (writeAll(fd, old.text, 0)) {
            (void)::ftruncate(fd, static_cast<off_t>(old.text.size()));
        }
        (void)::fsync(fd);
    } else if ((text.size() < old.text.size() &&
                ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) ||
               ::fsync(fd) != 0) {
        error = lastError();
    }
    if (::close(fd) != 0 && !error) {
        error = lastError();
    }
    return error;
}

bool folderRefuses(int e) {
    return e == EACCES || e == EPERM;
}

class FileErrors final : public std::error_category {
  public:
    const char* name() const noexcept override { return "atomic file"; }
    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::NotRegularFile:
            return "not a regular file";
        case Error::TooLarge:
            return "larger than a settings file may be (" + std::to_string(maxFileSize >> 20) +
                   " MiB)";
        case Error::UntrustedLink:
            return "not following a symbolic link that another user owns or could replace";
        }
        return "unknown error";
    }
};

} // namespace

const std::error_category& errorCategory() {
    static const FileErrors category;
    return category;
}

Contents read(const fs::path& file) {
    return readFile(file);
}

std::optional<fs::path> resolveLinks(fs::path p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (!fs::is_symlink(st)) {
            return p;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            return std::nullopt;
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return std::nullopt;
}

// Writes `text` to a new file beside `target` and renames it over the
// target, so readers see the old file or the new one, never a part. The
// temporary stays locked while it exists, so that no one takes it for
// debris; see removeStaleTemporaryFiles.
std::error_code replace(const fs::path& target, std::string_view text, const Contents& old) {
    const fs::path dir = folderOf(target);
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpName = (dir / (temporaryPrefix(target) + std::to_string(random()))).string();
        // New files get 0666 less the umask, as any file the user creates.
        fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            if (folderRefuses(errno) && !old.missing) {
                return writeInPlace(target, text, old);
            }
            return lastError();
        }
        struct stat st {};
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            // Taken for debris before the lock was held: try another name.
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    std::error_code error;
    if (!old.missing) {
        if (::fchmod(fd, old.info.st_mode & 07777) != 0) {
            error = lastError();
        } else if (old.info.st_uid != ::geteuid() || old.info.st_gid != ::getegid()) {
            // Only possible for a privileged writer; harmless to fail.
            (void)::fchown(fd, old.info.st_uid, old.info.st_gid);
        }
    }
    if (!error && (!writeAll(fd, text, 0) || ::fsync(fd) != 0)) {
        error = lastError();
    }
    bool renameRefused = false;
    if (!error && ::rename(tmpName.c_str(), target.c_str()) != 0) {
        error = lastError();
        renameRefused = folderRefuses(errno);
    }
    if (error) {
        ::unlink(tmpName.c_str());
        ::close(fd);
        // A sticky folder lets no one replace another user's file.
        if (renameRefused && !old.missing) {
            return writeInPlace(target, text, old);
        }
        return error;
    }
    ::close(fd);
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

void removeStaleTemporaries(const fs::path& target) {
    removeStaleTemporariesBeside(target);
}

} // namespace atomicfile
