// Starts one program on the X display and measures what a user waits for:
// the time from exec to its main window being mapped (viewable on the
// screen), and its resident memory once that window is up and the program
// is idle. Then it ends the program.
//
//   startup_probe [--title TEXT] [--idle MS] [--timeout MS] [--handover]
//                 [--ping MS [--step LABEL=COMMAND]... [--close]] -- PROGRAM [ARGS...]
//   startup_probe --attach --title TEXT --ping MS -- ACT [ARGS...]
//
// The main window is the first top-level window of the program whose title
// is TEXT or ends with " - TEXT"; --title may be given more than once, and
// the first window with any of the titles counts (window managers reparent
// top-level windows into frames, so new clients are found through the
// manager's client list as well as through map events on the root). Prints
// one line:
//   map_ms=<milliseconds> rss_kib=<KiB>
// Exit code 1 when the window does not appear within the timeout.
//
// With --ping MS it instead asks the main window whether its program answers
// (_NET_WM_PING, which a program answers from its event loop), one ping at a
// time, until the first answer. Then, for each --step in turn, it runs
// COMMAND with /bin/sh (xdotool keys, or a second start that hands a file
// over) and goes on asking while the command runs, for at least MS
// milliseconds, and until the program answered again. Last it ends the program: with --close as a user closes
// it (WM_DELETE_WINDOW to the main window), else with SIGTERM. Prints:
//   map_ms=.. answer_ms=<exec to the first answer>
//   <LABEL>_ms=<longest wait for an answer from the step's command on>
//   <LABEL>_wait_ms=<how long the command ran (-1: it did not end)>...
//   hold_ms=<longest wait after the first answer> close_ms=<end asked to program gone>
// A program that does not answer shows the time it was waited for; one that
// does not end within the timeout after --close shows close_ms=-1 (and is
// killed). Every wait longer than 100 ms is also told on standard error.
// Without --step it goes on asking for MS milliseconds after the first
// answer.
//
// With --handover PROGRAM is a second start that hands a file over to a copy
// already running and ends: the window looked for belongs to that copy (a
// window of its own, or its main window whose title changes to the file's),
// so windows already on the screen count too, a title may also begin with
// "TEXT - ", the end of PROGRAM does not end the wait, and the running copy
// is left running at the end; hold_ms counts the waits
// for the first answer too (the running copy busy with the file).
//
// With --attach (and --ping) no program is started for its window: the window
// with the title is one on the screen already, of a program left running.
// Once it answers, PROGRAM is run as the act to watch (e.g. an xdotool click)
// while the pings go on. Adds the window's id before and after the act
// (window=<id at the first answer> window_after=<id of the window with the
// title at the end>): a program that destroys its window and makes it anew
// shows two ids.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "XcbProperties.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, netName = 0, utf8 = 0;
    std::vector<std::string> titles;
    bool prefixes = false;   // a title may also begin with "TEXT - "
    std::set<xcb_window_t> watched;
    xcb_window_t main = 0;

    bool Matches(xcb_window_t w) {
        std::string name = Property(c, w, netName, utf8);
        if (name.empty()) name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        for (const std::string& title : titles) {
            const std::string suffix = " - " + title;
            if (name == title ||
                (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0))
                return true;
            if (prefixes && name.rfind(title + " - ", 0) == 0) return true;
        }
        return false;
    }
    bool Viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return v;
    }
    // Follows a candidate window's map state and title from now on, and
    // tells whether it is the main window, shown, already.
    bool Watch(xcb_window_t w) {
        if (watched.insert(w).second) {
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        }
        if (!Viewable(w) || !Matches(w)) return false;
        main = w;
        return true;
    }
    // Another shown window with a title asked for, in place of the main one.
    bool Replace() {
        const xcb_window_t old = main;
        for (xcb_window_t w : watched)
            if (w != old && Viewable(w) && Matches(w)) {
                main = w;
                return true;
            }
        return CheckClientList() && main != old;
    }
    bool CheckClientList() {
        const std::string list = Property(c, root, clientList, XCB_ATOM_WINDOW);
        for (size_t i = 0; i + sizeof(xcb_window_t) <= list.size(); i += sizeof(xcb_window_t)) {
            xcb_window_t w;
            memcpy(&w, list.data() + i, sizeof w);
            if (Watch(w)) return true;
        }
        return false;
    }
};

