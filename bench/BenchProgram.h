// What the benches that start the whole program share: a private HOME, XDG
// folders and program folder (the build's program files linked into it),
// removed at the end, and the program's start, headless.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "shell/MF_Start.h"

namespace bench {

// The folder of the running bench program (where the build puts the program files).
inline std::string ExeDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/'));
}

struct PrivateFolders {
    std::string root;
    PrivateFolders() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vostrane-bench-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        root = mkdtemp(buf.data());
        for (const char* d : {"/.config", "/.local", "/.local/share", "/run", "/prog"})
            std::filesystem::create_directories(root + d);
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        const std::string bin = ExeDir();
        for (const char* d : {"Syntax", "Icons", "Code Library", "perlfunc", "help"}) {
            std::error_code ec;
            std::filesystem::create_directory_symlink(bin + "/" + d, root + "/prog/" + d, ec);
        }
        Platform::SetModuleFileNameOverride(root + "/prog/vostrane");
        if (chdir(root.c_str()) != 0) std::perror("chdir");
    }
    ~PrivateFolders() {
        if (chdir("/") != 0) {}
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Starts the whole program (offscreen unless a platform is set) and shows its
// main bar. Every box is answered at once (a message with OK, a dialog
// cancelled) and said on stderr; `boxes`, when given, counts the messages.
inline void StartProgram(char** argv, int* boxes = nullptr) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    Platform::SetModalResponder([boxes](const Platform::ModalRequest& req) {
        if (req.kind == "MessageDlg") {
            if (boxes) ++*boxes;
            std::fprintf(stderr, "box: %s\n", req.text.c_str());
        }
        Platform::ModalAnswer a;
        a.result = req.kind == "MessageDlg" ? mrOk : mrCancel;
        return a;
    });
    // The toolkit keeps the argument count it was given for as long as it runs.
    static int qargc = 1;
    Platform::StartToolkit(qargc, argv);
    CreateApplicationForms();
    if (Application->MainForm()) Application->MainForm()->Show();
    QApplication::processEvents();
}

// Closes the main bar and ends the program StartProgram started.
inline void EndProgram() {
    if (MF_Start) MF_Start->Close();
    QApplication::processEvents();
    DestroyApplication();
    Platform::SetModalResponder(nullptr);
}

}   // namespace bench
