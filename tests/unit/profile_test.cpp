// SPDX-License-Identifier: GPL-3.0-or-later
// INI profile functions: reading, in-place writing, atomic replacement, bad
// files, and the settings directory.
#include "files.h"
#include "runtime/profile.h"
#include "users.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::readFile;
using testsupport::writeFile;

// Each test runs on a new fixture object, so it starts with a scratch folder of its own. `ini_` is
// only a path: until a test writes it there is no file, and MissingFileGivesDefaults relies on
// that.
class ProfileTest : public testing::Test {
  protected:
    // Everything in the directory but the given names: stray temporaries.
    std::vector<std::string> strays(std::initializer_list<std::string> known) const {
        // Looks at `dir_` itself, not into its subfolders. The names come in whatever order the
        // file system gives them, so a caller that compares the list must sort it first. An empty
        // `known` lists every entry.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                out.push_back(name);
            }
        }
        return out;
    }

    // Members are initialised in the order they are declared: `dir_` takes its path from
    // `scratch_`, and `ini_` builds on `dir_`. Reordering them would read a member before it
    // exists.
    testsupport::ScratchFolder scratch_{"marne-profile"};
    fs::path dir_ = scratch_.path();
    fs::path ini_ = dir_ / "CLOCK.INI";
};

// ---- Reading ------------------------------------------------------------------------

struct ReadCase {
    // A std::string rather than a C string, so that rows written with the `s` suffix can carry NUL
    // bytes; a plain literal would end at the first one.
    std::string file;
    const char* section;
    const char* key;
    // A key with nothing after the "=" is not missing: the row "Top=" expects "" here and 0 as
    // integer, not the defaults.
    std::optional<std::string> value; // empty: the key is missing
    int integer;                      // with default 77
};

// Both read functions run on each row, so they must agree on which line a key means and on when it
// is missing. The integer is the leading number of the string value, and 0 if there is none.
TEST_F(ProfileTest, ReadTable) {
    const std::string clock = "[Position]\nTop=1515\nLeft=-1\n[Colour]\nBackground=16777215 "
                              "white, as I like it\n[Typeface]\nFont=MS Sans Serif\n"
                              "Fontsize=13.5\n[Options]\nDate=0\nTime=-1\nFree=1\n";
    // Numbers beyond the range of int stop at INT_MAX or INT_MIN instead of wrapping round. A NUL
    // is an ordinary byte of a value, so "9\0tail" comes back with all six bytes, though its
    // number ends at the 9. A lone "\r" at the end of the file is not part of the last value.
    const ReadCase cases[] = {
        {clock, "Position", "Top", "1515", 1515},
        {clock, "Position", "Left", "-1", -1}, // negative values read as written
        {clock, "Colour", "Background", "16777215 white, as I like it", 16777215},
        {clock, "Typeface", "Fontsize", "13.5", 13},
        {clock, "Typeface", "Font", "MS Sans Serif", 0}, // no number: 0
        {clock, "Options", "Time", "-1", -1},
        {clock, "options", "FREE", "1", 1}, // names without regard to case
        {clock, "Options", "Alarm", std::nullopt, 77},
        {clock, "Alarm", "Time", std::nullopt, 77},
        {clock, "", "Top", std::nullopt, 77},
        {"[ Position ]\n  Top  =  42  \n", "Position", "Top", "42", 42},
        {"[Position]\r\nTop=42\r\nLeft=7\r\n", "Position", "Top", "42", 42},
        {"[Position]\r\nTop=42\r\nLeft=7", "Position", "Left", "7", 7}, // no final newline
        {"\xEF\xBB\xBF[Position]\nTop=42\n", "Position", "Top", "42", 42},
        {"[P]\nTop=1\nTop=2\n", "P", "Top", "1", 1},                    // first duplicate wins
        {"[P]\nLeft=1\n[Q]\n[P]\nTop=2\nLeft=3\n", "P", "Top", "2", 2}, // repeated sections
        {"[P]\nLeft=1\n[Q]\n[P]\nTop=2\nLeft=3\n", "P", "Left", "1", 1},
        {"[P]\n;Top=1\n  ; Top=2\nTop=3\n", "P", "Top", "3", 3}, // comments
        {"Top=1\n[P]\n", "P", "Top", std::nullopt, 77},          // before any section
        {"[P\nTop=1\n", "P", "Top", std::nullopt, 77},           // no "]": not a section
        {"[P] trailing\nTop=1\n", "P", "Top", "1", 1},
        {"[P]\nTop\nTop=5\n", "P", "Top", "5", 5}, // a line without "="
        {"[P]\nTop=\n", "P", "Top", "", 0},
        {"[P]\nTop=a=b\n", "P", "Top", "a=b", 0},
        {"[P]\nTop=  +12abc\n", "P", "Top", "+12abc", 12},
        {"[P]\nTop=-\n", "P", "Top", "-", 0},
        {"[P]\nTop=40000\n", "P", "Top", "40000", 40000}, // 4K screens pass 32767 twips
        {"[P]\nTop=99999999999999999999\n", "P", "Top", "99999999999999999999", INT_MAX},
        {"[P]\nTop=-99999999999999999999\n", "P", "Top", "-99999999999999999999", INT_MIN},
        {"[P]\nTop=2147483647\n", "P", "Top", "2147483647", INT_MAX},
        {"[P]\nTop=-2147483648\n", "P", "Top", "-2147483648", INT_MIN},
        {"[P]\nTop=\t-5\t\n", "P", "Top", "-5", -5},
        {"\0\xff\xfe junk\n[P]\nTop=9\0tail\n"s, "P", "Top", "9\0tail"s, 9},
        {"[P]\nA=1\r\r\nTop=3\r", "P", "Top", "3", 3},
        {"", "P", "Top", std::nullopt, 77},
    };
    for (const auto& c : cases) {
        writeFile(ini_, c.file);
        SCOPED_TRACE(c.file);
        // No row stores the text "(default)", and no row with the key present expects 77, so a
        // default that comes back can only mean that the key was not found.
        EXPECT_EQ(profile::getPrivateProfileString(c.section, c.key, "(default)", ini_),
                  c.value.value_or("(default)"));
        EXPECT_EQ(profile::getPrivateProfileInt(c.section, c.key, 77, ini_), c.integer);
    }
}

