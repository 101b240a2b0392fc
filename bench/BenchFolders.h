// What the benches that start the whole program share: a private HOME, XDG
// folders and program folder (the build's program files linked into it),
// removed at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/win/Windows.h"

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

}   // namespace bench
