// SPDX-License-Identifier: GPL-3.0-or-later
// The look of the windows: the desktop's style and palette when the desktop
// chose them, Qt's "Windows" style with its own palette otherwise; and the
// colours a control takes from that palette where its layout gives none,
// chosen so that text stays readable on its ground.
#include "platform/forms/engine.h"
#include "platform/forms/widgets.h"
#include "runtime/contrast.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace forms {

namespace {

// What a desktop sets for Qt programs: a platform theme (qt6ct, a desktop's
// own) or a style. Environment only: nothing is loaded to find out.
bool desktopChoosesLook() {
    return !qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
}

// The style this program chose itself; null where Qt applies what the
// desktop or the command line chose.
QStyle* ownStyle = nullptr;

} // namespace

void chooseStyle(bool styleOnCommandLine) {
    if (styleOnCommandLine || desktopChoosesLook())
        return;
    ownStyle = QStyleFactory::create("Windows");
    if (ownStyle)
        QApplication::setStyle(ownStyle);
}

void followDesktopLook() {
    if (ownStyle)
        QApplication::setPalette(ownStyle->standardPalette());
}

namespace detail {

Colour desktopColour(QPalette::ColorRole role) {
    const QColor c = QApplication::palette().color(QPalette::Active, role);
    return rgb(c.red(), c.green(), c.blue());
}

Colour readableWith(Colour ground, Colour wanted) {
    return contrast::readableWith(ground, wanted);
}

QPalette ownPalette() {
    // Every role set: nothing comes from the frame a control lies in.
    QPalette p = QApplication::palette();
    p.setResolveMask(~QPalette::ResolveMask(0));
    return p;
}

} // namespace detail

} // namespace forms
