// SPDX-License-Identifier: GPL-3.0-or-later
// Typed handles on the controls of a window. State lives in the Qt widgets; a
// handle converts twips and colours at the border and raises the control's
// events through the engine, one at a time. Window modules see no Qt type.
#pragma once

#include "platform/forms/layout.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QAction;
class QWidget;
class QPixmap;
class QTimer;

namespace forms {

class Form;
namespace detail {
struct Access;
class Ticker;
} // namespace detail

// Mouse buttons and shift states as event handlers receive them.
enum { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };
// Drag actions.
enum { DragCancel = 0, DragBegin = 1, DragEnd = 2 };
// Key codes as KeyDown handlers receive them; a letter key's code is its
// capital ('C'), a digit key's its digit.
enum KeyCode : int {
    KeyReturn = 13, // Enter, the keypad's too
    KeyEscape = 27,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeySeparator = 108, // the keypad's decimal key where the keyboard layout types ","
    KeyDecimal = 110,   // the keypad's decimal key where it types "."
};

// A picture: an icon, bitmap or drag pointer. Copies share the pixels.
class Picture {
  public:
    Picture() = default;
    // ":/icons/<name>.xpm", decoded when first drawn or asked for (copies share
    // it): most pictures of a layout, drag icons and hidden picture boxes, are
    // never drawn.
    static Picture fromResource(const std::string& name);
    bool empty() const { return !pixmap(); }
    const QPixmap* pixmap() const;
    int hotX() const { return hotX_; }
    int hotY() const { return hotY_; }

  private:
    struct Source;
    std::shared_ptr<Source> source_;
    int hotX_ = 0, hotY_ = 0;
};

class Control {
  public:
    Control(Form& form, const ControlSpec& row, QWidget* widget);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& name() const { return name_; }
    int index() const { return index_; }
    Kind kind() const { return kind_; }
    Form& form() const { return form_; }

    // Position and size in twips, relative to the window's client area or frame.
    double left() const;
    double top() const;
    virtual double width() const;
    virtual double height() const;
    void setLeft(double v) { move(v, top()); }
    void setTop(double v) { move(left(), v); }
    void setWidth(double v) { move(left(), top(), v); }
    void setHeight(double v) { move(left(), top(), width(), v); }
    virtual void move(double left, double top, std::optional<double> width = {},
                      std::optional<double> height = {});

    bool visible() const { return visible_; }
    void setVisible(bool v);
    virtual bool enabled() const;
    virtual void setEnabled(bool v);
    int tabIndex() const { return tabIndex_; }

    // A colour the layout or a handler gives is kept; one left open comes from
    // the desktop's palette, chosen to read against its fixed partner.
    Colour backColor() const { return back_; }
    Colour foreColor() const;
    void setBackColor(Colour c);
    void setForeColor(Colour c);
    std::string fontName() const { return font_.name; }
    double fontSize() const { return font_.size; }
    void setFontName(const std::string& name);
    void setFontSize(double points);

    // The default text property: caption of a label, text of a text box or list.
    virtual std::string text() const { return {}; }
    virtual void setText(const std::string&) {}

    void setFocus();

    // Drag-and-drop of the control: DragBegin (1, the default), DragEnd (2) drops
    // it where the pointer is, DragCancel (0) stops it.
    void drag(int action = DragBegin);
    const Picture& dragIcon() const { return dragIcon_; }
    void setDragIcon(const Picture& p) { dragIcon_ = p; }

    // Event wiring.
    using MouseHandler = std::function<void(int Button, int Shift, float X, float Y)>;
    using KeyHandler = std::function<void(int& KeyCode, int Shift)>;
    using DropHandler = std::function<void(Control& Source, float X, float Y)>;
    void onClick(std::function<void()> h) { click_ = std::move(h); }
    void onDblClick(std::function<void()> h) { dblClick_ = std::move(h); }
    void onChange(std::function<void()> h) { change_ = std::move(h); }
    void onTimer(std::function<void()> h) { click_ = std::move(h); } // a timer's tick
    void onMouseDown(MouseHandler h) { mouseDown_ = std::move(h); }
    void onMouseMove(MouseHandler h) { mouseMove_ = std::move(h); }
    void onMouseUp(MouseHandler h) { mouseUp_ = std::move(h); }
    void onKeyDown(KeyHandler h) { keyDown_ = std::move(h); }
    void onDragDrop(DropHandler h) { dragDrop_ = std::move(h); }

