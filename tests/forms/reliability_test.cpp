// SPDX-License-Identifier: GPL-3.0-or-later
// Faults and hostile input at the windows: the clock started on generated
// hostile CLOCK.INI files must come up with usable values and repair every
// key at its next save, keeping the lines it does not own; a settings folder
// that cannot be written (in the way, read-only, full) must leave the clock
// running, say each failed save once on standard error (and nothing in a
// window), and save at the next chance; binary, huge and wordy text pasted
// or dropped into the calculator must leave it usable.
#include "files.h"
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "clock/core/clock_settings.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"
#include "platform/forms/system.h"
#include "platform/forms/testing.h"
#include "runtime/builtins.h"
#include "runtime/profile.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace forms;
using deskclock::ClockSettings;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct Key {
    const char* section;
    const char* name;
};
constexpr Key Nine[] = {{"Position", "Top"},      {"Position", "Left"}, {"Colour", "Background"},
                        {"Colour", "Foreground"}, {"Options", "Date"},  {"Options", "Time"},
                        {"Options", "Free"},      {"Typeface", "Font"}, {"Typeface", "Fontsize"}};

std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}
bool owned(const std::string& section, const std::string& key) {
    for (const Key& k : Nine)
        if (section == lowerCase(k.section) && key == lowerCase(k.name))
            return true;
    return false;
}

// The lines of a settings file the program does not own: every line but the
// first occurrence of each of the nine keys, split and classified as the
// profile functions read them.
std::vector<std::string> foreignLines(const std::string& text) {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    std::string section;
    std::size_t pos = 0;
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t next = nl == std::string::npos ? text.size() : nl + 1;
        const std::string raw =
            text.substr(pos, (nl == std::string::npos ? text.size() : nl) - pos);
        std::string_view line = raw;
        if (pos == 0 && bom)
            line.remove_prefix(3);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string content = trimmed(line);
        pos = next;
        if (!content.empty() && content[0] == '[') {
            const std::size_t close = content.find(']');
            if (close != std::string::npos)
                section = lowerCase(trimmed(std::string_view(content).substr(1, close - 1)));
        } else if (!content.empty() && content[0] != ';') {
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos) {
                const std::string key = lowerCase(trimmed(line.substr(0, eq)));
                const std::string id = section + "\n" + key;
                if (owned(section, key) && std::find(seen.begin(), seen.end(), id) == seen.end()) {
                    seen.push_back(id);
                    continue;
                }
            }
        }
        out.push_back(raw);
    }
    return out;
}

// A header the program appends, ending as the file's first line does.
bool isSectionOfOurs(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    for (const char* s : {"[Position]", "[Colour]", "[Options]", "[Typeface]"})
        if (line == s)
            return true;
    return false;
}

// Empty when `after` keeps every line of `before` that the program does not
// own, in order and byte for byte, adding none but the headers of its own
// sections; else what went wrong.
std::string keptLines(const std::string& before, const std::string& after) {
    const auto was = foreignLines(before);
    const auto is = foreignLines(after);
    std::size_t i = 0;
    for (const std::string& line : is) {
        if (i < was.size() && line == was[i])
            ++i;
        else if (!isSectionOfOurs(line))
            return "unexpected line " + line.substr(0, 80) + " where the old file had " +
                   (i < was.size() ? was[i].substr(0, 80) : "nothing");
    }
    return i == was.size() ? "" : "lost line " + was[i].substr(0, 80);
}

bool canonicalInteger(const std::string& text, long long lo, long long hi) {
    try {
        std::size_t used = 0;
        const long long n = std::stoll(text, &used);
        return used == text.size() && std::to_string(n) == text && n >= lo && n <= hi;
    } catch (...) {
        return false;
    }
}

