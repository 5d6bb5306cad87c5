// What another program shows on the X display the tests run on (Xvfb):
// its top-level windows, their titles and their pixels.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fardel::test {

// A window found on the display; id 0 means none has been found yet, and width and height come
// from its geometry.
struct XWindow {
    xcb_window_t id = 0;
    std::string title;
    int width = 0, height = 0;
};

class X11Display {
public:
    // A null display name makes xcb use the DISPLAY variable; a failed connection is reported by
    // ok(), not thrown.
    X11Display() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~X11Display() { xcb_disconnect(connection_); }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    // The mapped top-level windows of process `pid` (by their _NET_WM_PID).
    std::vector<XWindow> windowsOf(std::uint32_t pid)
    {
        std::vector<XWindow> found;
        // Only the first screen's root is searched.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID"), nameAtom = atom("_NET_WM_NAME"),
                         utf8 = atom("UTF8_STRING");
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        if (tree == nullptr) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // Only direct children of the root are examined, so a window nested deeper is not found.
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            const std::string pidBytes = property(window, pidAtom, XCB_ATOM_CARDINAL);
            // _NET_WM_PID must be exactly one 32-bit CARDINAL; a window without it, or with
            // another size, is skipped.
            if (pidBytes.size() != 4 || *reinterpret_cast<const std::uint32_t*>(pidBytes.data()) != pid)
                continue;
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr);
            // A missing attributes reply counts as not viewable, and free on null does nothing.
            const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable) continue;
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
            if (geometry == nullptr) continue;
            // The title is _NET_WM_NAME read as UTF8_STRING; it is empty when the window has no
            // such property.
            found.push_back({window, property(window, nameAtom, utf8), geometry->width, geometry->height});
            free(geometry);
        }
        free(tree);
        return found;
    }

    // The window's pixel (x, y) as 0xRRGGBB; nothing when it cannot be read.
    std::optional<std::uint32_t> pixel(xcb_window_t window, int x, int y)
    {
        // Asks for a 1×1 area at (x, y) with every plane included.
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr);
        if (image == nullptr) return std::nullopt;
        std::optional<std::uint32_t> value;
        // Needs at least 4 bytes, i.e. a 32-bit pixel; the mask drops the top byte so that, for
        // example, 0xFF336699 becomes 0x336699.
        if (xcb_get_image_data_length(image) >= 4) {
            value = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image)) & 0xFFFFFFu;
        }
        free(image);
        return value;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return value;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1024), nullptr);
        if (reply == nullptr) return {};
        const std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return value;
    }

    xcb_connection_t* connection_;
};

}  // namespace fardel::test
