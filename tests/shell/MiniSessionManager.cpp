// A minimal X session manager (XSMP through libSM and libICE), as a desktop
// runs one, for tests of what a program does at a log-out. It listens on a
// local ICE socket and prints "SESSION_MANAGER=<address>"; it prints
// "registered" when a client has registered. Commands on its standard input:
//   logout  asks every client to save itself for a shutdown, letting it talk
//           to the user; prints "interact" when a client asks to talk,
//           "cancelled" when one cancels the shutdown, "saved" when all
//           have saved; then, unless cancelled, tells them to die ("die").
// It ends when its input ends.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One per connection that has set up the session protocol; created in NewClient, deleted in
// CloseConnection, and passed as manager_data to every callback so each callback knows its client.
struct Client {
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    // True from a logout command until that client's SaveYourselfDone; the "saved" step waits
    // until no client has it set.
    bool saving = false;
};

std::vector<Client*> g_clients;
std::vector<IceConn> g_connections;   // accepted; a client's once it has set up the session protocol
// Set when a client cancels the shutdown and cleared by each new logout; while set,
// SaveYourselfDone prints no "saved" and sends no die.
bool g_cancelled = false;

// Flushes after each line because the test reads stdout through a pipe and waits for these lines;
// buffered, they would not reach it in time.
void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Status RegisterClient(SmsConn sms, SmPointer, char*) {
    // If no ID is generated, a fixed one is replied instead, so the registration still completes.
    char* id = SmsGenerateClientID(sms);
    SmsRegisterClientReply(sms, id ? id : const_cast<char*>("vostrane-test-client"));
    Say("registered");
    return 1;
}

void InteractRequest(SmsConn sms, SmPointer, int) {
    Say("interact");
    // Each request is granted at once, without waiting for other clients.
    SmsInteract(sms);
}

void InteractDone(SmsConn sms, SmPointer, Bool cancelShutdown) {
    if (cancelShutdown) {
        g_cancelled = true;
        Say("cancelled");
        // The cancel goes to every client, since all were asked to save for the same shutdown.
        for (Client* c : g_clients) SmsShutdownCancelled(c->sms);
    }
    (void)sms;
}

// Save requests from clients are ignored; only the logout command starts a save.
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Phase 2 is granted at once, so a client that asks for it can go on to report done.
void SaveYourselfPhase2Request(SmsConn sms, SmPointer) { SmsSaveYourselfPhase2(sms); }

// Example with two saving clients: the first done clears its flag and returns at the loop because
// the second still saves; the second done passes the loop and, unless cancelled, prints "saved"
// and tells both to die.
void SaveYourselfDone(SmsConn, SmPointer data, Bool) {
    static_cast<Client*>(data)->saving = false;
    for (Client* c : g_clients)
        if (c->saving) return;
    if (g_cancelled) return;
    Say("saved");
    for (Client* c : g_clients) SmsDie(c->sms);
    Say("die");
}

// Called by the library when a client closes, and by main with no reasons when a client's
// connection fails; both lists lose the entry before the close, so the loop never polls a closed
// connection.
void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Client* client = static_cast<Client*>(data);
    for (size_t i = 0; i < g_clients.size(); ++i)
        if (g_clients[i] == client) g_clients.erase(g_clients.begin() + static_cast<long>(i));
    // Taken before SmsCleanUp, after which sms is not used again.
    IceConn ice = SmsGetIceConnection(sms);
    SmsCleanUp(sms);
    for (size_t i = 0; i < g_connections.size(); ++i)
        if (g_connections[i] == ice) g_connections.erase(g_connections.begin() + static_cast<long>(i));
    // Closes without the ICE shutdown exchange, so a peer that is gone does not hold up the close.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    delete client;
    Say("closed");
}

// No properties are kept: what the library hands over is freed at once.
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    std::free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
void GetProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