// Empty when the file's nine keys each hold a value the clock itself would
// write; else the first that does not.
std::string nineValid(const fs::path& file) {
    const auto get = [&](const Key& k) {
        return profile::getPrivateProfileString(k.section, k.name, "\x01missing", file);
    };
    for (const Key& k : Nine) {
        const std::string v = get(k);
        const std::string name = std::string(k.section) + "/" + k.name + "=" + v.substr(0, 60);
        const std::string key = k.name;
        bool ok = true;
        if (key == "Top" || key == "Left")
            ok = canonicalInteger(v, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
        else if (key == "Background" || key == "Foreground")
            ok = canonicalInteger(v, 0, deskclock::MaxColour);
        else if (key == "Date" || key == "Time" || key == "Free")
            ok = canonicalInteger(v, -32768, 32767);
        else if (key == "Font")
            ok = !v.empty() && v != "\x01missing" && v.find('\0') == std::string::npos;
        else {
            const double size = builtins::leadingNumber(v);
            ok = size >= deskclock::MinFontSize && size <= deskclock::MaxFontSize &&
                 builtins::singleText(static_cast<float>(size)) == v;
        }
        if (!ok)
            return name;
    }
    return "";
}

// A hostile file, and the values its next save must hold where the clock had
// to fall back on a default (key name -> text).
struct Hostile {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> saved;
};

std::string randomBytes(std::mt19937& random, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random() & 0xFF);
    return s;
}

std::vector<Hostile> hostileCorpus() {
    std::mt19937 random(1994);
    std::vector<Hostile> corpus;
    const std::string foreign = "; a remark of the user's\n[Elsewhere]\nkey=value\n";
    corpus.push_back({"binary 64 KiB", randomBytes(random, 64 * 1024), {}});
    corpus.push_back({"binary around valid keys",
                      randomBytes(random, 4096) + "\n[Position]\nTop=300\nLeft=600\n" +
                          randomBytes(random, 4096) + "\n[Typeface]\nFontsize=12\n" +
                          randomBytes(random, 4096),
                      {{"Top", "300"}, {"Left", "600"}, {"Fontsize", "12"}}});
    {
        std::string huge = foreign + "[Bulk]\n";
        for (int i = 0; huge.size() < 15u << 20; ++i)
            huge += "entry" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
        huge += "[Position]\nTop=45\nLeft=90\n";
        corpus.push_back({"huge, 15 MiB of foreign keys", huge, {{"Top", "45"}, {"Left", "90"}}});
    }
    corpus.push_back({"every key non-numeric",
                      foreign + "[Position]\nTop=top\nLeft=left\n[Colour]\nBackground=grey\n"
                                "Foreground=black\n[Options]\nDate=yes\nTime=yes\nFree=yes\n"
                                "[Typeface]\nFont=Some Font\nFontsize=large\n",
                      {{"Background", "0"},
                       {"Foreground", "0"},
                       {"Date", "0"},
                       {"Time", "0"},
                       {"Free", "0"},
                       {"Font", "Some Font"},
                       {"Fontsize", "8.25"}}});
    corpus.push_back({"negative and enormous positions",
                      foreign + "[Position]\nTop=-2147483649\nLeft=99999999999999999999999\n",
                      {}});
    corpus.push_back(
        {"negative positions just off screen", "[Position]\nTop=-100000\nLeft=-100000\n", {}});
    corpus.push_back(
        {"10 MB font name",
         foreign + "[Typeface]\nFont=" + std::string(10'000'000, 'F') + "\nFontsize=9\n",
         {{"Fontsize", "9"}}});
    corpus.push_back(
        {"NULs in names and values",
         "[Position]\nTop=30\0"
         "2\nLeft=\0\n[Typeface]\nFont=\0Hidden\n"
         "Fontsize=\0"
         "10\n[Col\0our]\nBackground=5\n"s +
             std::string(1000, '\0'),
         {{"Top", "30"}, {"Left", "0"}, {"Font", "MS Sans Serif"}, {"Fontsize", "8.25"}}});
    corpus.push_back({"CR-only lines",
                      "[Position]\rTop=30\rLeft=60\r[Colour]\rBackground=255\r[Typeface]\r"
                      "Fontsize=20\r",
                      {{"Fontsize", "8.25"}, {"Background", "12632256"}}});
    corpus.push_back(
        {"deeply odd values",
         "\xEF\xBB\xBF; odd\n  [ position ]  \n\tTOP\t=\t  +0000000000000000000000000000045abc\n"
         "left==5\n[Colour]\nBackground=1e400\nForeground=-1\nBackground=7\n[Options]\n"
         "Date=99999999999\nTime=-99999999999\nFree=--1\n[Typeface]\nFontsize=nan\n"
         "Font=   \n[Typeface]\nFontsize=3\n[Colour]\nForeground=16777216\n" +
             std::string(3'000'000, '=') + "\n",
         {{"Top", "45"},
          {"Left", "0"},
          {"Background", "12632256"},
          {"Foreground", "0"},
          {"Date", "32767"},
          {"Time", "-32768"},
          {"Free", "0"},
          {"Font", "MS Sans Serif"},
          {"Fontsize", "8.25"}}});
    corpus.push_back({"font sizes beyond the float range and below it",
                      "[Typeface]\nFontsize=1e39\n",
                      {{"Fontsize", "8.25"}}});
    corpus.push_back({"tiny font size", "[Typeface]\nFontsize=1e-50\n", {{"Fontsize", "8.25"}}});
    corpus.push_back({"infinite font size", "[Typeface]\nFontsize=inf\n", {{"Fontsize", "8.25"}}});
    corpus.push_back({"a line of 5 MB before any section, no final newline",
                      std::string(5'000'000, 'x') + "\n[Options]\nDate=-1",
                      {{"Date", "-1"}}});
    corpus.push_back({"empty file", "", {{"Fontsize", "8.25"}}});
    return corpus;
}

