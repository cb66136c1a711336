// SPDX-License-Identifier: GPL-3.0-or-later
// Base class of every window. A window module derives from Form, passes its
// layout table to the constructor, binds each control once by its layout name
// as the initialiser of its member:
//
//     forms::CommandButton& Command10 = control<forms::CommandButton>("Command10"); // "sq"
//
// and overrides the Form_ events it handles. One instance per class lives
// while the window is loaded (see engine.h: forms::form<T>()).
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/layout.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

enum ShowMode { Modeless = 0, Modal = 1 };
// Pointer shapes over a window: the default arrow, the four-headed move arrow.
enum { PointerDefault = 0, PointerSizeAll = 15 };

struct WindowHandleTag;
struct DeviceContextTag;
using WindowHandle = WindowHandleTag*;   // hWnd
using DeviceContext = DeviceContextTag*; // hDC

namespace detail {
class Engine;
class FormWindow;
class Surface;
struct Access;
struct ShapedText;
} // namespace detail

class Form {
  public:
    explicit Form(const FormSpec& layout);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    const std::string& name() const { return layout_.name; }

    void show(ShowMode mode = Modeless);
    void hide();
    void unload(); // runs Form_Unload(Cancel); then the window and its state go
    bool visible() const;
    bool loaded() const { return alive_; }

    std::string caption() const;
    void setCaption(const std::string& c);

    // Outer position and size in twips, as the window manager reports them.
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    void setLeft(double v);
    void setTop(double v);
    void setWidth(double v);
    void setHeight(double v);
    void move(double left, double top);
    // Places the window with `place` (which moves it by its outer size): now,
    // and once more when a window manager tells its frame only after the
    // window was placed, so that the rule holds for the real frame. Not
    // again once anything else has moved the window.
    void placeBy(std::function<void()> place);
    // Size of the client area (the surface under the menu bar), twips.
    double scaleWidth() const;
    double scaleHeight() const;

    Colour backColor() const { return back_; }
    void setBackColor(Colour c); // also clears printed text
    Colour foreColor() const { return fore_; }
    void setForeColor(Colour c);
    std::string fontName() const { return font_.name; }
    double fontSize() const { return font_.size; }
    void setFontName(const std::string& name);
    void setFontSize(double points);

    // Printing on the window's surface.
    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    void setCurrentX(double v) { currentX_ = v; }
    void setCurrentY(double v) { currentY_ = v; }
    void print(const std::string& text); // at CurrentX/Y; then the next line
    void cls();
    double textWidth(const std::string& text) const;
    double textHeight(const std::string& text) const;
    void refresh();

    int mousePointer() const { return mousePointer_; }
    void setMousePointer(int shape);

    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    WindowHandle hWnd() const;
    DeviceContext hDC() const;

    // Every control and menu by name (for tests and the engine).
    Control* findControl(std::string_view name, int index = -1) const;
    Menu* findMenu(std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

    // Window-surface events, raised by the engine.
    void raiseClick();
    void raiseDblClick();
    void raiseMouseDown(int button, int shift, float x, float y);
    void raiseMouseMove(int button, int shift, float x, float y);
    void raiseMouseUp(int button, int shift, float x, float y);
    bool raiseKeyDown(int& keyCode, int shift);
    bool raiseKeyPress(int& keyAscii);
    void raiseDragDrop(Control& source, float x, float y);

  protected:
    // The control, control array or menu of that name in the layout; a name
    // the layout lacks throws std::logic_error.
    template <class T> T& control(std::string_view name) {
        auto* c = dynamic_cast<T*>(findControl(name));
        if (!c)
            missing(name);
        return *c;
    }
    template <class T> ControlArray<T>& array(std::string_view name) {
        auto a = std::make_unique<ControlArray<T>>(*this);
        for (auto& c : controls_)
            if (c->name() == name && c->index() >= 0)
                if (auto* t = dynamic_cast<T*>(c.get()))
                    a->add(c->index(), *t);
        if (a->count() == 0)
            missing(name);
        auto& ref = *a;
        arrays_.push_back(std::move(a));
        return ref;
    }
    Menu& menu(std::string_view name);

    virtual void Form_Load() {}
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }
    virtual void Form_Click() {}
    virtual void Form_DblClick() {}
    virtual void Form_MouseDown(int Button, int Shift, float X, float Y);
    virtual void Form_MouseMove(int Button, int Shift, float X, float Y);
    virtual void Form_MouseUp(int Button, int Shift, float X, float Y);
    // With KeyPreview on, every key of the window's controls reaches these first:
    // KeyDown with the key's code (the keypad's digits and operators 96-111) and
    // shift state, then KeyPress with the character the key types (its code
    // point; none for Ctrl and Alt combinations). Setting the value to 0 takes
    // the key: the focused control does not see it, nor KeyPress after KeyDown.
    virtual void Form_KeyDown(int& KeyCode, int Shift);
    virtual void Form_KeyPress(int& KeyAscii);
    virtual void Form_DragDrop(Control& Source, float X, float Y);

  private:
    friend class detail::Engine;
    friend class detail::Surface;
    friend struct detail::Access;
    [[noreturn]] void missing(std::string_view name) const;
    void build();
    void applyFont();
    void focusFirst();

    FormSpec layout_;
    detail::FormWindow* window_ = nullptr; // owned: deleted in ~Form
    detail::Surface* surface_ = nullptr;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Menu>> menus_;
    std::vector<std::unique_ptr<ControlArrayBase>> arrays_;
    Colour back_ = 0, fore_ = 0;
    FontSpec font_;
    double currentX_ = 0, currentY_ = 0;
    bool keyPreview_ = false;
    int mousePointer_ = PointerDefault;
    bool alive_ = true;
    bool shownOnce_ = false;
    int menuHeight_ = 0;
    // The last font's line height (widths: printed_text.h keeps the shapes).
    mutable std::optional<std::pair<FontSpec, double>> lineHeight_;

  public:
    // Printed text, kept so that repaints show it again.
    struct Printed {
        double x, y;
        std::string text;
        Colour colour;
        FontSpec font;
        std::shared_ptr<const detail::ShapedText> shape; // what the surface paints
    };
    const std::vector<Printed>& printed() const { return printed_; }

  private:
    std::vector<Printed> printed_;
};

} // namespace forms
