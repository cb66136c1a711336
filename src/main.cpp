// The command line: start the program, render every window to PNG, or tell
// what it can do.
#include "app/date_request.h"
#include "app/marne1.h"
#include "app/windows.h"
#include "clock/frm_clock.h"
#include "platform/builtins.h"
#include "platform/end_signals.h"
#include "platform/forms/engine.h"
#include "platform/forms/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef MARNE_VERSION
#define MARNE_VERSION "0"
#endif

namespace {

const char* usage = R"(Usage: marne [OPTION]...
Desktop accessories: a drag-and-drop calculator, a desk clock, a month
calendar and a date picker, opened from the start window "Marne Demo".

Options:
  --clock            open the desk clock alone, without the start window
  --screenshot DIR   render every window to DIR/<window name>.png and exit
  --pick-date [DATE] ask for a date with the date picker, starting on DATE
                     (month/day/year, today when omitted); print the accepted
                     date and exit 0, or exit 1 when the picker is cancelled
  --date-format FORMAT
                     how --pick-date prints the date: strftime conversions,
                     %-m/%-d/%Y (m/d/yyyy) unless given
  --help             show this help and exit
  --version          show the version and exit

Qt's own options (-style NAME, -platform NAME, ...) are accepted as well; the
"Windows" style is used unless -style or QT_STYLE_OVERRIDE chooses another.

Settings are kept in $MARNE_CONFIG_DIR, else $XDG_CONFIG_HOME/marne, else
~/.config/marne.

Exit status: 0 on success, 1 when --pick-date is cancelled, 2 for a wrong
command line or a DATE that is no date.
)";

int fail(const std::string& message) {
    std::fprintf(stderr, "marne: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'marne --help' for more information.\n");
    return 2;
}

struct Options {
    bool help = false;
    bool version = false;
    std::string screenshotDir;
    bool screenshot = false;
    bool styleGiven = false;
    bool pickDate = false;
    bool clock = false;
    bool pickDateGiven = false;
    std::string pickDateArg;
    std::string dateFormat = "%-m/%-d/%Y";
    bool dateFormatGiven = false;
};

// Our own options are long ones; single-dash options belong to Qt.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--clock") {
            o.clock = true;
        } else if (a == "--screenshot" || a.rfind("--screenshot=", 0) == 0) {
            if (a == "--screenshot") {
                if (i + 1 >= argc) {
                    error = "option '--screenshot' needs a directory";
                    return false;
                }
                o.screenshotDir = argv[++i];
            } else {
                o.screenshotDir = a.substr(std::strlen("--screenshot="));
            }
            if (o.screenshotDir.empty()) {
                error = "option '--screenshot' needs a directory";
                return false;
            }
            o.screenshot = true;
        } else if (a == "--pick-date" || a.rfind("--pick-date=", 0) == 0) {
            o.pickDate = true;
            if (a != "--pick-date") {
                o.pickDateArg = a.substr(std::strlen("--pick-date="));
                o.pickDateGiven = true;
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                o.pickDateArg = argv[++i];
                o.pickDateGiven = true;
            }
        } else if (a == "--date-format" || a.rfind("--date-format=", 0) == 0) {
            if (a == "--date-format") {
                if (i + 1 >= argc) {
                    error = "option '--date-format' needs a format";
                    return false;
                }
                o.dateFormat = argv[++i];
            } else {
                o.dateFormat = a.substr(std::strlen("--date-format="));
            }
            o.dateFormatGiven = true;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option '" + a + "'";
            return false;
        } else if (a == "-style" || a.rfind("-style=", 0) == 0) {
            o.styleGiven = true;
        }
    }
    if (o.dateFormatGiven && !o.pickDate) {
        error = "option '--date-format' needs '--pick-date'";
        return false;
    }
    if (o.clock && (o.pickDate || o.screenshot)) {
        error = "option '--clock' goes with no other window option";
        return false;
    }
    if (o.pickDate && o.screenshot) {
        error = "options '--pick-date' and '--screenshot' exclude each other";
        return false;
    }
    return true;
}

