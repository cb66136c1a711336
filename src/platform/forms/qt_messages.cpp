// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/qt_messages.h"

#include "runtime/end_signals.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <string_view>

namespace qt_messages {

namespace {

// The first text must open the message, while the other two may stand anywhere in it.
bool quiet(const QString& text) {
    return text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
           text.contains(QLatin1String("does not support raise")) ||
           text.contains(QLatin1String("does not support propagateSizeHints"));
}

const QLatin1String threadRefused("QThread::start: Thread creation error");

// The order of the tests matters: a quiet message is dropped before anything else, and one that
// ends the program is reported in its own words rather than as an ordinary line.
void tell(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (quiet(text))
        return;
    if (endsTheProgram(text)) {
        // "QThread::start: Thread creation error (Resource temporarily unavailable)"
        QString why = text.mid(threadRefused.size()).trimmed();
        // Brackets are removed only as a pair, so the example above leaves "Resource temporarily
        // unavailable"; a reason without them is printed as it stands.
        if (why.startsWith('(') && why.endsWith(')'))
            why = why.mid(1, why.size() - 2);
        const QByteArray utf8 = why.toUtf8();
        const std::string line = "marne: cannot start a thread: " +
                                 messages::printable({utf8.constData(), std::size_t(utf8.size())}) +
                                 "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        sys::endWithLastWords(exit_status::Refused);
    }
    const QByteArray utf8 = text.toUtf8();
    // A category names the part of Qt that speaks, as Qt's own handler says.
    std::string category;
    // Qt's unnamed category is called "default" and adds nothing to the line.
    if (context.category && std::string_view(context.category) != "default")
        category = messages::printable(context.category) + ": ";
    std::string out;
    std::string_view rest(utf8.constData(), std::size_t(utf8.size()));
    // Each line of a message gets its own prefix, and blank ones vanish: "a\n\n  b" becomes
    // "marne: a" and "marne: b".
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty())
            out += "marne: " + category + messages::printable(line) + "\n";
    }
    // One write a message, so that lines of two threads never interleave.
    std::fputs(out.c_str(), stderr);
}

} // namespace

// Matches the beginning only, because the reason that follows varies.
bool endsTheProgram(const QString& text) {
    return text.startsWith(threadRefused);
}

// The handler serves the whole process. The previous one, which Qt returns here, is not kept, so
// it cannot be put back later.
void install() {
    qInstallMessageHandler(tell);
}

} // namespace qt_messages