TEST_F(ProfileTest, LongValuesAreNotCut) {
    const std::string font = "Liberation Sans Narrow Condensed Bold Italic";
    // Guards the sample itself: the name has 44 characters, and if someone shortened it to 24 or
    // fewer the test would stop here instead of passing without showing anything.
    ASSERT_GT(font.size(), 24u);
    ASSERT_TRUE(profile::writePrivateProfileString("Typeface", "Font", font, ini_));
    EXPECT_EQ(profile::getPrivateProfileString("Typeface", "Font", "MS Sans Serif", ini_), font);
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(profile::getPrivateProfileInt("Options", "Time", -1, ini_), -1);
    EXPECT_EQ(profile::getPrivateProfileString("Typeface", "Fontsize", "8.25", ini_), "8.25");
    // Here the folders are missing too, not just the file. A read treats both alike and returns
    // the caller's default.
    EXPECT_EQ(profile::getPrivateProfileInt("P", "K", 5, dir_ / "no" / "such" / "dir.ini"), 5);
}

// ---- Writing --------------------------------------------------------------------------

struct WriteCase {
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    // The whole file after the write, compared byte for byte, so a changed blank, line end or
    // comment elsewhere in the file fails the row as surely as a wrong value.
    std::string after;
};

TEST_F(ProfileTest, WriteTable) {
    // Only the value is exchanged: in "Top = 10 \r\n" the blanks around 10 and the "\r\n" stay.
    // New lines take the line ends the file already has, or "\n" in an empty file. A last line
    // without an end is ended first, so "[A]\nx=1" plus y becomes "[A]\nx=1\ny=2\n". A key is
    // looked for in all sections of that name before it is added, and a new one goes to the first
    // of them: with two [A] sections, x is replaced in the second but y lands in the first.
    const WriteCase cases[] = {
        // Replaced in place, spacing and line ends kept.
        {"[Position]\r\nTop = 10 \r\nLeft=5\r\n", "Position", "Top", "20",
         "[Position]\r\nTop = 20 \r\nLeft=5\r\n"},
        {"[position]\ntop=1\n", "Position", "Top", "2", "[position]\ntop=2\n"},
        {"[P]\nTop=\n", "P", "Top", "3", "[P]\nTop=3\n"},
        {"[P]\nTop=1", "P", "Top", "-1", "[P]\nTop=-1"},
        // Appended at the end of its section, before blank lines and the
        // comments that open the next section.
        {"[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"[A]\n[B]\n", "A", "x", "1", "[A]\nx=1\n[B]\n"},
        {"[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        // A missing section goes at the end of the file.
        {"[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"; settings\n", "B", "y", "2", "; settings\n[B]\ny=2\n"},
        {"", "Position", "Top", "1515", "[Position]\nTop=1515\n"},
        // The occurrence that reads see is the one replaced.
        {"[A]\nx=1\nx=2\n", "A", "x", "3", "[A]\nx=3\nx=2\n"},
        {"[A]\n[B]\n[A]\nx=1\n", "A", "x", "5", "[A]\n[B]\n[A]\nx=5\n"},
        {"[A]\n[B]\n[A]\nx=1\n", "A", "y", "5", "[A]\ny=5\n[B]\n[A]\nx=1\n"},
        {"[A]\n;x=1\nx=2\n", "A", "x", "3", "[A]\n;x=1\nx=3\n"},
        {"x=1\n[A]\n", "A", "x", "2", "x=1\n[A]\nx=2\n"},
        {"\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"\xEF\xBB\xBF", "A", "x", "2", "\xEF\xBB\xBF\n[A]\nx=2\n"},
        // Junk, NUL bytes and unknown lines stay byte for byte.
        {"\0\xff junk\n[A]\nnot a key\nx=1\n\0tail"s, "A", "x", "22",
         "\0\xff junk\n[A]\nnot a key\nx=22\n\0tail"s},
        // Blanks at the ends of a value cannot be read back, so are not stored.
        {"[A]\nx=1\n", "A", "x", "  spaced  ", "[A]\nx=spaced\n"},
        {"[A]\n", " A ", " x ", "1", "[A]\nx=1\n"},
    };
    for (const auto& c : cases) {
        writeFile(ini_, c.before);
        SCOPED_TRACE(c.before);
        // ASSERT rather than EXPECT: after a refused write the file still holds `before`, and the
        // comparisons below would only add noise.
        ASSERT_TRUE(profile::writePrivateProfileString(c.section, c.key, c.value, ini_));
        EXPECT_EQ(readFile(ini_), c.after);
        // The value as it should read back, without its outer blanks. For "  spaced  " the first
        // erase drops two characters, leaving "spaced  "; the last non-blank is then at index 5,
        // so the second erase cuts from 6 on.
        std::string stored = c.value;
        stored.erase(0, stored.find_first_not_of(' '));
        stored.erase(stored.find_last_not_of(' ') + 1);
        // The section and key go in just as the row spells them, so the row with " A " and " x "
        // also requires the read to ignore blanks around the names it is given.
        EXPECT_EQ(profile::getPrivateProfileString(c.section, c.key, "?", ini_), stored)
            << "reads see the written value";
    }
}

// Found by fuzzing: a last line "y=\r" without "\n" reads as an empty value;
// ending it with another "\r\n" made it read as "\r".
TEST_F(ProfileTest, AppendingAfterALastLineEndingInCarriageReturnKeepsItsValue) {
    // The expected files show the "\r" being completed with a single "\n", so that the pair
    // becomes the line's end. The added section still follows the rest of the file: "\r\n" in the
    // first case, "\n" in the second.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"[A]\r\ny=\r", "[A]\r\ny=\r\n[B]\r\nz=1\r\n"},
        {"[A]\ny=1 \r", "[A]\ny=1 \r\n[B]\nz=1\n"},
    };
    for (const auto& c : cases) {
        writeFile(ini_, c.before);
        // Read before the write instead of spelled out in the table: the test asks that the value
        // of y stays what it was, whatever that is.
        const std::string y = profile::getPrivateProfileString("A", "y", "?", ini_);
        ASSERT_TRUE(profile::writePrivateProfileString("B", "z", "1", ini_));
        EXPECT_EQ(readFile(ini_), c.after);
        EXPECT_EQ(profile::getPrivateProfileString("A", "y", "?", ini_), y);
    }
}

TEST_F(ProfileTest, RejectsWhatOneLineCannotHold) {
    writeFile(ini_, "[A]\nx=1\n");
    // Each entry would read back as something else. A line break splits it in two, an "=" in the
    // key ends the key early, a "]" closes the section name early, and a key starting with ";" or
    // "[" turns the line into a comment or a section header. Empty or blank keys and empty section
    // names are refused as well.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "two\nlines"}, {"A", "x", "cr\r"}, {"A", "x=y", "1"},  {"A", "", "1"},
        {"A", "  ", "1"},         {"A]", "x", "1"},   {"", "x", "1"},     {"A\nB", "x", "1"},
        {"A", ";x", "1"},         {"A", "[x", "1"},   {"A", "x\ny", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(profile::writePrivateProfileString(c.section, c.key, c.value, ini_))
            << c.section << "/" << c.key << "=" << c.value;
    }
    // Checked once after all eleven attempts: a refusal must leave the file as it was, including
    // those that name the existing key x.
    EXPECT_EQ(readFile(ini_), "[A]\nx=1\n");
}

// The clock's save on a first run, and a file with the user's own comments
// and foreign sections that survives a save.
TEST_F(ProfileTest, ClockSaveKeepsForeignLines) {
    // The rows are in the order of saving, and that decides the layout of a new file. The array is
    // not const because two of its values change for the second save.
    const char* order[][3] = {
        {"Position", "Top", "30"},
        {"Position", "Left", "-150"},
        {"Colour", "Background", "12632256"},
        {"Colour", "Foreground", "0"},
        {"Options", "Date", "0"},
        {"Options", "Time", "-1"},
        {"Options", "Free", "1"},
        {"Typeface", "Font", "Liberation Sans"},
        {"Typeface", "Fontsize", "8.25"},
    };
    // The first call creates the file. After that, each key joins its section if there is one, and
    // otherwise opens a new section at the end of the file.
    for (const auto& k : order) {
        ASSERT_TRUE(profile::writePrivateProfileString(k[0], k[1], k[2], ini_));
    }
    EXPECT_EQ(readFile(ini_), "[Position]\nTop=30\nLeft=-150\n[Colour]\nBackground=12632256\n"
                              "Foreground=0\n[Options]\nDate=0\nTime=-1\nFree=1\n[Typeface]\n"
                              "Font=Liberation Sans\nFontsize=8.25\n");

    const std::string edited = "; my clock\r\n[Position]\r\nTop=30\r\n; keep it left\r\n"
                               "Left=-150\r\n\r\n[Other Program]\r\nKey=Value\r\n"
                               "[Colour]\r\nBackground=12632256\r\nForeground=0\r\n"
                               "[Options]\r\nDate=0\r\nTime=-1\r\nFree=1\r\n"
                               "[Typeface]\r\nFont=Liberation Sans\r\nFontsize=8.25\r\n";
    writeFile(ini_, edited);
    // Two of the nine values differ from the edited file, Left and Fontsize. The other seven calls
    // write what is already there and must not disturb a byte.
    order[1][2] = "200";
    order[8][2] = "13.5";
    for (const auto& k : order) {
        ASSERT_TRUE(profile::writePrivateProfileString(k[0], k[1], k[2], ini_));
    }
    // Derived from the edited text, so everything but the two values is required to stay. "-150"
    // and "8.25" each occur once in it, so find() hits the right place. The new text need not be
    // as long as the old: "-150" has four characters, "200" three.
    std::string expected = edited;
    expected.replace(expected.find("-150"), 4, "200");
    expected.replace(expected.find("8.25"), 4, "13.5");
    EXPECT_EQ(readFile(ini_), expected);
}

TEST_F(ProfileTest, SameValueAgainLeavesTheFileUntouched) {
    // A ";" starts a comment only at the head of a line. Further on it belongs to the value, so x
    // holds "5 ; not a comment".
    writeFile(ini_, "[A]\r\nx = 5 ; not a comment\r\ny=1\r\n");
    // This write does change the file, from y=1 to y=2. The inode and bytes are taken after it, so
    // they describe a file in which the repeated writes below find nothing to do.
    ASSERT_TRUE(profile::writePrivateProfileString("A", "y", "2", ini_));
    struct stat before {};
    ASSERT_EQ(::stat(ini_.c_str(), &before), 0);
    const std::string bytes = readFile(ini_);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(profile::writePrivateProfileString("A", "y", "2", ini_));
        // The other spelling of the names, and the blanks around "=" in the file, must not make an
        // equal value look like a change.
        ASSERT_TRUE(profile::writePrivateProfileString("a", "X", "5 ; not a comment", ini_));
    }
    struct stat after {};
    ASSERT_EQ(::stat(ini_.c_str(), &after), 0);
    EXPECT_EQ(readFile(ini_), bytes);
    EXPECT_EQ(after.st_ino, before.st_ino); // not even replaced by an equal copy
}

TEST_F(ProfileTest, CreatesTheFileAndItsDirectories) {
    // Neither "a" nor "b" exists yet, so the write has two levels of folders to make.
    const fs::path deep = dir_ / "a" / "b" / "CLOCK.INI";
    ASSERT_TRUE(profile::writePrivateProfileString("Position", "Top", "1", deep));
    EXPECT_EQ(readFile(deep), "[Position]\nTop=1\n");
}

TEST_F(ProfileTest, NewFilesAreTheUsersAloneAndOldFilesKeepTheirMode) {
    // With an empty mask the kernel takes no bits away, so the 0600 seen below has to come from
    // the mode the write asks for. The mask belongs to the whole process and is put back for the
    // tests that follow.
    const mode_t old = ::umask(0);
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "1", ini_));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // 0604 differs from the 0600 of a new file, so finding it after the next write shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(::chmod(ini_.c_str(), 0604), 0);
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "2", ini_));
    ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(readFile(ini_), "[A]\nx=2\n");
}