// What the program writes to standard error while it lives: the lines of
// its own, without the toolkit's warnings. A pipe, so that a file size
// limit a test sets does not cut them.
class ErrorOutput {
  public:
    ErrorOutput() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) == 0)
            ::dup2(pipe_[1], 2);
    }
    ~ErrorOutput() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    std::vector<std::string> lines() {
        std::fflush(stderr);
        char buf[4096];
        for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;)
            all_.append(buf, static_cast<std::size_t>(n));
        std::vector<std::string> out;
        std::istringstream in(all_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("marne: ", 0) == 0)
                out.push_back(line);
        return out;
    }

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::string all_;
};

class ClockFaults : public SettingsTest {
  protected:
    ClockFaults() { freePercent = 77; }
    fs::path base() const { return fs::path(dir.path().toStdString()); }

    // The clock runs: the next tick draws the next minute.
    void expectTicking(FRM_Clock& c) {
        time += 1.0 / 1440;
        const std::string before = c.display();
        c.Timer1.elapse();
        EXPECT_NE(c.display(), before);
        EXPECT_TRUE(c.Timer1.enabled());
    }
    // A save the clock makes by itself: opening its setup window.
    void saveBySetup(FRM_Clock& c) {
        c.raiseClick();
        settle();
        ASSERT_TRUE(isLoaded<FRM_Opts>());
        form<FRM_Opts>().hide();
        settle();
    }
};

