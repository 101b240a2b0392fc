// Waits for a window with a given title to be shown and for its first screen
// to be drawn in colour, as a user sees it: from its own start (run it right
// after the request, e.g. the second start that hands a file over) it looks
// every 10 ms for a shown top-level window whose title is TEXT (--title) or
// begins with TEXT (--prefix); once there, it reads the window's picture from
// the X server every 25 ms (the middle half of its height, where the text
// is) and counts the coloured pixels (those whose red, green and blue differ
// by more than 48: text in colour, not black, grey or white). When that count
// has stayed the same for --settle ms (default 1000), the screen is taken as
// finished; the first picture that already held that many coloured pixels
// (at least 98 % of them: a status field may change) is the time the first
// screen was shown coloured. Prints one line:
//   shown_ms=<start to the window shown> coloured_ms=<start to the coloured first screen> coloured_px=<count>
// with -1 for what did not come within --timeout ms (default 30000).
//
//   window_colour_probe (--title TEXT | --prefix TEXT) [--settle MS] [--timeout MS]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "XcbProperties.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return v;
}

// The coloured pixels in the middle half of the window's height; -1 when the
// picture cannot be read (the window went, or is not shown).
long ColouredPixels(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return -1;
    const uint16_t width = g->width, height = g->height;
    const uint8_t depth = g->depth;
    free(g);
    if (depth < 24 || width == 0 || height < 4) return -1;
    const int16_t top = static_cast<int16_t>(height / 4);
    const uint16_t rows = static_cast<uint16_t>(height / 2);
    xcb_get_image_reply_t* img =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, top, width, rows, ~0u), nullptr);
    if (!img) return -1;
    const auto* p = xcb_get_image_data(img);
    const int length = xcb_get_image_data_length(img);
    long coloured = 0;
    // 32 bits a pixel, blue, green, red, unused (the X server's own order on this machine).
    for (int i = 0; i + 3 < length; i += 4) {
        const int b = p[i], gr = p[i + 1], r = p[i + 2];
        const int hi = std::max(r, std::max(gr, b)), lo = std::min(r, std::min(gr, b));
        coloured += hi - lo > 48;
    }
    free(img);
    return coloured;
}

}   // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    std::string title;
    bool prefix = false;
    int settleMs = 1000, timeoutMs = 30000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--title" || a == "--prefix") {
            title = argv[i + 1];
            prefix = a == "--prefix";
        } else if (a == "--settle") {
            settleMs = std::atoi(argv[i + 1]);
        } else if (a == "--timeout") {
            timeoutMs = std::atoi(argv[i + 1]);
        }
    }
    if (title.empty()) {
        fprintf(stderr, "usage: %s (--title TEXT | --prefix TEXT) [--settle MS] [--timeout MS]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "window_colour_probe: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = Atom(c, "_NET_CLIENT_LIST"), netName = Atom(c, "_NET_WM_NAME"),
                     utf8 = Atom(c, "UTF8_STRING");
    const auto elapsed = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    const auto matches = [&](xcb_window_t w) {
        std::string name = Property(c, w, netName, utf8);
        if (name.empty()) name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return prefix ? name.rfind(title, 0) == 0 : name == title;
    };

    xcb_window_t window = 0;
    double shown = -1;
    while (!window && elapsed() < timeoutMs) {
        const std::string list = Property(c, root, clientList, XCB_ATOM_WINDOW);
        for (size_t i = 0; i + sizeof(xcb_window_t) <= list.size() && !window; i += sizeof(xcb_window_t)) {
            xcb_window_t w;
            memcpy(&w, list.data() + i, sizeof w);
            if (matches(w) && Viewable(c, w)) window = w;
        }
        if (window) shown = elapsed();
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The pictures' times and coloured counts, until the count stays.
    std::vector<std::pair<double, long>> seen;
    double changed = shown;
    while (window && elapsed() < timeoutMs) {
        const double t = elapsed();
        const long n = ColouredPixels(c, window);
        if (n >= 0) {
            if (seen.empty() || seen.back().second != n) changed = t;
            seen.emplace_back(t, n);
        }
        if (!seen.empty() && t - changed >= settleMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    double coloured = -1;
    long finalCount = -1;
    if (!seen.empty() && elapsed() < timeoutMs) {
        finalCount = seen.back().second;
        for (const auto& [t, n] : seen)
            if (n * 100 >= finalCount * 98) {
                coloured = t;
                break;
            }
    }
    printf("shown_ms=%.1f coloured_ms=%.1f coloured_px=%ld\n", shown, coloured, finalCount);
    xcb_disconnect(c);
    return window ? 0 : 1;
}
