// SPDX-License-Identifier: GPL-3.0-or-later
// The look of every window as a picture: the desktop's style and palette are
// followed, the colours the layouts fix stay, and every text reads against
// what it is drawn on, measured on the window's picture: the pixels a text
// changes, compared with the same picture without that text.
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "calendar/calendar.h"
#include "calendar/date_request.h"
#include "calendar/frm_date.h"
#include "clock/frm_opts.h"
#include "platform/forms/engine.h"
#include "runtime/contrast.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>

#include <functional>
#include <map>
#include <optional>
#include <sstream>

using namespace forms;

namespace {

bool darkLook() {
    return qgetenv("MARNE_LOOK") == "dark";
}

Colour colourOf(QRgb p) {
    return rgb(qRed(p), qGreen(p), qBlue(p));
}

// The best contrast among the pixels inside r that differ between the two
// pictures: the core of the glyphs against what lies under them. Empty when
// the text changed nothing there.
std::optional<double> textContrast(const QImage& with, const QImage& without, const QRect& r) {
    std::optional<double> best;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a != b)
                best = std::max(best.value_or(0), contrast::ratio(colourOf(a), colourOf(b)));
        }
    return best;
}

const FormSpec& layoutOf(const Form& f) {
    static const std::map<std::string, const FormSpec& (*)()> layouts = {
        {"marne1", marne1Layout},         {"about", aboutLayout},
        {"Calculator", calculatorLayout}, {"FRM_Opts", FRM_OptsLayout},
        {"Calendar", CalendarLayout},     {"frmDate", frmDateLayout}};
    return layouts.at(f.name())();
}

// The contrast the layout fixes for a control's text, when it fixes both
// colours: its text colour, and its back colour or (see-through labels and
// check boxes) the colour of the frame or window under it.
std::optional<double> fixedPair(const Form& f, const Control& c) {
    const FormSpec& layout = layoutOf(f);
    const ControlSpec* row = nullptr;
    for (const ControlSpec& s : layout.controls)
        if (s.name == c.name() && s.index == c.index())
            row = &s;
    if (!row || !row->foreColor)
        return std::nullopt;
    std::optional<Colour> ground = row->backColor;
    if (row->kind == Kind::Label && row->backStyle == BackStyle::Transparent) {
        ground = layout.backColor;
        for (const ControlSpec& s : layout.controls)
            if (!row->parent.empty() && s.name == row->parent && s.index == row->parentIndex)
                ground = s.backColor;
    }
    if (!ground)
        return std::nullopt;
    return contrast::ratio(*row->foreColor, *ground);
}

// Takes the control's text away (without raising its events) and gives back
// the function that puts it back; nothing when it shows no text.
std::function<void()> blank(Control& c) {
    QWidget* w = forms::qt::widgetOf(c);
    if (auto* l = dynamic_cast<Label*>(&c)) {
        std::string t = l->caption();
        if (QString::fromStdString(t).trimmed().isEmpty())
            return {};
        l->setCaption("");
        return [l, t] { l->setCaption(t); };
    }
    if (auto* b = dynamic_cast<CommandButton*>(&c)) {
        std::string t = b->caption();
        b->setCaption("");
        return [b, t] { b->setCaption(t); };
    }
    if (auto* b = dynamic_cast<CheckBox*>(&c)) {
        std::string t = b->caption();
        b->setCaption("");
        return [b, t] { b->setCaption(t); };
    }
    if (auto* fr = dynamic_cast<Frame*>(&c)) {
        std::string t = fr->caption();
        if (QString::fromStdString(t).trimmed().isEmpty())
            return {};
        fr->setCaption("");
        return [fr, t] { fr->setCaption(t); };
    }
    if (auto* t = dynamic_cast<TextBox*>(&c)) {
        std::string text = t->text();
        if (text.empty())
            return {};
        QSignalBlocker quiet(w);
        t->setText("");
        return [t, w, text] {
            QSignalBlocker quiet(w);
            t->setText(text);
        };
    }
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QString t = box->currentText();
        if (t.isEmpty())
            return {};
        QSignalBlocker quiet(box);
        int i = box->currentIndex();
        if (box->isEditable())
            box->setEditText("");
        else
            box->setItemText(i, "");
        return [box, i, t] {
            QSignalBlocker quiet(box);
            if (box->isEditable())
                box->setEditText(t);
            else
                box->setItemText(i, t);
        };
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (list->count() == 0)
            return {};
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
            list->item(i)->setText("");
        }
        return [list, items] {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setText(items[i]);
        };
    }
    return {};
}