// A plain title bar above the client area, so that a picture shows the caption.
QImage withFrame(forms::Form& f, const QImage& client) {
    auto* w = reinterpret_cast<QWidget*>(f.window());
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return client;
    const int border = 3, title = 20;
    QImage out(client.width() + 2 * border, client.height() + title + 2 * border,
               QImage::Format_RGB32);
    out.fill(QColor(192, 192, 192));
    QPainter p(&out);
    p.setPen(Qt::black);
    p.drawRect(out.rect().adjusted(0, 0, -1, -1));
    QRect bar(border, border, client.width(), title - 1);
    p.fillRect(bar, QColor(0, 0, 128));
    QFont font = forms::detail::qtFont({"MS Sans Serif", 8.25, true});
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, QString::fromStdString(f.caption()));
    p.drawImage(border, border + title, client);
    return out;
}

int screenshots(const std::string& dirName) {
    // The offscreen platform says for every window that it cannot raise it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg && !m.contains("does not support raise") &&
            !m.contains("does not support propagateSizeHints"))
            std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    });
    QDir dir(QString::fromStdString(dirName));
    if (!dir.mkpath(".") || !QFileInfo(dir.absolutePath()).isWritable())
        return fail("cannot write screenshots to '" + dirName + "'");
    int rc = 0;
    for (const forms::WindowEntry& e : forms::registeredWindows()) {
        forms::Form& f = e.load();
        f.show();
        QApplication::processEvents();
        auto* w = reinterpret_cast<QWidget*>(f.window());
        QImage client = w->grab().toImage();
        QString path = dir.filePath(QString::fromStdString(e.name) + ".png");
        if (!withFrame(f, client).save(path, "PNG")) {
            std::fprintf(stderr, "marne: cannot write %s\n", path.toLocal8Bit().constData());
            rc = 2;
        }
    }
    // Ends as Done does: no window's unload handler runs, so nothing is saved.
    forms::shutdown();
    return rc;
}

// The date picker as a dialog for scripts: the accepted date on stdout.
int pickDate(const Options& o) {
    platform::Value start =
        o.pickDateGiven
            ? platform::Value(o.pickDateArg)
            : platform::Value(builtins::formatValue(builtins::now(), "m/d/yyyy").value_or(""));
    platform::Value picked;
    try {
        picked = RequestDate(start);
    } catch (const std::invalid_argument&) {
        std::fprintf(stderr, "marne: not a date: %s\n", o.pickDateArg.c_str());
        return 2;
    }
    forms::shutdown();
    if (!picked.isDate())
        return 1;
    std::printf("%s\n", strftimeDate(picked.asNumber(), o.dateFormat).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error))
        return fail(error);
    if (o.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("marne %s\n", MARNE_VERSION);
        return 0;
    }
    // Told before any display is needed.
    if (o.pickDateGiven && !builtins::parseDate(o.pickDateArg)) {
        std::fprintf(stderr, "marne: not a date: %s\n", o.pickDateArg.c_str());
        return 2;
    }

    if (o.screenshot) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") &&
               std::getenv("DISPLAY")) {
        // Wayland lets no program keep itself on top or place its own windows;
        // XWayland does.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // Before the first thread starts: every thread inherits the blocked signals.
    if (!o.screenshot)
        sys::blockEndSignals();
    QApplication app(argc, argv);
    app.setApplicationName("marne");
    app.setApplicationVersion(MARNE_VERSION);
    app.setQuitOnLastWindowClosed(false);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--date-format") {
            ++i; // a format may begin with "-"
            continue;
        }
        if (a.rfind("-", 0) == 0 && a.rfind("--", 0) != 0)
            return fail("unknown option '" + a + "'");
    }
    if (!o.styleGiven && !std::getenv("QT_STYLE_OVERRIDE")) {
        if (QStyle* s = QStyleFactory::create("Windows")) {
            QApplication::setStyle(s);
            QApplication::setPalette(s->standardPalette());
        }
    }
    forms::initialise();
    registerWindows();

    if (o.screenshot)
        return screenshots(o.screenshotDir);
    // A logout, kill, Ctrl+C or Ctrl+\ ends the program as closing its windows
    // would: every window unloads through its handlers, the picker cancels.
    sys::EndSignals endSignals(
        {.askToEnd = forms::terminateSoon, .exitStatus = o.pickDate ? 1 : 0});
    if (o.pickDate)
        return pickDate(o);

    if (o.clock)
        forms::form<FRM_Clock>().show();
    else
        forms::form<marne1>().show();
    int rc = forms::run();
    forms::shutdown();
    return rc;
}