long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Sends the main window a WM_PROTOCOLS message (a ping, or the window
// manager's close) and flushes it.
void SendProtocol(const Probe& p, xcb_atom_t protocols, uint32_t protocol, uint32_t time, uint32_t extra = 0) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = p.main;
    ev.type = protocols;
    ev.data.data32[0] = protocol;
    ev.data.data32[1] = time;
    ev.data.data32[2] = extra;
    xcb_send_event(p.c, 0, p.main, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(p.c);
}

// Pings the window for `ms` milliseconds, one ping at a time (the next once
// the last is answered); types `keys` after the first answer.
struct Pinger {
    Probe& p;
    xcb_atom_t protocols, ping;
    explicit Pinger(Probe& probe)
        : p(probe), protocols(Atom(probe.c, "WM_PROTOCOLS")), ping(Atom(probe.c, "_NET_WM_PING")) {}

    void Send(uint32_t id) {
        // The id stands for the time stamp; it comes back as sent.
        SendProtocol(p, protocols, ping, id, p.main);
    }
    // Whether the answer to ping `id` came within `limitMs`. A window that
    // goes meanwhile (a box the keys closed) can answer no more: the ping
    // goes again to another shown window of the program with a title asked
    // for, and the wait goes on.
    bool Answered(uint32_t id, double limitMs) {
        const Clock::time_point start = Clock::now();
        Clock::time_point checked = start;
        pollfd fd{xcb_get_file_descriptor(p.c), POLLIN, 0};
        while (std::chrono::duration<double, std::milli>(Clock::now() - start).count() < limitMs) {
            poll(&fd, 1, 5);
            if (Clock::now() - checked > std::chrono::milliseconds(100)) {
                checked = Clock::now();
                if (!p.Viewable(p.main) && p.Replace()) Send(id);
            }
            bool got = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(p.c)) {
                const int type = e->response_type & 0x7f;
                if (type == XCB_CLIENT_MESSAGE) {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (m->window == p.root && m->data.data32[0] == ping && m->data.data32[1] == id) got = true;
                } else if (type == XCB_MAP_NOTIFY) {
                    // Known as a window to fall back on (without a window manager).
                    const xcb_window_t keep = p.main;
                    p.Watch(reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
                    p.main = keep;
                }
                free(e);
            }
            if (got) return true;
            if (xcb_connection_has_error(p.c)) return false;
        }
        return false;
    }
};

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Asks the program to close its main window as the window manager's close
// button does, and waits up to `timeoutMs` for it to end; -1 when it did not.
double CloseAndWait(Probe& p, pid_t pid, int timeoutMs) {
    const xcb_atom_t protocols = Atom(p.c, "WM_PROTOCOLS"), del = Atom(p.c, "WM_DELETE_WINDOW");
    SendProtocol(p, protocols, del, XCB_CURRENT_TIME);
    const Clock::time_point start = Clock::now();
    while (std::chrono::duration<double, std::milli>(Clock::now() - start).count() < timeoutMs) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (xcb_generic_event_t* e = xcb_poll_for_event(p.c)) free(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Stop(pid);
    return -1;
}

// Runs a command without waiting for it.
pid_t Spawn(char** command, xcb_connection_t* c) {
    const pid_t pid = fork();
    if (pid == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(command[0], command);
        _exit(127);
    }
    return pid;
}

std::string WindowId(xcb_window_t w) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%x", w);
    return buf;
}

// --attach: pings a window shown already, runs the act once it answers and
// goes on pinging for `pingMs`.
int Attach(Probe& p, int pingMs, int timeoutMs, char** act) {
    if (!p.CheckClientList()) {
        fprintf(stderr, "startup_probe: no window titled \"%s\" is shown\n", p.titles[0].c_str());
        return 1;
    }
    const xcb_window_t first = p.main;
    Pinger pinger(p);
    uint32_t id = 1;
    pinger.Send(++id);
    if (!pinger.Answered(id, timeoutMs)) {
        fprintf(stderr, "startup_probe: the window does not answer\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(act, p.c);
    double holdMs = 0;
    bool answering = true;
    while (answering && std::chrono::duration<double, std::milli>(Clock::now() - start).count() < pingMs) {
        const Clock::time_point sent = Clock::now();
        pinger.Send(++id);
        answering = pinger.Answered(id, timeoutMs);
        holdMs = std::max(holdMs, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The window with the title now: the one pinged last, if it is still shown.
    xcb_window_t after = p.Viewable(p.main) ? p.main : 0;
    if (!after && p.Replace()) after = p.main;
    printf("hold_ms=%.1f window=%s window_after=%s act_status=%d\n", answering ? holdMs : -1.0, WindowId(first).c_str(),
           WindowId(after).c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    fflush(stdout);
    xcb_disconnect(p.c);
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    Probe p;
    int idleMs = 1500, timeoutMs = 30000, pingMs = 0, first = argc;
    std::vector<std::pair<std::string, std::string>> steps;
    bool closeWindow = false, handover = false, attach = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            first = i + 1;
            break;
        }
        if (a == "--close") {
            closeWindow = true;
            continue;
        }
        if (a == "--handover") {
            handover = p.prefixes = true;
            continue;
        }
        if (a == "--attach") {
            attach = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (a == "--title") p.titles.push_back(argv[++i]);
        else if (a == "--idle") idleMs = std::atoi(argv[++i]);
        else if (a == "--timeout") timeoutMs = std::atoi(argv[++i]);
        else if (a == "--ping") pingMs = std::atoi(argv[++i]);
        else if (a == "--step") {
            const std::string step = argv[++i];
            const size_t eq = step.find('=');
            if (eq == std::string::npos) {
                fprintf(stderr, "startup_probe: --step LABEL=COMMAND\n");
                return 2;
            }
            steps.emplace_back(step.substr(0, eq), step.substr(eq + 1));
        }
    }
    if (p.titles.empty()) p.titles.push_back("Vostrane");
    if (first >= argc) {
        fprintf(stderr,
                "usage: %s [--title TEXT] [--idle MS] [--timeout MS] [--handover] [--attach] [--ping MS [--step "
                "LABEL=COMMAND]... [--close]] -- PROGRAM [ARGS...]\n",
                argv[0]);
        return 2;
    }
    p.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(p.c)) {
        fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    p.root = xcb_setup_roots_iterator(xcb_get_setup(p.c)).data->root;
    p.clientList = Atom(p.c, "_NET_CLIENT_LIST");
    p.netName = Atom(p.c, "_NET_WM_NAME");
    p.utf8 = Atom(p.c, "UTF8_STRING");
    // Structure notify too: toolkits answer a ping on the root with one mask
    // or the other (Qt with structure, GTK with substructure notify).
    const uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(p.c, p.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(p.c);
    // The running copy's windows, followed from now on; none of them has the
    // title yet (a window that has it already is no answer to this start).
    std::set<xcb_window_t> before;
    if (handover) {
        const std::string list = Property(p.c, p.root, p.clientList, XCB_ATOM_WINDOW);
        for (size_t i = 0; i + sizeof(xcb_window_t) <= list.size(); i += sizeof(xcb_window_t)) {
            xcb_window_t w;
            memcpy(&w, list.data() + i, sizeof w);
            if (p.Watch(w)) before.insert(w);
        }
        p.main = 0;
        if (!before.empty()) {
            fprintf(stderr, "startup_probe: a window titled \"%s\" is shown already\n", p.titles[0].c_str());
            return 2;
        }
    }

    const Clock::time_point start = Clock::now();
    if (attach) return Attach(p, pingMs, timeoutMs, argv + first);
    const pid_t pid = fork();
    if (pid == 0) {
        close(xcb_get_file_descriptor(p.c));
        execvp(argv[first], argv + first);
        _exit(127);
    }

    bool found = false;
    pollfd fd{xcb_get_file_descriptor(p.c), POLLIN, 0};
    while (!found) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waited > timeoutMs) break;
        if (!handover && waitpid(pid, nullptr, WNOHANG) == pid) break;
        poll(&fd, 1, 5);
        while (xcb_generic_event_t* e = xcb_poll_for_event(p.c)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                auto* ev = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (ev->window == p.root && ev->atom == p.clientList) found = found || p.CheckClientList();
                else if (ev->window != p.root && p.watched.count(ev->window)) found = found || p.Watch(ev->window);
            } else if (type == XCB_MAP_NOTIFY) {
                // A top-level window without a window manager, or a watched client.
                found = found || p.Watch(reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
            }
            free(e);
        }
        if (xcb_connection_has_error(p.c)) break;
    }
    const double mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!found) {
        fprintf(stderr, "startup_probe: no window titled \"%s\" appeared\n", p.titles[0].c_str());
        Stop(pid);
        return 1;
    }
    if (pingMs > 0) {
        Pinger pinger(p);
        uint32_t id = 1;
        const auto ms = [](Clock::time_point from) {
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        };
        // One ping and its answer; the wait, or the limit when none came.
        const auto ping = [&](const char* when, bool& answered) {
            const Clock::time_point sent = Clock::now();
            pinger.Send(++id);
            answered = pinger.Answered(id, timeoutMs);
            const double waited = ms(sent);
            if (waited > 100)
                fprintf(stderr, "startup_probe: no answer for %.0f ms (%s, at %.0f ms)\n", waited, when, ms(start));
            return waited;
        };
        double answerMs = -1, holdMs = 0;
        bool ok = false;
        // The first answer: the window shown may still be busy starting.
        const Clock::time_point pingStart = Clock::now();
        while (!ok && ms(pingStart) < timeoutMs) {
            const double waited = ping("start", ok);
            if (handover) holdMs = std::max(holdMs, waited);
        }
        std::string fields;
        if (ok && steps.empty()) {
            answerMs = ms(start);
            const Clock::time_point watchStart = Clock::now();
            bool answered = true;
            while (answered && ms(watchStart) < pingMs) {
                holdMs = std::max(holdMs, ping("watch", answered));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else if (ok) {
            answerMs = ms(start);
            for (const auto& [label, command] : steps) {
                const Clock::time_point stepStart = Clock::now();
                double stepHold = 0;
                // The command runs beside the pings (it may wait for a window).
                pid_t cmd = fork();
                if (cmd == 0) {
                    close(xcb_get_file_descriptor(p.c));
                    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                }
                bool answered = true;
                double waitMs = -1;
                while (answered && (cmd > 0 || ms(stepStart) < pingMs)) {
                    stepHold = std::max(stepHold, ping(label.c_str(), answered));
                    int status = 0;
                    if (cmd > 0 && waitpid(cmd, &status, WNOHANG) == cmd) {
                        waitMs = ms(stepStart);
                        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                            fprintf(stderr, "startup_probe: step %s failed\n", label.c_str());
                        cmd = 0;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (cmd > 0) {
                    kill(cmd, SIGKILL);
                    waitpid(cmd, nullptr, 0);
                }
                holdMs = std::max(holdMs, stepHold);
                char buf[160];
                snprintf(buf, sizeof buf, " %s_ms=%.1f %s_wait_ms=%.1f", label.c_str(), answered ? stepHold : -1.0,
                         label.c_str(), waitMs);
                fields += buf;
                if (!answered) break;
            }
        }
        const double closeMs = closeWindow && ok ? CloseAndWait(p, pid, timeoutMs) : -2;
        if (closeMs == -2) Stop(pid);
        printf("map_ms=%.1f answer_ms=%.1f%s hold_ms=%.1f close_ms=%.1f\n", mapMs, answerMs, fields.c_str(), holdMs,
               closeMs == -2 ? 0.0 : closeMs);
        fflush(stdout);
        xcb_disconnect(p.c);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const long rss = ResidentKiB(pid);
    printf("map_ms=%.1f rss_kib=%ld\n", mapMs, rss);
    fflush(stdout);
    Stop(pid);
    xcb_disconnect(p.c);
    return 0;
}