TEST_F(ClockFaults, HostileFilesStartTheClockAndTheNextSaveHoldsNineValidKeys) {
    for (const Hostile& h : hostileCorpus()) {
        SCOPED_TRACE(h.name);
        const fs::path ini = base() / "CLOCK.INI";
        testsupport::writeFile(ini, h.text);
        ClockSettings = {};

        const auto started = std::chrono::steady_clock::now();
        FRM_Clock& c = form<FRM_Clock>();
        settle();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        std::printf("[ hostile  ] %-52s %9zu bytes: clock up in %7.1f ms\n", h.name.c_str(),
                    h.text.size(), ms);
        RecordProperty("start_ms " + h.name, std::to_string(ms));

        EXPECT_TRUE(c.visible());
        EXPECT_TRUE(screen().showsUsablePart(c.left(), c.top(), c.width(), c.height()))
            << c.left() << "," << c.top();
        EXPECT_LE(ClockSettings.BackColour, deskclock::MaxColour);
        EXPECT_GE(ClockSettings.ClockFontSize, deskclock::MinFontSize);
        EXPECT_LE(ClockSettings.ClockFontSize, deskclock::MaxFontSize);
        EXPECT_FALSE(ClockSettings.ClockFont.empty());
        c.Timer1.elapse();
        unload<FRM_Clock>();
        settle();

        const std::string after = testsupport::readFile(ini);
        EXPECT_EQ(nineValid(ini), "");
        EXPECT_EQ(keptLines(h.text, after), "");
        for (const auto& [key, value] : h.saved) {
            for (const Key& k : Nine) {
                if (key == k.name) {
                    EXPECT_EQ(profile::getPrivateProfileString(k.section, k.name, "", ini), value)
                        << key;
                }
            }
        }
        shown.clear();
    }
    EXPECT_TRUE(shown.empty());
}

// Root may write anywhere, so "cannot be written" is made with something no
// permission bit decides: a plain file where the settings folder's parent
// must be.
TEST_F(ClockFaults, AFileInTheSettingsPathKeepsTheClockRunningSaysSoAndItSavesOnceItIsGone) {
    const fs::path blocker = base() / "blocked";
    testsupport::writeFile(blocker, "a file, not a folder\n");
    useConfig((blocker / "marne").string());
    const fs::path ini = blocker / "marne" / "CLOCK.INI";
    ErrorOutput errors;
    FRM_Clock& c = form<FRM_Clock>();
    settle();
    expectTicking(c);
    saveBySetup(c);
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_TRUE(ClockSettingsUnsaved()) << "the program would end with status 0";
    expectTicking(c);
    EXPECT_EQ(errors.lines(),
              std::vector<std::string>{"marne: cannot save settings to " + ini.string() + ": " +
                                       std::make_error_code(std::errc::not_a_directory).message()});

    fs::remove(blocker);
    c.move(1500, 450);
    unload<FRM_Clock>();
    settle();
    EXPECT_EQ(errors.lines().size(), 1u) << "a save that worked said something";
    EXPECT_FALSE(ClockSettingsUnsaved()) << "the last save worked";
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_EQ(nineValid(ini), "");
    EXPECT_NEAR(profile::getPrivateProfileInt("Position", "Left", 0, ini), 1500, 30);
    EXPECT_TRUE(shown.empty());
}