TEST_F(ProfileTest, FollowsSymbolicLinks) {
    fs::create_directory(dir_ / "real");
    writeFile(dir_ / "real" / "clock.ini", "[A]\nx=1\n");
    // A relative target counts from the folder that holds the link, not from the working
    // directory, so resolving `ini_` means joining the folder again at each hop.
    fs::create_symlink("real/clock.ini", dir_ / "hop");
    fs::create_symlink("hop", ini_); // a chain of two relative links
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "2", ini_));
    EXPECT_TRUE(fs::is_symlink(ini_));
    EXPECT_TRUE(fs::is_symlink(dir_ / "hop"));
    EXPECT_EQ(readFile(dir_ / "real" / "clock.ini"), "[A]\nx=2\n");
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 0, ini_), 2);
    // The save must leave no temporary beside the link, which is where one would appear if the
    // link's own name were used for it.
    EXPECT_TRUE(strays({"CLOCK.INI", "hop", "real"}).empty());

    // A dangling link: the target is created, the link stays.
    fs::create_symlink("made/by/write.ini", dir_ / "dangling");
    // The folders "made" and "made/by" are missing too, so the write has to follow the link first
    // and then create the folders of its target.
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "3", dir_ / "dangling"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(readFile(dir_ / "made" / "by" / "write.ini"), "[A]\nx=3\n");

    // A loop of links can be neither read nor written.
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    // Resolving the links must come to an end here: the write reports failure and the read falls
    // back to its default, as for a missing file.
    EXPECT_FALSE(profile::writePrivateProfileString("A", "x", "1", dir_ / "loop1"));
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 9, dir_ / "loop1"), 9);
}