    template <class F> void onClick(void (F::*h)()) { onClick(bind(h)); }
    template <class F> void onDblClick(void (F::*h)()) { onDblClick(bind(h)); }
    template <class F> void onChange(void (F::*h)()) { onChange(bind(h)); }
    template <class F> void onTimer(void (F::*h)()) { onTimer(bind(h)); }
    template <class F> void onMouseDown(void (F::*h)(int, int, float, float)) {
        onMouseDown(bind(h));
    }
    template <class F> void onMouseMove(void (F::*h)(int, int, float, float)) {
        onMouseMove(bind(h));
    }
    template <class F> void onMouseUp(void (F::*h)(int, int, float, float)) { onMouseUp(bind(h)); }
    template <class F> void onKeyDown(void (F::*h)(int&, int)) { onKeyDown(bind(h)); }
    template <class F> void onDragDrop(void (F::*h)(Control&, float, float)) {
        onDragDrop(bind(h));
    }

    // What assistive technology reads. A control's accessible name is the one
    // set here, else its caption or text where it shows one, else its layout
    // name; the description says more (a day cell: its full date).
    void setAccessibleName(const std::string& text);
    void setAccessibleDescription(const std::string& text);
    std::string accessibleDescription() const;
    // A choice among its like (a day of a month): selected or not. The one
    // selected is where assistive technology's focus is, and it is announced
    // again at every call, once the current event is over, however often the
    // event moved it.
    void setAccessibleSelected(bool selected);
    std::optional<bool> accessibleSelected() const { return selected_; }

    // Parts of a painted control that act as buttons (twips, relative to the
    // control). Assistive technology sees each as a push button; pressing one
    // raises what a left click at the part's centre raises: MouseDown, MouseUp,
    // Click.
    struct AccessiblePart {
        std::string name;
        double left, top, width, height;
    };
    void setAccessibleParts(std::vector<AccessiblePart> parts);
    const std::vector<AccessiblePart>& accessibleParts() const { return parts_; }
    void pressAccessiblePart(std::size_t index);

    bool hasMouseDown() const { return bool(mouseDown_); }
    bool hasDragDrop() const { return bool(dragDrop_); }

    // Raise an event as the engine does (checks that window and control are alive
    // and enabled). Used by the widgets and by window tests.
    void raiseClick();
    void raiseDblClick();
    void raiseChange();
    void raiseMouseDown(int button, int shift, float x, float y);
    void raiseMouseMove(int button, int shift, float x, float y);
    void raiseMouseUp(int button, int shift, float x, float y);
    bool raiseKeyDown(int& keyCode, int shift);
    void raiseDragDrop(Control& source, float x, float y);

  protected:
    template <class F, class... A> std::function<void(A...)> bind(void (F::*h)(A...)) {
        Form* f = &form_;
        return [f, h](A... a) { (static_cast<F*>(f)->*h)(std::forward<A>(a)...); };
    }
    void applyPalette();
    void applyFont();
    virtual void fontChanged() {}
    // What the control's text is drawn on: its back colour, or for a
    // see-through label the window or frame behind it.
    virtual Colour ground() const { return back_; }
    Colour containerBack() const;

    Form& form_;
    QWidget* widget_;
    std::string name_;
    int index_;
    Kind kind_;
    int tabIndex_;
    bool visible_;
    Colour back_ = 0, fore_ = 0;
    bool foreFixed_ = false;
    const Control* frame_ = nullptr; // the frame the control lies in
    FontSpec font_;
    Picture dragIcon_;