class Look : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        PickedDate = runtime::Value(*builtins::makeDate(1994, 1, 31));
    }

    static QImage picture(Form& f) {
        settle();
        return windowOf(f)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Every text of the window: its contrast as the picture shows it.
    void checkTexts(Form& f) {
        f.show();
        settle();
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QWidget* window = windowOf(f);
        const QImage whole = picture(f);
        int measured = 0;
        for (auto& c : f.controls()) {
            QWidget* w = forms::qt::widgetOf(*c);
            if (!w || !w->isVisibleTo(window))
                continue;
            QRect r = inPicture(whole, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
            auto restore = blank(*c);
            if (r.isEmpty() || !restore)
                continue;
            const QImage without = picture(f);
            restore();
            std::ostringstream what;
            what << f.name() << "." << c->name();
            if (c->index() >= 0)
                what << "(" << c->index() << ")";
            auto seen = textContrast(whole, without, r);
            ASSERT_TRUE(seen) << what.str() << ": its text shows nowhere";
            ++measured;
            if (auto fixed = fixedPair(f, *c); fixed && *fixed < contrast::Readable) {
                // Both colours are the layout's: the picture shows them as they are.
                EXPECT_GE(*seen, 0.9 * *fixed) << what.str();
            } else {
                EXPECT_GE(*seen, contrast::Readable) << what.str();
            }
        }
        // The menu bar's titles, on the desktop's colours.
        for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
            for (QAction* a : bar->actions()) {
                QString t = a->text();
                QRect r =
                    inPicture(whole, QRect(bar->mapTo(window, bar->actionGeometry(a).topLeft()),
                                           bar->actionGeometry(a).size()));
                a->setText("");
                const QImage without = picture(f);
                a->setText(t);
                auto seen = textContrast(whole, without, r);
                ASSERT_TRUE(seen) << f.name() << " menu " << t.toStdString();
                EXPECT_GE(*seen, contrast::Readable) << f.name() << " menu " << t.toStdString();
                ++measured;
            }
        }
        EXPECT_GT(measured, 0) << f.name();
    }

    // A rectangle of the window (logical pixels) in the picture's pixels.
    static QRect inPicture(const QImage& picture, const QRect& r) {
        const qreal k = picture.devicePixelRatio();
        return QRect(QPoint(int(r.left() * k), int(r.top() * k)),
                     QSize(int(r.width() * k), int(r.height() * k))) &
               picture.rect();
    }

    static QRgb pixelAt(Form& f, Control& c, QPoint inside) {
        QWidget* w = forms::qt::widgetOf(c);
        const QImage p = picture(f);
        return p.pixel(inPicture(p, QRect(w->mapTo(windowOf(f), inside), QSize(1, 1))).topLeft());
    }

    // Every button with an access key shows it: the picture with the key's
    // underline differs from the one without, under the caption's foot.
    void checkAccessKeys(Form& f, int expected) {
        f.show();
        settle();
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        int seen = 0;
        for (auto& c : f.controls()) {
            auto* b = dynamic_cast<CommandButton*>(c.get());
            if (!b || !b->visible() || b->caption().find('&') == std::string::npos)
                continue;
            QWidget* w = forms::qt::widgetOf(*b);
            const std::string caption = b->caption();
            const QImage with = picture(f);
            std::string plain = caption;
            plain.erase(plain.find('&'), 1);
            b->setCaption(plain);
            const QImage without = picture(f);
            b->setCaption(caption);
            const QRect r = inPicture(with, QRect(w->mapTo(windowOf(f), QPoint(0, 0)), w->size()));
            // The underline lies in the lower part of the caption.
            QRect foot = r.adjusted(0, r.height() / 2, 0, 0);
            EXPECT_TRUE(textContrast(with, without, foot)) << f.name() << " " << caption;
            ++seen;
        }
        EXPECT_EQ(seen, expected) << f.name();
    }
};

