// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one of the program's SVG icons to a square PNG at build time:
//
//     render_icon SIZE INPUT.svg OUTPUT.png
//
// The theme's larger sizes are drawn from the vector picture, so they stay
// sharp where scaling the 32-pixel window icon would show its pixels.
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: render_icon SIZE INPUT.svg OUTPUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "render_icon: size %s is not 1 to 4096\n", argv[1]);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: %s is no SVG picture\n", argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    // Whole or not at all, so that an interrupted build leaves no half icon.
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "render_icon: cannot write %s: %s\n", argv[3],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