// Runs when a connection sets up the session protocol; the Client joins g_clients before any of
// its callbacks can run.
Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    auto* client = new Client;
    client->sms = sms;
    client->ice = SmsGetIceConnection(sms);
    g_clients.push_back(client);
    *mask = 0;
    cb->register_client.callback = RegisterClient;
    cb->register_client.manager_data = client;
    cb->interact_request.callback = InteractRequest;
    cb->interact_request.manager_data = client;
    cb->interact_done.callback = InteractDone;
    cb->interact_done.manager_data = client;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_request.manager_data = client;
    cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    cb->save_yourself_phase2_request.manager_data = client;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->save_yourself_done.manager_data = client;
    cb->close_connection.callback = CloseConnection;
    cb->close_connection.manager_data = client;
    cb->set_properties.callback = SetProperties;
    cb->set_properties.manager_data = client;
    cb->delete_properties.callback = DeleteProperties;
    cb->delete_properties.manager_data = client;
    cb->get_properties.callback = GetProperties;
    cb->get_properties.manager_data = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

// A connection that breaks is closed by the loop; the library's default
// would end this program.
void KeepGoing(IceConn) {}

// Local connections of this user's tests are taken without a cookie.
Bool AnyHost(char*) { return True; }

}   // namespace

int main() {
    char error[256] = "";
    // Set first so an I/O error on a connection returns to the loop instead of ending the program.
    IceSetIOErrorHandler(KeepGoing);
    if (!SmsInitialize("vostrane-test", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local socket: no network address is listened on for long.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AnyHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        // Only listeners whose connection string starts with "local/" are kept; the rest are never
        // polled, so nothing is accepted on them.
        if (id && std::strncmp(id, "local/", 6) == 0) local.push_back(listeners[i]);
        std::free(id);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local ICE socket\n");
        return 1;
    }
    // Only the local listeners go into the printed address, the value a client takes as
    // SESSION_MANAGER.
    char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::string input;
    // Each pass rebuilds the poll set: stdin at index 0, then one entry per local listener, then
    // one per connection in g_connections' order; the index arithmetic below depends on this
    // layout.
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({0, POLLIN, 0});
        for (IceListenObj l : local) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        for (IceConn ice : g_connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) {
            char buf[256];
            const ssize_t n = read(0, buf, sizeof buf);
            // End of input or a read error ends the program.
            if (n <= 0) return 0;
            input.append(buf, static_cast<size_t>(n));
            // Input can arrive in pieces; only complete lines are taken, and a partial line waits
            // for the next read. Example: "log" then "out\n" yield one command "logout".
            for (size_t nl; (nl = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, nl);
                input.erase(0, nl + 1);
                if (command == "logout") {
                    // Cleared so a cancel from an earlier logout does not stop this one's die.
                    g_cancelled = false;
                    for (Client* c : g_clients) {
                        c->saving = true;
                        SmsSaveYourself(c->sms, SmSaveBoth, True, SmInteractStyleAny, False);
                    }
                }
            }
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (!fds[1 + i].revents) continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(local[i], &status);
            if (!ice) continue;
            // The connection's set-up runs to its end here.
            IceConnectStatus state;
            // Blocks the loop until the set-up is accepted or refused; an I/O error breaks out,
            // and whatever is not accepted is closed.
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
            if (state == IceConnectAccepted) g_connections.push_back(ice);
            else IceCloseConnection(ice);
        }
        // Connections accepted in this pass were appended after fds was built, so i - first only
        // reaches the ones that were polled.
        const size_t first = 1 + local.size();
        std::vector<IceConn> ready;
        for (size_t i = first; i < fds.size(); ++i)
            if (fds[i].revents) ready.push_back(g_connections[i - first]);
        for (IceConn ice : ready) {
            bool open = false;
            // Skips a connection that an earlier message of this pass has already closed.
            for (IceConn c : g_connections) open = open || c == ice;
            if (!open || IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesIOError) continue;
            Client* client = nullptr;
            for (Client* c : g_clients)
                if (c->ice == ice) client = c;
            // A connection with a client goes through CloseConnection; one that never set up the
            // session protocol is only removed and closed.
            if (client) {
                CloseConnection(client->sms, client, 0, nullptr);
            } else {
                for (size_t i = 0; i < g_connections.size(); ++i)
                    if (g_connections[i] == ice) g_connections.erase(g_connections.begin() + static_cast<long>(i));
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
            }
        }
    }
}