TEST_F(Look, TheDesktopsStyleAndPaletteOrTheWindowsLook) {
    const QPalette p = QApplication::palette();
    const QPalette standard = QApplication::style()->standardPalette();
    if (darkLook()) {
        // qt6ct's own style, over the Fusion style its settings name.
        EXPECT_EQ(QApplication::style()->name(), "qt6ct-style");
        EXPECT_LT(contrast::luminance(colourOf(p.color(QPalette::Window).rgb())), 0.1);
    } else {
        EXPECT_EQ(QApplication::style()->name(), "windows");
        for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                          QPalette::Button, QPalette::ButtonText})
            EXPECT_EQ(p.color(role), standard.color(role)) << role;
    }
}

TEST_F(Look, FixedColoursStayAndOpenOnesFollowTheDesktop) {
    Calculator& c = form<Calculator>();
    c.show();
    c.Command1.press(); // the trace list shows: it has no colours in the layout
    // The display is white and the window light blue whatever the desktop.
    EXPECT_EQ(colourOf(pixelAt(c, c.Readout, {5, 5})), rgb(255, 255, 255));
    EXPECT_EQ(colourOf(picture(c).pixel(2, picture(c).height() - 2)), rgb(192, 192, 255));
    EXPECT_EQ(colourOf(pixelAt(c, c.List1, {20, 20})), rgb(224, 224, 224));
    // The trace list takes the desktop's colours.
    const QColor base = QApplication::palette().color(QPalette::Base);
    EXPECT_EQ(QColor(pixelAt(c, c.List2, {20, 20})), base);
    EXPECT_EQ(c.List2.backColor(), rgb(base.red(), base.green(), base.blue()));
}

TEST_F(Look, EveryTextReadsInTheStartWindow) {
    marne1& m = form<marne1>();
    if (isLoaded<about>())
        form<about>().unload();
    m.Command5.setVisible(true); // Options, shown once the clock has opened
    checkTexts(m);
}

TEST_F(Look, EveryTextReadsInTheAboutWindow) {
    about& a = form<about>();
    a.Label1.setCaption("Marne"); // empty in the layout
    checkTexts(a);
}

TEST_F(Look, EveryTextReadsInTheCalculator) {
    Calculator& c = form<Calculator>();
    c.List1.addItem("12.");
    c.Command1.press(); // the trace on: its list and the Note button show
    pressKeys(c, "1 + 2 =");
    checkTexts(c);
}

TEST_F(Look, AccessKeysShowOnEveryButton) {
    if (QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut) == 0)
        GTEST_SKIP() << "this style underlines access keys only while Alt is held";
    Calculator& c = form<Calculator>();
    c.Command1.press();                   // the trace on: "&Note" shows
    checkAccessKeys(c, 6);                // Note, Trace, Delete, Paste, Copy, Exit
    checkAccessKeys(form<FRM_Opts>(), 1); // Hide
}

TEST_F(Look, EveryTextReadsInTheClockSetup) {
    checkTexts(form<FRM_Opts>());
}

TEST_F(Look, EveryTextReadsInTheMonthCalendar) {
    checkTexts(form<Calendar>());
}

TEST_F(Look, EveryTextReadsInTheDatePicker) {
    checkTexts(form<frmDate>());
}

} // namespace
