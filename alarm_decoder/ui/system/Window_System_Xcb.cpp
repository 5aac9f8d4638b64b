#include "Window_System.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_connection_t* Connection() {
    const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return X11 != nullptr ? X11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
    const auto Cookie = xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> Reply(
        xcb_intern_atom_reply(C, Cookie, nullptr), &std::free);
    return Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

using Reply_Ptr = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

Reply_Ptr Property(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t Name, xcb_atom_t Type,
                   std::uint32_t Longs) {
    const auto Cookie = xcb_get_property(C, 0, Window, Name, Type, 0, Longs);
    return Reply_Ptr(xcb_get_property_reply(C, Cookie, nullptr), &std::free);
}

// Whether the window manager says it answers a request for frame extents.
bool Supported(xcb_connection_t* C, xcb_window_t Root, xcb_atom_t Request) {
    const Reply_Ptr Reply = Property(C, Root, Atom(C, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!Reply || Reply->format != 32)
        return false;
    const auto* Atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(Reply.get()));
    const int Count = xcb_get_property_value_length(Reply.get()) / 4;
    return std::find(Atoms, Atoms + Count, Request) != Atoms + Count;
}

xcb_window_t Handle(const QWidget& Widget) { return static_cast<xcb_window_t>(Widget.winId()); }

// The window's _NET_FRAME_EXTENTS in screen pixels (left, right, top, bottom), where the window
// manager has set them.
std::optional<std::array<std::uint32_t, 4>> Extents_Px(xcb_connection_t* C, xcb_window_t Window,
                                                       xcb_atom_t Extents) {
    const Reply_Ptr Reply = Property(C, Window, Extents, XCB_ATOM_CARDINAL, 4);
    if (!Reply || Reply->format != 32 || xcb_get_property_value_length(Reply.get()) != 16)
        return std::nullopt;
    std::array<std::uint32_t, 4> V{};
    std::memcpy(V.data(), xcb_get_property_value(Reply.get()), sizeof V);
    return V;
}

// Waits for the window manager to frame a window, then gives its client area way so that the
// frame's outer size is the one asked for, and ends. The size alone is asked of the window
// manager: a place sent with it may be read otherwise than Qt means (Window Maker shifts it by
// its border). It lives no longer than its window.
class Frame_Watch : public QObject, public QAbstractNativeEventFilter {
public:
    Frame_Watch(QWidget& Window, xcb_atom_t Extents, QSize Outer_Size, std::function<void()> Fitted)
        : QObject(&Window), Window_(Window), Id_(Handle(Window)), Extents_(Extents),
          Outer_Size_(Outer_Size), Fitted_(std::move(Fitted)) {
        qApp->installNativeEventFilter(this);
    }
    ~Frame_Watch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        if (Done_ || Type != "xcb_generic_event_t")
            return false;
        const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
        if ((Event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* Change = static_cast<const xcb_property_notify_event_t*>(Message);
        if (Change->window != Id_ || Change->atom != Extents_)
            return false;
        xcb_connection_t* C = Connection();
        const auto V = Extents_Px(C, Id_, Extents_);
        if (!V)
            return false;
        const qreal Ratio = Window_.devicePixelRatioF();
        const std::array<std::uint32_t, 2> Client{
            static_cast<std::uint32_t>(std::max(1, qRound(Outer_Size_.width() * Ratio) -
                                                       static_cast<int>((*V)[0] + (*V)[1]))),
            static_cast<std::uint32_t>(std::max(1, qRound(Outer_Size_.height() * Ratio) -
                                                       static_cast<int>((*V)[2] + (*V)[3])))};
        xcb_configure_window(C, Id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             Client.data());
        xcb_flush(C);
        Done_ = true;
        // Not from inside Qt's own event handling.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Fitted_();
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& Window_;
    xcb_window_t Id_;
    xcb_atom_t Extents_;
    QSize Outer_Size_;
    std::function<void()> Fitted_;
    bool Done_ = false;
};

// Motif hint bits, as window managers read them.
constexpr std::uint32_t Hints_Functions = 1U << 0, Hints_Decorations = 1U << 1;
constexpr std::uint32_t Func_Move = 1U << 2, Func_Close = 1U << 5;
constexpr std::uint32_t Decor_Border = 1U << 1, Decor_Title = 1U << 3, Decor_Menu = 1U << 4;

} // namespace

void Set_Owner(QWidget& Window, const QWidget& Owner) {
    xcb_connection_t* C = Connection();
    if (C == nullptr)
        return;
    const xcb_window_t Owner_Id = Handle(Owner);
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, Handle(Window), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &Owner_Id);
    xcb_flush(C);
}

void Allow_Only_Move_And_Close(QWidget& Window) {
    xcb_connection_t* C = Connection();
    if (C == nullptr)
        return;
    // Qt always offers resizing in these hints, so they are written anew after it.
    const std::array<std::uint32_t, 5> Hints{Hints_Functions | Hints_Decorations,
                                             Func_Move | Func_Close,
                                             Decor_Border | Decor_Title | Decor_Menu, 0, 0};
    const xcb_atom_t Motif = Atom(C, "_MOTIF_WM_HINTS");
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, Handle(Window), Motif, Motif, 32,
                        static_cast<std::uint32_t>(Hints.size()), Hints.data());
    xcb_flush(C);
}

std::optional<QMarginsF> Frame_Extents(QWidget& Window) {
    xcb_connection_t* C = Connection();
    if (C == nullptr)
        return std::nullopt;
    const xcb_window_t Id = Handle(Window);
    xcb_client_message_event_t Request{};
    Request.response_type = XCB_CLIENT_MESSAGE;
    Request.format = 32;
    Request.window = Id;
    Request.type = Atom(C, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    if (!Supported(C, Root, Request.type))
        return std::nullopt;
    xcb_send_event(C, 0, Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&Request));
    xcb_flush(C);

    // A window manager answers within a few milliseconds; without one nobody answers.
    QElapsedTimer Waited;
    Waited.start();
    const xcb_atom_t Extents = Atom(C, "_NET_FRAME_EXTENTS");
    do {
        if (const auto V = Extents_Px(C, Id, Extents)) {
            const qreal Ratio = Window.devicePixelRatioF();
            return QMarginsF((*V)[0] / Ratio, (*V)[2] / Ratio, (*V)[1] / Ratio, (*V)[3] / Ratio);
        }
        QThread::msleep(2);
    } while (Waited.elapsed() < 200);
    return std::nullopt;
}

void Fit_When_Framed(QWidget& Window, QSize Outer_Size, std::function<void()> Fitted) {
    xcb_connection_t* C = Connection();
    if (C != nullptr)
        new Frame_Watch(Window, Atom(C, "_NET_FRAME_EXTENTS"), Outer_Size, std::move(Fitted));
}

void Place_Frame(QWidget& Window, QPoint Outer_Place, const QMarginsF& Frame) {
    xcb_connection_t* C = Connection();
    if (C == nullptr)
        return;
    // Qt places the client area in layout pixels, which at a fractional scale can miss the
    // screen pixel the frame needs; the window manager moves it here, in screen pixels.
    const qreal Ratio = Window.devicePixelRatioF();
    const std::array<std::int32_t, 2> Client{
        static_cast<std::int32_t>(qRound(Outer_Place.x() * Ratio) + qRound(Frame.left() * Ratio)),
        static_cast<std::int32_t>(qRound(Outer_Place.y() * Ratio) + qRound(Frame.top() * Ratio))};
    xcb_configure_window(C, Handle(Window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         Client.data());
    xcb_flush(C);
}
