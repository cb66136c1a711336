// SPDX-License-Identifier: GPL-3.0-or-later
// Frame extents and title bar hints over X11 (xcb on Qt's own connection).
#include "platform/forms/window_manager.h"
#include "platform/forms/widgets.h"
#include "platform/forms/x11.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace forms::detail {

namespace {

// The last frame seen round a window with a title bar, for a manager that
// does not answer before mapping.
std::optional<QMargins>& lastTitledFrame() {
    static std::optional<QMargins> m;
    return m;
}

// justMapped: the frame was read as the window was first shown, before anyone
// could move it (Qt's position may still be the manager's passing one then:
// i3 makes its frame at -15,-15 and moves it after reparenting).
void setExtents(FormWindow& w, const QMargins& m, bool guessed, bool justMapped = false) {
    const QMargins old = w.extents.value_or(QMargins());
    const bool wasGuess = w.frameGuessed || !w.extents;
    w.extents = m;
    w.frameGuessed = guessed;
    if (w.titleBar.framed && m != QMargins() && !guessed)
        lastTitledFrame() = m;
    std::function<void()> again = guessed ? nullptr : std::exchange(w.placeAgain, nullptr);
    // A window the engine placed and nobody has moved since keeps its frame
    // where the engine put it: placed again once its frame is known. Still
    // where it was put, or moved by the new frame's width (fluxbox frames a
    // window down from where the client asked to be), nobody else moved it.
    // A frame that was known and changes (a manager leaving, another taking
    // over) leaves the client where it is, as static gravity says.
    if (m == old || !w.placedAt || !wasGuess)
        return;
    const QPoint at = w.geometry().topLeft();
    const QPoint pushed = *w.placedAt + QPoint(m.left() - old.left(), m.top() - old.top());
    // A pixel either way: a frame of odd device pixels at scale 2 pushes by half
    // a logical one.
    auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
    };
    if (!justMapped && at != *w.placedAt && !near(at, pushed))
        return;
    if (again)
        again(); // by the same rule, with the real frame
    else
        placeFrame(w, *w.placedAt - QPoint(old.left(), old.top()));
}

// A manager answers a frame request at once (openbox and IceWM within two
// milliseconds); one that says it supports the request and stays silent costs
// this much once per window, which is then placed as the last frame seen.
constexpr auto FrameRequestLimit = std::chrono::milliseconds(250);

// The native window of w, or 0 while it has none; never creates one.
std::uint32_t nativeId(const QWidget& w) {
    QWindow* win = w.windowHandle();
    if (!win || !w.testAttribute(Qt::WA_WState_Created))
        return 0;
    return static_cast<std::uint32_t>(win->winId());
}

using x11::connection;
using x11::property;

struct Atoms {
    xcb_atom_t supportingCheck, supported, frameExtents, requestFrameExtents, motifHints,
        moveResize;
};

// Whether a manager runs, as last read from the root; forgotten when the
// root's check window changes (a manager starting, ending or replaced).
std::optional<bool>& managerKnown() {
    static std::optional<bool> known;
    return known;
}

const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms a = [c] {
        const auto found =
            x11::atoms(c, {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_FRAME_EXTENTS",
                           "_NET_REQUEST_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_NET_WM_MOVERESIZE"});
        return Atoms{found[0], found[1], found[2], found[3], found[4], found[5]};
    }();
    return a;
}