// Permission bits bind only a user without root's override; as root ctest
// runs this case once more as user nobody (forms.read_only_settings_as_nobody).
// A file the user may not write stays as it is, in any folder, and each
// save says so; a writable file in a read-only folder is saved in place.
TEST_F(ClockFaults, ReadOnlyFilesStayAndReadOnlyFoldersSaveInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits; ctest runs this case as user nobody";
    const fs::path folder = base() / "ro";
    fs::create_directory(folder);
    useConfig(folder.string());
    form<FRM_Clock>();
    settle();
    unload<FRM_Clock>(); // a first file to protect
    settle();
    const fs::path ini = folder / "CLOCK.INI";
    const std::string first = testsupport::readFile(ini);
    ASSERT_FALSE(first.empty());
    struct stat made {};
    ASSERT_EQ(::stat(ini.c_str(), &made), 0);

    ErrorOutput errors;
    const std::string denied = "marne: cannot save settings to " + ini.string() + ": " +
                               std::make_error_code(std::errc::permission_denied).message();
    FRM_Clock& again = form<FRM_Clock>();
    settle();
    const struct {
        const char* what;
        mode_t folderMode, fileMode;
        int left;   // where the clock is when it saves
        bool saved; // else the file stays and the save says so
    } steps[] = {
        {"read-only file, read-only folder", 0555, 0444, 1500, false},
        {"read-only file, writable folder", 0755, 0444, 1530, false},
        {"writable file, read-only folder", 0555, 0644, 1560, true},
    };
    std::vector<std::string> said;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ::chmod(folder.c_str(), step.folderMode);
        ::chmod(ini.c_str(), step.fileMode);
        const std::string before = testsupport::readFile(ini);
        again.move(step.left, 450);
        saveBySetup(again);
        expectTicking(again);
        if (step.saved) {
            EXPECT_NE(testsupport::readFile(ini), before);
            EXPECT_NEAR(profile::getPrivateProfileInt("Position", "Left", 0, ini), step.left, 30);
        } else {
            EXPECT_EQ(testsupport::readFile(ini), before);
            said.push_back(denied);
        }
        EXPECT_EQ(errors.lines(), said);
        struct stat now {};
        ASSERT_EQ(::stat(ini.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, made.st_ino) << "the file was replaced";
        EXPECT_EQ(now.st_mode & 07777, step.fileMode);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"CLOCK.INI"});
    }

    ::chmod(folder.c_str(), 0755);
    ::chmod(ini.c_str(), 0644);
    unload<FRM_Clock>();
    settle();
    EXPECT_EQ(errors.lines(), said);
    EXPECT_NE(testsupport::readFile(ini), first);
    EXPECT_EQ(nineValid(ini), "");
    EXPECT_NEAR(profile::getPrivateProfileInt("Position", "Left", 0, ini), 1560, 30);
    EXPECT_TRUE(shown.empty());
}

// A full disk, as a failing write sees it: a file size limit makes every
// write past 16 bytes fail (EFBIG where a full disk gives ENOSPC), with the
// signal that would end the process ignored. Works for any user.
TEST_F(ClockFaults, AFullDiskKeepsTheClockRunningSaysSoAndItSavesOnceThereIsRoom) {
    form<FRM_Clock>();
    settle();
    unload<FRM_Clock>();
    settle();
    const fs::path ini = base() / "CLOCK.INI";
    const std::string first = testsupport::readFile(ini);

    ErrorOutput errors;
    FRM_Clock& again = form<FRM_Clock>();
    settle();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    again.move(1500, 450);
    saveBySetup(again);
    expectTicking(again);
    const std::string during = testsupport::readFile(ini);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(during, first);
    EXPECT_EQ(errors.lines(),
              std::vector<std::string>{"marne: cannot save settings to " + ini.string() + ": " +
                                       std::make_error_code(std::errc::file_too_large).message()});
    std::vector<std::string> strays;
    for (const auto& e : fs::directory_iterator(base()))
        if (e.path().filename() != "CLOCK.INI")
            strays.push_back(e.path().filename().string());
    EXPECT_TRUE(strays.empty()) << strays.front();

    unload<FRM_Clock>();
    settle();
    EXPECT_EQ(nineValid(ini), "");
    EXPECT_NEAR(profile::getPrivateProfileInt("Position", "Left", 0, ini), 1500, 30);
    EXPECT_TRUE(shown.empty());
}

class CalculatorInput : public WindowTest {
  protected:
    Calculator& open() {
        Calculator& c = openCalculatorFromStart();
        marne1& m = form<marne1>();
        m.move(0, 0); // apart, so drops find their target
        c.move(0, 6000);
        settle();
        return c;
    }
    // Usable: the next keys compute as ever.
    static void expectUsable(Calculator& c, const std::string& what) {
        pressKeys(c, "C 1 + 2 =");
        EXPECT_EQ(c.Readout.caption(), "3") << what;
        pressKeys(c, "4 X 5 =");
        EXPECT_EQ(c.Readout.caption(), "20") << what;
    }
};