// Links that another user could have planted or could replace are never
// written through, as the kernel's protected_symlinks would have it; the
// user's own links in the user's own folders are (FollowsSymbolicLinks).
TEST_F(ProfileTest, LinksAnotherUserControlsAreNotWrittenThrough) {
    // The result points to storage owned by getpwnam, which a later call may overwrite. The lambda
    // below keeps this pointer, so do not look up another user before the links have been given
    // away.
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "giving a link to another user needs root and a user nobody";
    const fs::path victim = dir_ / "victim";
    writeFile(victim, "[A]\nx=1\n");
    const auto own = [](const fs::path&) {};
    const auto nobodys = [nobody](const fs::path& link) {
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // victim file instead.
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    };
    const auto folder = [this](const char* name, mode_t mode) {
        const fs::path f = dir_ / name;
        fs::create_directories(f);
        // The mode is set by chmod because the one given at creation is cut by the umask. EXPECT
        // is used since ASSERT needs a function returning void, and this lambda returns the path.
        EXPECT_EQ(::chmod(f.c_str(), mode), 0);
        return f;
    };
    // `link` is created pointing to `target`, then passed to `owner`. `written` equals `link`
    // except in the last case, where the link stands for a folder in the middle of the path.
    struct Case {
        const char* what;
        fs::path link;
        fs::path target;
        std::function<void(const fs::path&)> owner;
        fs::path written; // the name the write is given
    };
    const fs::path sticky = folder("sticky", 01777);
    const fs::path group = folder("group", 0770);
    const fs::path mine = folder("mine", 0700);
    const Case cases[] = {
        {"another user's link in my folder", mine / "a.ini", victim, nobodys, mine / "a.ini"},
        {"my link in a sticky shared folder", sticky / "b.ini", victim, own, sticky / "b.ini"},
        {"my link in a group-writable folder", group / "c.ini", victim, own, group / "c.ini"},
        {"my link to another user's link", mine / "d.ini", sticky / "e.ini", own, mine / "d.ini"},
        {"a shared folder's link to a folder of mine", sticky / "cfg", dir_ / "mine", own,
         sticky / "cfg" / "f.ini"},
    };
    for (const Case& c : cases) {
        fs::create_symlink(c.target, c.link);
        c.owner(c.link);
    }
    // The second hop for "my link to another user's link": mine/d.ini already points here. The
    // first link of that case belongs to the user, so the write is refused only if every hop is
    // checked, not just the first.
    fs::create_symlink(victim, sticky / "e.ini");
    nobodys(sticky / "e.ini");
    for (const Case& c : cases) {
        EXPECT_EQ(profile::writePrivateProfileString("A", "x", "2", c.written), false) << c.what;
        const profile::Entry entry{"A", "x", "2"};
        // The bool above says only that the write failed. The list form gives the reason, which
        // shows that the link was refused and not, say, the file mode or a missing folder.
        EXPECT_EQ(profile::writePrivateProfileStrings({&entry, 1}, c.written),
                  atomicfile::Error::UntrustedLink)
            << c.what;
        EXPECT_EQ(readFile(victim), "[A]\nx=1\n") << c.what;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
    }
    EXPECT_TRUE(strays({"victim", "sticky", "group", "mine"}).empty());
}