std::optional<QMargins> readExtents(xcb_connection_t* c, xcb_window_t w) {
    auto v = property(c, w, atoms(c).frameExtents, XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The root of Qt's screen, the one its windows are made on: known from the
// connection's set-up, with no round trip.
xcb_window_t screenRoot(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// An EWMH manager is running when the root names a check window that names itself.
bool managerRunning(xcb_connection_t* c, xcb_window_t root) {
    const Atoms& a = atoms(c);
    auto check = property(c, root, a.supportingCheck, XCB_ATOM_WINDOW, 1);
    if (check.size() != 1)
        return false;
    auto self = property(c, check[0], a.supportingCheck, XCB_ATOM_WINDOW, 1);
    return self.size() == 1 && self[0] == check[0];
}

bool supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
    for (std::uint32_t a : property(c, root, atoms(c).supported, XCB_ATOM_ATOM, 4096))
        if (a == feature)
            return true;
    return false;
}

// Asks the manager how wide the frame of a window not yet mapped will be.
std::optional<QMargins> requestExtents(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atoms(c).requestFrameExtents;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + FrameRequestLimit;
    while (true) {
        if (auto m = readExtents(c, w))
            return m;
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The manager tells frames in device pixels; windows are placed in Qt's
// logical ones (QT_SCALE_FACTOR 1.5 or 2 makes them differ).
QMargins logical(const FormWindow& w, const QMargins& device) {
    const qreal ratio = w.devicePixelRatioF();
    if (ratio == 1.0)
        return device;
    auto px = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    return QMargins(px(device.left()), px(device.top()), px(device.right()), px(device.bottom()));
}

// The frame, and whether it is a guess (the manager did not tell it).
std::pair<QMargins, bool> learnExtents(xcb_connection_t* c, FormWindow& w) {
    // A window with no frame has none, whatever a manager answers for it
    // (xfwm4 and IceWM answer with a titled frame before they see the hints).
    if (!w.titleBar.framed)
        return {QMargins(), false};
    // A manager that takes no client moves tells no frame before the map
    // either. Weston maps a frame where its window was when it read the map
    // request: a window made now and placed after it would race its own move
    // (and lose it to weston's answer, the top-left). Made when it is shown,
    // the window is made where it was placed, and weston puts its frame there.
    if (!nativeId(w) && windowManagerRunning() && !managerTakesMoves())
        return {QMargins(), true};
    const auto id = static_cast<xcb_window_t>(w.winId()); // the manager measures a real window
    describeTitleBar(w); // and the frame it draws follows the hints
    if (auto m = readExtents(c, id))
        return {logical(w, *m), false};
    if (!windowManagerRunning())
        return {QMargins(), false};
    const xcb_window_t root = screenRoot(c);
    if (supports(c, root, atoms(c).requestFrameExtents))
        if (auto m = requestExtents(c, root, id))
            return {logical(w, *m), false};
    // Placed as the last frame seen; corrected when the frame arrives.
    return {lastTitledFrame().value_or(QMargins()), true};
}

// The frame of a mapped window as the tree shows it, for a manager that tells
// no extents (i3): the client inside its ancestor that is a child of the root.
std::optional<QMargins> frameFromTree(xcb_connection_t* c, xcb_window_t w) {
    const xcb_window_t root = screenRoot(c);
    if (!windowManagerRunning() || supports(c, root, atoms(c).frameExtents))
        return std::nullopt;
    xcb_window_t top = w;
    while (true) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    if (top == w)
        return QMargins(); // not reparented: no frame
    auto* frame = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    auto* client = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, top, 0, 0), nullptr);
    std::optional<QMargins> m;
    if (frame && client && at) {
        const int left = at->dst_x, above = at->dst_y;
        m = QMargins(left, above, frame->width + 2 * frame->border_width - left - client->width,
                     frame->height + 2 * frame->border_width - above - client->height);
    }
    std::free(frame);
    std::free(client);
    std::free(at);
    return m;
}

FormWindow* formWindowOf(xcb_window_t id) {
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* t : tops)
        if (auto* w = qobject_cast<FormWindow*>(t); w && nativeId(*w) == id)
            return w;
    return nullptr;
}

// The frames a manager that takes no client moves put round the program's
// windows, each with its client: weston moves a frame and tells the client
// nothing (ICCCM asks for a synthetic ConfigureNotify), so Qt would keep the
// place the window was mapped at.
std::map<xcb_window_t, xcb_window_t>& silentFrames() {
    static std::map<xcb_window_t, xcb_window_t> frames;
    return frames;
}

// Tells the client where its frame's move put it, as the manager should have:
// a synthetic ConfigureNotify in root coordinates, which Qt takes as is.
void tellPlace(xcb_connection_t* c, xcb_window_t client) {
    const xcb_window_t root = screenRoot(c);
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, root, 0, 0),
                                               nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
    if (at && size) {
        xcb_configure_notify_event_t ev = {};
        ev.response_type = XCB_CONFIGURE_NOTIFY;
        ev.event = client;
        ev.window = client;
        ev.above_sibling = XCB_WINDOW_NONE;
        ev.x = at->dst_x;
        ev.y = at->dst_y;
        ev.width = size->width;
        ev.height = size->height;
        xcb_send_event(c, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }
    std::free(at);
    std::free(size);
}

class Watch final : public QAbstractNativeEventFilter {
  public:
    explicit Watch(xcb_connection_t* c) : c_(c) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        xcb_connection_t* c = c_;
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->atom == atoms(c).supportingCheck)
                managerKnown().reset();
            if (p->atom != atoms(c).frameExtents || p->state != XCB_PROPERTY_NEW_VALUE)
                break;
            if (FormWindow* w = formWindowOf(p->window); w && w->titleBar.framed)
                if (auto m = readExtents(c, p->window))
                    setExtents(*w, logical(*w, *m), false);
            break;
        }
        case XCB_MAP_NOTIFY: {
            // Qt makes a new native window when a window's stacking flags
            // changed while it was hidden: it needs the hints again.
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            FormWindow* w = formWindowOf(m->window);
            if (!w)
                break;
            if (w->describedWindow != m->window)
                describeTitleBar(*w);
            if (w->frameGuessed)
                if (auto frame = frameFromTree(c, m->window))
                    setExtents(*w, logical(*w, *frame), false, true);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
            if (r->event != r->window || r->parent == screenRoot(c) || !formWindowOf(r->window) ||
                managerTakesMoves())
                break;
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, r->parent, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
            silentFrames()[r->parent] = r->window;
            tellPlace(c, r->window); // the frame may have moved before it was watched
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            const auto& frames = silentFrames();
            if (auto it = frames.find(n->window); it != frames.end() && n->event == n->window)
                tellPlace(c, it->second);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
            silentFrames().erase(d->window);
            break;
        }
        default:
            break;
        }
        return false;
    }

  private:
    xcb_connection_t* c_;
};

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
enum : std::uint32_t {
    HintFunctions = 1u << 0,
    HintDecorations = 1u << 1,
    FuncResize = 1u << 1,
    FuncMove = 1u << 2,
    FuncMinimize = 1u << 3,
    FuncMaximize = 1u << 4,
    FuncClose = 1u << 5,
    DecorBorder = 1u << 1,
    DecorResizeHandle = 1u << 2,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
    DecorMaximize = 1u << 6,
};

} // namespace

