/*
 * Flattens a pixmap into an opaque icon, and finds a top-level window of a process by its id. On
 * the xcb platform the search opens its own X connection, takes candidate windows from each
 * screen's client list or, failing that, the root's children, and compares their _NET_WM_PID with
 * the id. On other platforms Qt's own window list is used, so just the calling process can be
 * found. The result is 0 when nothing matches, otherwise the last match.
 */
#include "compat/ui/WindowHelpers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

QIcon BitmapToIcon(const QPixmap& bitmap)
{
    if (bitmap.isNull())
        return {};
    // RGB32 carries no alpha, so transparent pixels show the black fill and half-transparent ones
    // blend with it.
    QImage opaque(bitmap.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&opaque);
        painter.drawPixmap(0, 0, bitmap);
    }
    return QIcon(QPixmap::fromImage(opaque));
}

namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The 1 means only-if-exists: a name nobody has interned yields XCB_ATOM_NONE instead of a new
    // atom.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    return reply->atom;
}

// The windows a window property lists (as the window manager's client list).
std::vector<xcb_window_t> WindowList(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property)
{
    std::vector<xcb_window_t> windows;
    if (property == XCB_ATOM_NONE)
        return windows;
    // The length counts 32-bit units, so at most 65536 ids are read.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr));
    // A missing property still gets a reply, with format 0.
    if (!reply || reply->format != 32)
        return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 ids.
    int count = xcb_get_property_value_length(reply.get()) / 4;
    windows.assign(ids, ids + count);
    return windows;
}

std::uintptr_t FromX11(std::uint32_t processId)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return 0;
    // xcb_connect returns a non-null object even on failure, hence the separate error check.
    std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    xcb_atom_t pidAtom = Atom(connection.get(), "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE)
        return 0;
    std::uintptr_t last = 0;
    for (; screens.rem; xcb_screen_next(&screens)) {
        xcb_window_t root = screens.data->root;
        std::vector<xcb_window_t> windows =
            WindowList(connection.get(), root, Atom(connection.get(), "_NET_CLIENT_LIST"));
        // Without a client list, only direct children of the root are tried.
        if (windows.empty()) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), root), nullptr));
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
            }
        }
        for (xcb_window_t window : windows) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                connection.get(),
                xcb_get_property(connection.get(), 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            // Format and length are checked before the value is read.
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == processId)
                last = window;
        }
    }
    return last;
}

} // namespace

std::uintptr_t GetProcessWinHanle(std::uint32_t processId)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return FromX11(processId);
    if (processId != static_cast<std::uint32_t>(::getpid()) || !qGuiApp)
        return 0;
    std::uintptr_t last = 0;
    // winId() would create a native window where none exists, so windows without a handle are
    // skipped.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle())
            last = static_cast<std::uintptr_t>(window->winId());
    return last;
}