  private:
    friend struct detail::Access;
    std::function<void()> click_, dblClick_, change_;
    MouseHandler mouseDown_, mouseMove_, mouseUp_;
    KeyHandler keyDown_;
    DropHandler dragDrop_;
    std::vector<AccessiblePart> parts_;
    std::optional<bool> selected_; // none: not a choice
    bool announcePending_ = false;
};

class Label final : public Control {
  public:
    Label(Form& form, const ControlSpec& row);
    std::string caption() const { return caption_; }
    void setCaption(const std::string& c);
    std::string text() const override { return caption_; }
    void setText(const std::string& t) override { setCaption(t); }
    int alignment() const { return alignment_; }
    void setAlignment(int a);
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle b);
    BackStyle backStyle() const { return backStyle_; }
    void setBackStyle(BackStyle b);
    // What assistive technology calls the label while its caption is empty.
    const std::string& emptyName() const { return emptyName_; }

  protected:
    Colour ground() const override;

  private:
    std::string caption_;
    std::string emptyName_;
    int alignment_;
    BorderStyle borderStyle_;
    BackStyle backStyle_;
};

class TextBox final : public Control {
  public:
    TextBox(Form& form, const ControlSpec& row);
    std::string text() const override;
    void setText(const std::string& t) override;
    std::string selText() const;
    void setSelText(const std::string& t); // replaces the selection or inserts at the caret
    int selStart() const;
    void setSelStart(int pos);
    int selLength() const;
    void setSelLength(int len);
    bool multiLine() const { return multiLine_; }

  private:
    bool multiLine_;
};

class CommandButton final : public Control {
  public:
    CommandButton(Form& form, const ControlSpec& row);
    std::string caption() const;
    void setCaption(const std::string& c);
    std::string text() const override { return caption(); }
    void press(); // as the user pressing it
    // press(), then the button drawn pressed for a moment, as Qt shows the
    // press of an access key; the focus stays where it is.
    void pressShown();

  private:
    QTimer* letUp_ = nullptr; // ends the shown press; owned by the widget
};

class ListBox : public Control {
  public:
    ListBox(Form& form, const ControlSpec& row);
    void addItem(const std::string& item);
    bool removeItem(int index); // false when there is no such item
    void clear();
    int listCount() const;
    int listIndex() const;
    bool setListIndex(int index); // -1 selects nothing; false when out of range
    std::string list(int index) const;
    std::string text() const override; // the selected item, "" with none

  private:
    bool sorted_;
};

class ComboBox final : public Control {
  public:
    ComboBox(Form& form, const ControlSpec& row);
    void addItem(const std::string& item);
    bool removeItem(int index);
    void clear(); // the text of an editable box stays
    int listCount() const;
    int listIndex() const;
    bool setListIndex(int index);
    std::string list(int index) const;
    std::string text() const override;
    void setText(const std::string& t) override;
    ComboStyle style() const { return style_; }

  private:
    ComboStyle style_;
    bool sorted_;
};

class CheckBox final : public Control {
  public:
    CheckBox(Form& form, const ControlSpec& row);
    enum : int { Unchecked = 0, Checked = 1 };
    int value() const;    // Unchecked or Checked
    void setValue(int v); // raises Click when the value changes
    std::string caption() const;
    void setCaption(const std::string& c);
    std::string text() const override { return caption(); }
};

class ScrollBar final : public Control {
  public:
    ScrollBar(Form& form, const ControlSpec& row);
    int min() const;
    int max() const;
    int value() const;
    void setValue(int v); // raises Change, nested, when the value changes
    void setMin(int v);
    void setMax(int v);
    int smallChange() const;
    int largeChange() const;
    void setSmallChange(int v);
    void setLargeChange(int v);
};

class Frame final : public Control {
  public:
    Frame(Form& form, const ControlSpec& row);
    std::string caption() const;
    void setCaption(const std::string& c);
    std::string text() const override { return caption(); }
};

class PictureBox final : public Control {
  public:
    PictureBox(Form& form, const ControlSpec& row);
    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& p);

  private:
    Picture picture_;
};