std::vector<std::pair<std::string, std::string>> hostileTexts() {
    std::mt19937 random(2001);
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back("binary", randomBytes(random, 4096));
    texts.emplace_back("10 MB of digits", std::string(10'000'000, '9'));
    std::string words;
    const char* vocabulary[] = {"seven", "plus", "1e999", "-", ".", "nan", "inf", "\n", "\t"};
    while (words.size() < 10'000'000)
        words += std::string(vocabulary[random() % 9]) + " ";
    texts.emplace_back("10 MB of words and lines", words);
    texts.emplace_back("words", "twelve and a half");
    texts.emplace_back("number lookalikes", "1.2.3e+-5");
    return texts;
}

TEST_F(CalculatorInput, PastedBinaryHugeAndWordyTextLeavesItUsable) {
    Calculator& c = open();
    for (const auto& [what, text] : hostileTexts()) {
        for (const char* after : {"", "+ 1 =", "X", "5", "."}) {
            pressKeys(c, "C 7 +");
            clip = text;
            const auto started = std::chrono::steady_clock::now();
            c.past.press();
            pressKeys(c, after);
            settle();
            std::printf("[ hostile  ] paste %-28s then %-6s: %7.1f ms\n", what.c_str(), after,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  started)
                            .count());
            expectUsable(c, what + " then " + std::string(after));
        }
    }
}

// Drops reach the display from the memory list (any text the list holds:
// items are whatever was dropped there) and from the start window's text box.
TEST_F(CalculatorInput, DroppedBinaryHugeAndWordyTextLeavesItUsable) {
    Calculator& c = open();
    marne1& m = form<marne1>();
    QWidget* textBox = static_cast<QPlainTextEdit*>(widgetOf(m.Text1))->viewport();
    QWidget* memory = static_cast<QListWidget*>(widgetOf(c.List1))->viewport();
    for (const auto& [what, whole] : hostileTexts()) {
        const std::string& text = whole;
        const auto started = std::chrono::steady_clock::now();
        c.List1.addItem(text);
        c.List1.setListIndex(c.List1.listCount() - 1);
        pressKeys(c, "C 7 +");
        rightDrag(memory, widgetOf(c.Readout), QPoint(5, 5)); // onto the display
        pressKeys(c, "=");
        rightDrag(widgetOf(c.Readout), memory, QPoint(5, 5)); // the display back into the list
        rightDrag(memory, widgetOf(c.Readout), QPoint(5, 5));
        pressKeys(c, "+ 1 =");
        settle();
        std::printf(
            "[ hostile  ] drop %-28s: %7.1f ms\n", what.c_str(),
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        expectUsable(c, what);
        // Whole, as text: bytes that are no UTF-8 arrive as replacement characters.
        EXPECT_EQ(c.List1.list(0), QString::fromStdString(text).toStdString())
            << what << ": the memory list cut its item";
        while (c.List1.listCount() > 0) {
            c.List1.setListIndex(0);
            c.Command5.press(); // Delete takes the dropped items out again
        }
        // Into the text box and back, whole: the box shows only the beginning.
        const std::string kept = detail::asPlainText(QString::fromStdString(text)).toStdString();
        m.Text1.setText("");
        clip = text;
        c.past.press();
        rightDrag(widgetOf(c.Readout), textBox, QPoint(5, 5));
        EXPECT_TRUE(m.Text1.text() == kept) << what << ": the text box cut the dropped text";
        pressKeys(c, "C 7 X");
        rightDrag(textBox, widgetOf(c.Readout), QPoint(5, 5));
        EXPECT_TRUE(c.Readout.caption() == kept) << what << ": the display got another text";
        pressKeys(c, "=");
        expectUsable(c, what + " from the text box");
    }
    EXPECT_EQ(c.List1.listCount(), 0);
}

// A 10 MB font name names no font: the engine draws it in the application's
// font at once instead of handing Qt's matching 10 MB at every measure.
TEST_F(ClockFaults, AFontNameOfMegabytesResolvesToTheApplicationFont) {
    EXPECT_EQ(resolveFamily(std::string(10'000'000, 'F')),
              QGuiApplication::font().family().toStdString());
    EXPECT_EQ(resolveFamily("DejaVu Sans"), "DejaVu Sans");
}

} // namespace