TEST_F(ProfileTest, TemporariesAreCreatedWithTheFinalMode) {
    // The old file's mode, else the user's alone: a private file is never
    // readable by others while it is saved, not even for a moment.
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "1", ini_));
    struct stat st {};
    ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// ---- Bad files -----------------------------------------------------------------------

TEST_F(ProfileTest, DirectoryOrFifoWhereTheFileShouldBe) {
    // A folder in the file's place reads as a missing file and refuses the write.
    fs::create_directory(ini_);
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 4, ini_), 4);
    EXPECT_EQ(profile::getPrivateProfileString("A", "x", "d", ini_), "d");
    EXPECT_FALSE(profile::writePrivateProfileString("A", "x", "1", ini_));
    EXPECT_TRUE(fs::is_directory(ini_));

    const fs::path fifo = dir_ / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
    // none does. A reader that opened it the plain way would stop the whole test run.
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 4, fifo), 4); // and does not hang
    EXPECT_FALSE(profile::writePrivateProfileString("A", "x", "1", fifo));

    // Here a plain file stands where the path needs a folder. The write creates missing folders,
    // but it must not put one in the place of this file.
    const fs::path underFile = dir_ / "plain" / "CLOCK.INI";
    writeFile(dir_ / "plain", "a file, not a directory");
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 4, underFile), 4);
    EXPECT_FALSE(profile::writePrivateProfileString("A", "x", "1", underFile));
    EXPECT_EQ(readFile(dir_ / "plain"), "a file, not a directory");
}

TEST_F(ProfileTest, HugeLinesAndHugeFiles) {
    // One line of over 8 MiB lies between the section header and x, so x is found only if lines of
    // any length are passed over whole.
    std::string text = "[A]\njunk=" + std::string(8 << 20, 'j') + "\nx=1\n";
    text += "[B]\n";
    // Fills the file to just under the limit. A line takes 65 bytes plus the digits of `i`, so
    // even with ten digits the last one added and the eight bytes of "last=yes" come to 83, within
    // the 100 bytes kept free.
    for (int i = 0; text.size() < profile::maxFileSize - 100; ++i) {
        text += "key" + std::to_string(i) + "=" + std::string(60, 'v') + "\n";
    }
    text += "last=yes"; // no final newline
    writeFile(ini_, text);
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 0, ini_), 1);
    EXPECT_EQ(profile::getPrivateProfileString("B", "last", "", ini_), "yes");
    ASSERT_TRUE(profile::writePrivateProfileString("B", "last", "no", ini_));
    ASSERT_TRUE(profile::writePrivateProfileString("A", "x", "2", ini_));
    std::string expected = text;
    // The same two edits made by hand: "yes" is the last three bytes of the file, and in "\nx=1\n"
    // the digit is three bytes after the start of the match.
    expected.replace(expected.size() - 3, 3, "no");
    expected.replace(expected.find("\nx=1\n") + 3, 1, "2");
    EXPECT_EQ(readFile(ini_), expected);
}