class Image final : public Control {
  public:
    Image(Form& form, const ControlSpec& row);
    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& p);
    void refresh(); // repaint now

  private:
    Picture picture_;
};

class Line final : public Control {
  public:
    Line(Form& form, const ControlSpec& row);
    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }
    Colour borderColor() const { return fore_; }
    void move(double left, double top, std::optional<double> width = {},
              std::optional<double> height = {}) override;

  private:
    void place();
    double x1_, y1_, x2_, y2_;
};

class Timer final : public Control {
  public:
    Timer(Form& form, const ControlSpec& row);
    ~Timer() override;
    int interval() const { return interval_; }
    void setInterval(int ms);
    bool enabled() const override { return enabled_; }
    void setEnabled(bool on) override;
    void elapse(); // fire now, as a tick would (for tests and soak runs)

  private:
    void update();
    detail::Ticker* timer_;
    int interval_;
    bool enabled_;
};

class Menu {
  public:
    Menu(Form& form, const MenuSpec& row, QAction* action);
    const std::string& name() const { return name_; }
    std::string caption() const;
    void setCaption(const std::string& c);
    bool checked() const;
    void setChecked(bool c);
    bool enabled() const;
    void setEnabled(bool e);
    void onClick(std::function<void()> h) { click_ = std::move(h); }
    template <class F> void onClick(void (F::*h)()) {
        Form* f = &form_;
        onClick([f, h] { (static_cast<F*>(f)->*h)(); });
    }
    void raiseClick();

  private:
    void showChecked();
    Form& form_;
    std::string name_;
    QAction* action_;
    bool checked_; // what the handlers set; the QAction only shows it
    bool checkable_;
    std::function<void()> click_;
};

// What the window keeps of each of its control arrays.
class ControlArrayBase {
  public:
    virtual ~ControlArrayBase() = default;
};

// Controls that share one name; handlers receive the element's Index.
template <class T> class ControlArray final : public ControlArrayBase {
  public:
    explicit ControlArray(Form& form) : form_(&form) {}
    void add(int index, T& c) { elements_[index] = &c; }
    T& operator()(int index) const {
        auto it = elements_.find(index);
        if (it == elements_.end())
            throw std::out_of_range("no control array element " + std::to_string(index));
        return *it->second;
    }
    T& operator[](int index) const { return (*this)(index); }
    bool contains(int index) const { return elements_.count(index) != 0; }
    int lbound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
    int ubound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }
    std::size_t count() const { return elements_.size(); }
    const std::map<int, T*>& elements() const { return elements_; }

    template <class F> void onClick(void (F::*h)(int)) {
        for (auto& [i, c] : elements_)
            c->onClick(bindIndex(h, i));
    }
    template <class F> void onDblClick(void (F::*h)(int)) {
        for (auto& [i, c] : elements_)
            c->onDblClick(bindIndex(h, i));
    }
    template <class F> void onChange(void (F::*h)(int)) {
        for (auto& [i, c] : elements_)
            c->onChange(bindIndex(h, i));
    }
    template <class F> void onMouseDown(void (F::*h)(int, int, int, float, float)) {
        for (auto& [i, c] : elements_)
            c->onMouseDown(bindIndex(h, i));
    }
    template <class F> void onMouseUp(void (F::*h)(int, int, int, float, float)) {
        for (auto& [i, c] : elements_)
            c->onMouseUp(bindIndex(h, i));
    }
    template <class F> void onDragDrop(void (F::*h)(int, Control&, float, float)) {
        for (auto& [i, c] : elements_)
            c->onDragDrop(bindIndex(h, i));
    }

  private:
    template <class F, class... A>
    std::function<void(A...)> bindIndex(void (F::*h)(int, A...), int i) {
        Form* f = form_;
        return [f, h, i](A... a) { (static_cast<F*>(f)->*h)(i, std::forward<A>(a)...); };
    }
    Form* form_;
    std::map<int, T*> elements_;
};

} // namespace forms
