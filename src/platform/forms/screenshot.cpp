// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/screenshot.h"
#include "platform/forms/widgets.h"

#include "runtime/atomic_file.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <string_view>
#include <system_error>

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

// Written whole or not at all: a temporary beside it, created without
// following a link, flushed and renamed over it. Links on the way are
// followed only where the user can trust them (atomic_file.h), so a link
// planted in a shared folder is refused, never written through.
std::optional<std::string> savePicture(const QImage& picture, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return "the picture cannot be encoded";
    atomicfile::Place place;
    std::error_code error = atomicfile::locate(path, place, false);
    if (!error) {
        const atomicfile::Contents old = atomicfile::inspect(place);
        error = old.error
                    ? old.error
                    : atomicfile::replace(place, std::string_view(png.constData(), png.size()), old,
                                          {.newFileMode = 0666, .inPlace = false});
    }
    if (error)
        return error.message();
    return std::nullopt;
}

} // namespace

std::optional<std::string> screenshot(Form& f, const std::string& path) {
    f.show();
    QApplication::processEvents();
    QImage client = detail::windowOf(f)->grab().toImage();
    return savePicture(withFrame(f, client), path);
}

} // namespace forms