TEST_F(ProfileTest, RunningOutOfSpaceLeavesTheOldFile) {
    const std::string old = "[A]\nx=1\n" + std::string(1000, ';') + "\n";
    writeFile(ini_, old);
    // A file size limit makes every write beyond it fail, as a full disk
    // does, also for root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it would otherwise hold for the rest of the test
    // process. _exit skips the destructors and exit handlers inherited from the parent. The exit
    // code is turned round: 0 means that the write failed, as it should.
    if (child == 0) {
        // By default this signal ends a process that writes past its limit. Ignored, it lets the
        // write return an error, which is the case to be tested.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old file has 1009 bytes, 8 for the entry lines and 1001 for the comment, so a full
        // copy cannot fit into 512.
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(profile::writePrivateProfileString("A", "x", "2", ini_) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have reported failure";
    EXPECT_EQ(readFile(ini_), old);
    EXPECT_TRUE(strays({"CLOCK.INI"}).empty());
}

// A file over the size limit is no settings file: it reads as empty and is
// never replaced, not even its holes filled; the write says why.
TEST_F(ProfileTest, AFileOverTheSizeLimitIsNeitherReadNorReplaced) {
    writeFile(ini_, "[A]\nx=1\n");
    // Growing a file by truncate leaves its first bytes alone and adds a hole that reads as zeros.
    // The section and key are still there, so getting the default 7 below shows that the size
    // alone decides.
    ASSERT_EQ(::truncate(ini_.c_str(), static_cast<off_t>(profile::maxFileSize) + 1), 0);
    struct stat before {};
    ASSERT_EQ(::stat(ini_.c_str(), &before), 0);
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 7, ini_), 7);
    EXPECT_EQ(profile::Snapshot(ini_).getString("A", "x", "d"), "d");
    const profile::Entry entry{"A", "x", "2"};
    EXPECT_EQ(profile::writePrivateProfileStrings({&entry, 1}, ini_), atomicfile::Error::TooLarge);
    struct stat after {};
    ASSERT_EQ(::stat(ini_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    // Rewriting the same bytes in place would keep the inode and the size but could fill the hole,
    // which shows in the block count.
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(strays({"CLOCK.INI"}).empty());

    // At the limit it is still one.
    ASSERT_EQ(::truncate(ini_.c_str(), static_cast<off_t>(profile::maxFileSize)), 0);
    // The text is now followed by NUL bytes up to exactly the limit. They form a line of their own
    // and do not hide x.
    EXPECT_EQ(profile::getPrivateProfileInt("A", "x", 7, ini_), 1);
}

// Many keys at once give the bytes of one write after another, from any
// starting file, and leave a file already holding them untouched.
TEST_F(ProfileTest, ManyKeysAtOnceGiveTheBytesOfOneWriteAfterAnother) {
    const profile::Entry nine[] = {
        {"Position", "Top", "30"},        {"Position", "Left", "-150"},
        {"Colour", "Background", "255"},  {"Colour", "Foreground", "0"},
        {"Options", "Date", "1"},         {"Options", "Time", "-1"},
        {"Options", "Free", "0"},         {"Typeface", "Font", "Liberation Sans"},
        {"Typeface", "Fontsize", "8.25"},
    };
    // Among the starts are an empty file, one with nothing but a comment, one that already holds
    // all nine values, mixed spacing with "\r\n", repeated keys and sections after a byte order
    // mark, NUL bytes, a last line ending in a lone "\r", and a header without "]".
    const std::string starts[] = {
        "",
        "; settings\n",
        "[Position]\nTop=30\nLeft=-150\n[Colour]\nBackground=255\nForeground=0\n[Options]\n"
        "Date=1\nTime=-1\nFree=0\n[Typeface]\nFont=Liberation Sans\nFontsize=8.25\n",
        "; my clock\r\n[Position]\r\nTop = 1 \r\n; keep it left\r\nLeft=2\r\n\r\n"
        "[Other Program]\r\nKey=Value\r\n[typeface]\r\nfontsize=13.5",
        "\xEF\xBB\xBF[Options]\nFree=5\nfree=6\n[Options]\nDate=9\n[Position]\nLeft=1\r",
        "[Typeface]\nFont=\0x\n\0junk\n[Colour]\n;Background=1\nBackground=2\n[Colour]\n"s,
        "[A]\r\ny=\r",
        "no section\nTop=1\n[Position\nLeft=3\n",
    };
    const fs::path one = dir_ / "one.ini";
    for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        writeFile(one, start);
        // Nine single writes make the reference file. WriteTable checks their effect in detail, so
        // here the two ways only have to agree.
        for (const profile::Entry& e : nine) {
            ASSERT_TRUE(profile::writePrivateProfileString(e.section, e.key, e.value, one));
        }
        writeFile(ini_, start);
        struct stat before {};
        ASSERT_EQ(::stat(ini_.c_str(), &before), 0);
        ASSERT_EQ(profile::writePrivateProfileStrings(nine, ini_), std::error_code());
        EXPECT_EQ(readFile(ini_), readFile(one));
        struct stat after {};
        ASSERT_EQ(::stat(ini_.c_str(), &after), 0);
        // A replacement is a second file that exists beside the old one until it takes its name,
        // so it must have another inode. The numbers may be equal only where the nine values were
        // in the start already, as in the third one.
        EXPECT_EQ(after.st_ino == before.st_ino, readFile(one) == start)
            << "replaced only when changed";
    }
    // One entry that one line cannot hold: nothing is written at all.
    writeFile(ini_, "[Position]\nTop=1\n");
    // The usable entry comes first on purpose: if entries were checked one by one while writing,
    // Top would already be 2 when the second is refused.
    const profile::Entry bad[] = {{"Position", "Top", "2"}, {"Typeface", "Font", "two\nlines"}};
    EXPECT_EQ(profile::writePrivateProfileStrings(bad, ini_), profile::Error::UnusableEntry);
    EXPECT_EQ(readFile(ini_), "[Position]\nTop=1\n");
}

// Debris of a writer killed mid-save goes at the next read or write; the
// temporary of a writer still at work, and every other name, stays.
TEST_F(ProfileTest, StaleTemporariesGoAndLiveOnesStay) {
    using Tidy = std::function<void(const fs::path&)>;
    // Three ways to set off the tidying, each run on the same set of names. The writes ignore
    // their result, since only the names left in the folder are compared.
    const std::pair<const char*, Tidy> ways[] = {
        {"tidying", [](const fs::path& f) { profile::removeStaleTemporaryFiles(f); }},
        {"a write",
         [](const fs::path& f) { profile::writePrivateProfileString("A", "x", "2", f); }},
        {"a write through a link",
         [this](const fs::path&) {
             std::error_code ec;
             fs::remove(dir_ / "link", ec);
             fs::create_symlink("CLOCK.INI", dir_ / "link");
             profile::writePrivateProfileString("A", "x", "3", dir_ / "link");
             // The link has to go again because the check below lists every name in the folder.
             // The temporaries to be removed carry the name of its target, CLOCK.INI, not that of
             // the link.
             fs::remove(dir_ / "link");
         }},
    };
    // A name is debris only if it is a dot, the exact file name, ".tmp-" and then digits. The
    // others differ in one point each: a letter among the digits, no digits, another file's name,
    // no leading dot, lower case, or 21 digits. Of the two that do fit, 222 is locked and 333 is a
    // folder.
    const std::vector<std::string> kept = {
        "CLOCK.INI",          ".CLOCK.INI.tmp-222", ".CLOCK.INI.tmp-12a",
        ".CLOCK.INI.tmp-",    ".OTHER.INI.tmp-1",   "CLOCK.INI.tmp-1",
        ".CLOCK.INI.tmp-333", ".clock.ini.tmp-4",   ".CLOCK.INI.tmp-" + std::string(21, '1')};
    for (const auto& [how, tidy] : ways) {
        SCOPED_TRACE(how);
        writeFile(ini_, "[A]\nx=1\n");
        for (const std::string& name : kept) {
            if (name != "CLOCK.INI" && name != ".CLOCK.INI.tmp-333") {
                writeFile(dir_ / name, "[A]\nx=half a save");
            }
        }
        fs::create_directory(dir_ / ".CLOCK.INI.tmp-333");
        // These two must disappear. The second carries the largest unsigned 64-bit number, which
        // has 20 digits, so the longest name to be removed is one digit shorter than the 21 that
        // must stay.
        writeFile(dir_ / ".CLOCK.INI.tmp-111", "[A]\nx=killed");
        writeFile(dir_ / ".CLOCK.INI.tmp-18446744073709551615", "");
        // A writer at work holds its temporary locked.
        const int live = ::open((dir_ / ".CLOCK.INI.tmp-222").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(live, 0);
        // flock locks belong to the open file, not to the process. Another open of the same file
        // conflicts with this one even within one process, so the test can play the second writer
        // itself. A read-only descriptor is enough.
        ASSERT_EQ(::flock(live, LOCK_EX), 0);
        tidy(ini_);
        ::close(live);
        // Both lists are sorted because the folder is read in no fixed order. Equality works both
        // ways: it catches debris left behind as well as a name removed by mistake.
        std::vector<std::string> left = strays({});
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        fs::remove_all(dir_ / ".CLOCK.INI.tmp-333");
    }
}

// Permission as the user has it: a file the user may not write is never
// replaced; a writable file in a folder that cannot take a temporary is
// rewritten in place. Root may write anything, so as root each case runs
// in a child that has become user nobody, against files root owns where
// the case needs someone else's.
class ProfilePermissionTest : public ProfileTest {
  protected:
    struct Case {
        const char* name;
        mode_t folderMode;
        std::optional<mode_t> fileMode; // empty: no file
        bool othersFile;                // file and folder someone else's (root's)
        bool saved;                     // else refused as permission denied
    };

    // Runs `write` as the user the case is about; its result as an errno
    // value (0 when it succeeded).
    static int asUser(const std::function<std::error_code()>& write) {
        // Anyone but root is already subject to the permission bits, so the write can run here
        // without a child.
        if (::geteuid() != 0) {
            return write().value();
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // Giving up root cannot be undone, hence the child. It can hand back only an exit
            // status of eight bits: 255 means it did not become nobody, and 254 below that it was
            // killed. Neither equals 0 or EACCES, so both fail the test.
            if (!testsupport::becomeNobody()) {
                ::_exit(255);
            }
            ::_exit(write().value() & 0xFF);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
    }
    static void giveToUser(const fs::path& p) {
        // Without root the files already belong to the user who runs the test, so there is nothing
        // to hand over.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(p.c_str(), testsupport::nobodyUid(), testsupport::nobodyGid()), 0);
        }
    }
};

TEST_F(ProfilePermissionTest, AFileTheUserMayNotWriteIsNeverReplaced) {
    // The pairs separate the two permissions. A read-only file is refused even where the folder
    // would allow a rename over it, and a writable one is saved even where the folder admits no
    // new file.
    const Case cases[] = {
        {"read-only file, writable folder", 0755, 0444, false, false},
        {"read-only file, read-only folder", 0555, 0444, false, false},
        {"no file, read-only folder", 0555, std::nullopt, false, false},
        {"writable file, read-only folder", 0555, 0644, false, true},
        {"writable file, writable folder", 0755, 0644, false, true},
        {"someone else's writable file, sticky folder", 01777, 0666, true, true},
        {"someone else's read-only file, sticky folder", 01777, 0444, true, false},
    };
    // User nobody has to pass through this folder to reach "settings"; without the search bit
    // every case would fail for that reason instead of its own.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string old = "; mine\n[A]\nx=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && ::geteuid() != 0) {
            continue; // only root can make someone else's file
        }
        const fs::path folder = dir_ / "settings";
        const fs::path file = folder / "CLOCK.INI";
        fs::create_directory(folder);
        if (c.fileMode) {
            writeFile(file, old);
            ASSERT_EQ(::chmod(file.c_str(), *c.fileMode), 0);
        }
        if (!c.othersFile) {
            giveToUser(folder);
            if (c.fileMode) {
                giveToUser(file);
            }
        }
        // The folder's mode comes last: once it is 0555, a user other than root could no longer
        // create the file in it.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        struct stat before {};
        const bool existed = ::stat(file.c_str(), &before) == 0;

        const profile::Entry entry{"A", "x", "2"};
        // As root this runs in a child, so nothing it changes in memory comes back. The result
        // arrives as a number, and the rest is read from the file itself.
        const int result = asUser([&] {
            return profile::writePrivateProfileStrings({&entry, 1}, file);
        });

        EXPECT_EQ(result, c.saved ? 0 : EACCES);
        if (existed) {
            EXPECT_EQ(readFile(file), c.saved ? "; mine\n[A]\nx=2\n" : old);
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, *c.fileMode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            // Only the saved case in the 0755 folder may put a new file in place. A refused write
            // must not touch the inode, and a save in a read-only or sticky folder has to go into
            // the existing file, which also keeps its owner.
            if (!c.saved || c.folderMode != 0755) {
                EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
            }
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        ::chmod(folder.c_str(), 0755);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder)) {
            left.push_back(e.path().filename().string());
        }
        // Builds a list of one name or none. Anything more is a temporary that was left behind,
        // whether the save went through or not.
        EXPECT_EQ(left, std::vector<std::string>(existed ? 1 : 0, "CLOCK.INI"));
        fs::remove_all(folder);
    }
}

