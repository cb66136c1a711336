// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/screenshot.h"
#include "platform/forms/widgets.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace forms {

namespace {

// A plain title bar above the client area, so that a picture shows the
// caption; drawn in logical pixels at the picture's device pixel ratio, so that
// a scaled screen gives the whole window at its scale.
QImage withFrame(Form& f, const QImage& client) {
    QWidget* w = detail::windowOf(f);
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return client;
    const qreal ratio = client.devicePixelRatio();
    const QSizeF size = client.deviceIndependentSize();
    const int border = 3, title = 20;
    const QSizeF outer(size.width() + 2 * border, size.height() + title + 2 * border);
    QImage out(int(std::ceil(outer.width() * ratio)), int(std::ceil(outer.height() * ratio)),
               QImage::Format_RGB32);
    out.setDevicePixelRatio(ratio);
    // A one-pixel black outline around grey, at any scale.
    out.fill(Qt::black);
    QPainter p(&out);
    p.fillRect(QRectF(QPointF(0, 0), outer).adjusted(1, 1, -1, -1), detail::qtColour(LightGrey));
    QRectF bar(border, border, size.width(), title - 1);
    p.fillRect(bar, QColor(0, 0, 128));
    QFont font = detail::qtFont(
        {std::string(appearance::DefaultFontName), appearance::DefaultFontSize, true});
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, QString::fromStdString(f.caption()));
    p.drawImage(QPointF(border, border + title), client);
    return out;
}

// Written whole or not at all: a temporary file beside it, flushed to disk and
// renamed over it. QSaveFile's commit misses a failure of its last buffered
// write and of fsync, so both are checked here first.
bool savePicture(const QImage& picture, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool ok = picture.save(&file, "PNG") && file.flush();
    if (ok && ::fsync(file.handle()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    } else if (!ok) {
        error = file.error() != QFileDevice::NoError
                    ? file.errorString()
                    : QStringLiteral("the picture cannot be encoded");
    }
    if (!ok) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> screenshot(Form& f, const std::string& path) {
    f.show();
    QApplication::processEvents();
    QImage client = detail::windowOf(f)->grab().toImage();
    QString error;
    if (!savePicture(withFrame(f, client), QFile::decodeName(path.c_str()), error))
        return error.toLocal8Bit().toStdString();
    return std::nullopt;
}

} // namespace forms