QMargins frameExtents(FormWindow& w) {
    if (w.extents)
        return *w.extents;
    QMargins m;
    bool guessed = false;
    if (xcb_connection_t* c = connection()) {
        std::tie(m, guessed) = learnExtents(c, w);
    } else {
        w.winId();
        m = w.windowHandle()->frameMargins();
    }
    setExtents(w, m, guessed);
    return m;
}

void placeFrame(FormWindow& w, QPoint frameTopLeft) {
    // Asked to move a mapped window, a manager that takes no client moves
    // centres it, unasked, and tells Qt nothing when that changes nothing.
    // Qt would keep the asked place, and the fixed size it clamps the asked
    // geometry to, even where the manager imposed a larger one: the window
    // stays where it is instead.
    ++w.movesAsked;
    if (w.testAttribute(Qt::WA_Mapped) && !managerTakesMoves())
        return;
    const QMargins m = frameExtents(w);
    const QPoint client = frameTopLeft + QPoint(m.left(), m.top());
    // The client's own geometry: Qt then asks for static gravity, which every
    // manager takes as "the client goes exactly here".
    w.setGeometry(QRect(client, w.size()));
    w.placedAt = client;
}

void describeTitleBar(FormWindow& w) {
    xcb_connection_t* c = connection();
    const std::uint32_t id = nativeId(w);
    if (!c || !id || !w.titleBar.framed)
        return; // a window with no frame keeps Qt's "no decorations"
    const FormWindow::TitleBar& t = w.titleBar;
    std::uint32_t functions = FuncMove;
    std::uint32_t decorations = DecorBorder | DecorTitle;
    if (t.sizable) {
        functions |= FuncResize;
        decorations |= DecorResizeHandle;
    }
    if (t.controlBox) {
        functions |= FuncClose;
        decorations |= DecorMenu;
        if (t.minButton) {
            functions |= FuncMinimize;
            decorations |= DecorMinimize;
        }
        if (t.maxButton && t.sizable) {
            functions |= FuncMaximize;
            decorations |= DecorMaximize;
        }
    }
    const std::uint32_t hints[5] = {HintFunctions | HintDecorations, functions, decorations, 0, 0};
    const xcb_atom_t motif = atoms(c).motifHints;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
    xcb_flush(c);
    w.describedWindow = id;
}

void setFlagsInPlace(FormWindow& w, Qt::WindowFlags flags) {
    w.overrideWindowFlags(flags);
    w.windowHandle()->setFlags(flags);
    describeTitleBar(w);
}

void prepareToMap(FormWindow& w) {
    // The first frame learned has just described the title bar: once a show.
    const bool learning = !w.extents && w.titleBar.framed;
    frameExtents(w);
    if (!learning || w.describedWindow != nativeId(w))
        describeTitleBar(w);
}

bool windowManagerRunning() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    if (!managerKnown()) {
        const xcb_window_t root = screenRoot(c);
        managerKnown() = root != XCB_WINDOW_NONE && managerRunning(c, root);
    }
    return *managerKnown();
}

bool managerTakesMoves() {
    xcb_connection_t* c = connection();
    if (!c || !windowManagerRunning())
        return true;
    static const xcb_atom_t moveResizeWindow = x11::atoms(c, {"_NET_MOVERESIZE_WINDOW"})[0];
    return supports(c, screenRoot(c), moveResizeWindow);
}

bool startManagerMove(FormWindow& w, QPoint global) {
    xcb_connection_t* c = connection();
    const std::uint32_t id = nativeId(w);
    if (!c || !id || !windowManagerRunning())
        return false;
    const xcb_window_t root = screenRoot(c);
    if (!supports(c, root, atoms(c).moveResize))
        return false;
    enum : std::uint32_t { MoveResizeMove = 8, ButtonLeft = 1 };
    const qreal ratio = w.devicePixelRatioF();
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = atoms(c).moveResize;
    ev.data.data32[0] = static_cast<std::uint32_t>(std::lround(global.x() * ratio));
    ev.data.data32[1] = static_cast<std::uint32_t>(std::lround(global.y() * ratio));
    ev.data.data32[2] = MoveResizeMove;
    ev.data.data32[3] = ButtonLeft;
    ev.data.data32[4] = 1; // a normal application asks
    // The manager grabs the pointer for the move: ours must go first.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    return true;
}

void watchWindowManager() {
    static bool installed = false;
    xcb_connection_t* c = connection();
    if (installed || !c)
        return;
    installed = true;
    static Watch watch(c);
    qApp->installNativeEventFilter(&watch);
}

} // namespace forms::detail