// Two programs saving at once: every state of the file a reader can see is
// a whole file, and no temporary is left behind.
TEST_F(ProfileTest, ConcurrentWritersEachLeaveAWholeFile) {
    const std::string padding(4000, '#');
    writeFile(ini_, "; " + padding + "\n[S]\nfirst=0\nsecond=0\n");
    std::vector<pid_t> children;
    // One child for each key, so the two never write the same line. What they compete for is the
    // file as a whole, since each save replaces all of it.
    for (const char* key : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int i = 1; i <= 150; ++i) {
                // The call stands to the left of `&&`, so it runs in every round; with `ok` in
                // front, the first failure would skip all later writes.
                ok = profile::writePrivateProfileString("S", key, std::to_string(i), ini_) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    int torn = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string seen = readFile(ini_);
        // The start of the file, both keys and the final line end must all be there, so a file cut
        // off anywhere counts as torn. back() is reached only when the earlier tests have passed,
        // and so never on an empty string.
        const bool whole = seen.rfind("; " + padding + "\n[S]\n", 0) == 0 &&
                           seen.find("first=") != std::string::npos &&
                           seen.find("second=") != std::string::npos && seen.back() == '\n';
        torn += whole ? 0 : 1;
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(strays({"CLOCK.INI"}).empty());
    const int first = profile::getPrivateProfileInt("S", "first", -1, ini_);
    const int second = profile::getPrivateProfileInt("S", "second", -1, ini_);
    // Only one of the two has to be 150. A writer that read the file at first=149 may save its own
    // 150 after the other has finished and so bring the 149 back, but nobody comes after the last
    // save.
    EXPECT_TRUE(first == 150 || second == 150) << "the last writer's value survives";
}

// ---- Settings directory ------------------------------------------------------------------

class SettingsDirectoryTest : public testing::Test {
  protected:
    // The environment is shared by the whole process, so the values are put aside before each
    // test. An unset variable is kept apart from an empty one, since getenv returns null for the
    // first and "" for the second.
    void SetUp() override {
        for (const char* name : names) {
            const char* v = std::getenv(name);
            saved_.push_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Relies on `saved_` having one entry for each of `names`, in the same order, as SetUp fills
    // it.
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(names); ++i) {
            set(names[i], saved_[i]);
        }
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    static constexpr const char* names[] = {"MARNE_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(SettingsDirectoryTest, EnvironmentTable) {
    const std::string longDir = "/tmp/" + std::string(300, 'd');
    // The first variable names the folder itself, less a trailing slash; the second gets "/marne"
    // added, the third "/.config/marne". An empty value counts as unset, and a relative
    // XDG_CONFIG_HOME is passed over in favour of HOME.
    const struct {
        std::optional<std::string> marne, xdg, home;
        std::string expected;
    } cases[] = {
        {"/etc/marne-test", "/x", "/home/u", "/etc/marne-test"},
        {"/etc/marne-test/", "/x", "/home/u", "/etc/marne-test"},
        {longDir, std::nullopt, "/home/u", longDir}, // no length limit
        {"", "/x/config", "/home/u", "/x/config/marne"},
        {std::nullopt, "/x/config", "/home/u", "/x/config/marne"},
        {std::nullopt, "", "/home/u", "/home/u/.config/marne"},
        {std::nullopt, "relative", "/home/u", "/home/u/.config/marne"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/marne"},
        {std::nullopt, std::nullopt, "/home/u/", "/home/u/.config/marne"},
    };
    for (const auto& c : cases) {
        set("MARNE_CONFIG_DIR", c.marne);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        // All three variables are set or cleared for each row, so nothing carries over from the
        // row before. The answer has to follow the environment at every call; one remembered from
        // the first row would fail the later ones.
        EXPECT_EQ(profile::getWindowsDirectory(), c.expected);
    }
}

} // namespace
