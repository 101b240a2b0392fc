#include "platform/vcl/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/RegistryText.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "platform/core/Syscalls.h"

namespace {
// The program as the settings messages name it: the application's title.
std::string ProgramName() {
    return Application && !Application->Title().empty() ? Application->Title() : std::string("The program");
}

using ValueKind = Platform::RegistryValueKind;
using Value = Platform::RegistryValue;
using Key = Platform::RegistryKey;

std::string Fold(const std::string& s) { return Platform::RegistryFold(s); }

// What stands in the way of the settings folder `dir`, once
// CreatePrivateDirectory has failed with `error`, said after the folder's name.
std::string FolderProblem(const std::string& dir, int error) {
    struct stat st;
    if (Sys::lstat(dir.c_str(), &st) != 0) return "cannot be created (" + std::string(std::strerror(error)) + ")";
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != getuid()) return "belongs to another user";
    // The user's own folder, whose access could not be narrowed to its owner:
    // on a read-only file system nothing in it can be written either.
    if (error == EROFS) return "cannot be written (" + std::string(std::strerror(error)) + ")";
    return "cannot be made private to its owner (" + std::string(std::strerror(error)) + ")";
}

// Set when the settings folder cannot take files: every store then keeps its
// changes in memory for the rest of the run.
bool g_inMemoryOnly = false;

class Store {
public:
    explicit Store(HKEY root) : root_(root), file_(Platform::RegistryFilePath(root)) { Load(); }

    const std::string& File() const { return file_; }

    Key* Find(const std::string& path) {
        auto it = keys_.find(Fold(path));
        return it == keys_.end() ? nullptr : &it->second;
    }

    const std::string& LastError() const { return lastError_; }

    bool Create(const std::string& path) {
        if (Find(path)) return true;
        return Change([&] {
            AddKey(path);
            return true;
        });
    }

    bool SetValue(const std::string& path, const std::string& name, ValueKind kind, const std::string& data) {
        return Change([&] {
            Key* k = Find(path);
            if (!k) return Refuse("the key is missing");
            Value& v = k->values[Fold(name)];
            if (v.name.empty()) v.name = name;
            v.kind = kind;
            v.data = data;
            return true;
        });
    }

    bool EraseValue(const std::string& path, const std::string& name) {
        return Change([&] {
            Key* k = Find(path);
            if (!k || !k->values.erase(Fold(name))) return Refuse("the value is missing");
            return true;
        });
    }

    bool EraseKey(const std::string& path) {
        return Change([&] {
            if (!Find(path)) return Refuse("the key is missing");
            EraseTree(path);
            return true;
        });
    }

    // Data and kind move to the new name; only when the old name exists and
    // the new one does not (the same name in other letters is the same value).
    bool RenameValue(const std::string& path, const std::string& from, const std::string& to) {
        return Change([&] {
            Key* k = Find(path);
            if (!k) return Refuse("the key is missing");
            auto it = k->values.find(Fold(from));
            if (it == k->values.end()) return Refuse("the value is missing");
            if (k->values.count(Fold(to))) return Refuse("a value of the new name exists");
            Value v = it->second;
            v.name = to;
            k->values.erase(it);
            k->values[Fold(to)] = v;
            return true;
        });
    }

    // Copies the tree of `from` to `to` (created), then erases `from` when
    // asked; only when `from` exists and `to` does not, and `to` does not lie
    // inside `from`.
    bool CopyTree(const std::string& from, const std::string& to, bool eraseSource) {
        return Change([&] {
            if (!Find(from)) return Refuse("the source key is missing");
            if (Find(to)) return Refuse("the destination key exists");
            if (Inside(to, from)) return Refuse("the destination lies inside the source");
            CopyInto(from, to);
            if (eraseSource) EraseTree(from);
            return true;
        });
    }

    // Replaces the tree of `to` by a copy of the tree of `from` in one
    // change: the file holds either the old or the new tree, never a part of
    // both, and never neither.
    bool ReplaceTree(const std::string& from, const std::string& to) {
        return Change([&] {
            if (!Find(from)) return Refuse("the source key is missing");
            if (Inside(to, from) || Inside(from, to)) return Refuse("one key lies inside the other");
            if (Find(to)) EraseTree(to);
            CopyInto(from, to);
            return true;
        });
    }

    std::vector<std::string> SubKeys(const std::string& path) {
        std::vector<std::string> r;
        std::string prefix = Fold(path) + "\\";
        for (auto& [f, k] : keys_) {
            if (f.rfind(prefix, 0) == 0 && f.find('\\', prefix.size()) == std::string::npos)
                r.push_back(k.path.substr(prefix.size()));
        }
        return r;
    }

private:
    // Runs one change on the keys and writes the store; a refused change or
    // a failed write leaves keys and file as they were.
    template <class F>
    bool Change(F change) {
        if (readOnly_) return Refuse("the settings file is read-only for this run");
        Platform::RegistryKeys before = keys_;
        if (!change()) {
            keys_ = std::move(before);
            return false;
        }
        if (g_inMemoryOnly) {
            lastError_.clear();
            return true;
        }
        // In a burst every change is written together when the burst ends.
        // The first one finds out at once whether the store can be written
        // (a store that cannot is refused as always), without writing it.
        if (BurstDepth() > 0) {
            if (!checkedInBurst_) {
                if (!CanSave()) {
                    keys_ = std::move(before);
                    return false;
                }
                checkedInBurst_ = true;
            }
            pending_ = true;
            lastError_.clear();
            return true;
        }
        if (!Save()) {
            keys_ = std::move(before);
            return false;
        }
        lastError_.clear();
        return true;
    }

public:
    static int& BurstDepth() {
        static int depth = 0;
        return depth;
    }
    // The end of a burst: what it changed is written now, in one write. A
    // failure leaves this run's values in memory and says why in LastError;
    // the file stays as it was before the burst.
    void EndBurst() {
        checkedInBurst_ = false;
        if (!pending_) return;
        pending_ = false;
        if (Save()) lastError_.clear();
    }

private:
    bool Refuse(const std::string& why) {
        lastError_ = why;
        return false;
    }

    static bool Inside(const std::string& path, const std::string& ancestor) {
        const std::string p = Fold(path), a = Fold(ancestor);
        return p == a || p.rfind(a + "\\", 0) == 0;
    }

    // The key and every missing ancestor.
    void AddKey(const std::string& path) {
        size_t pos = 0;
        while (true) {
            pos = path.find('\\', pos + 1);
            std::string p = path.substr(0, pos);
            if (!Find(p)) keys_[Fold(p)].path = p;
            if (pos == std::string::npos) break;
        }
    }

    void EraseTree(const std::string& path) {
        for (auto it = keys_.begin(); it != keys_.end();) {
            if (Inside(it->first, path)) it = keys_.erase(it);
            else ++it;
        }
    }

    // Every key of the tree at `from` again below `to`, with its values;
    // the subkeys keep their own spelling.
    void CopyInto(const std::string& from, const std::string& to) {
        AddKey(to);
        const std::string f = Fold(from);
        std::vector<std::pair<std::string, Key>> copies;
        for (auto& [folded, key] : keys_) {
            if (!Inside(folded, from)) continue;
            Key k = key;
            k.path = to + key.path.substr(f.size());
            copies.emplace_back(Fold(k.path), std::move(k));
        }
        for (auto& [folded, key] : copies) keys_[folded] = std::move(key);
    }

    void Load() {
        struct stat st;
        if (Sys::lstat(file_.c_str(), &st) != 0) return;   // no store yet: empty
        std::string text;
        try {
            text = LoadFileBytes(file_);
        } catch (const std::exception& e) {
            // The file is there but cannot be read (or is no regular file):
            // leave it alone and refuse every change for this run, so nothing
            // of it is lost.
            readOnly_ = true;
            // The reason ends its own sentence ("... not a regular file.").
            std::string reason = e.what();
            while (!reason.empty() && reason.back() == '.') reason.pop_back();
            MessageDlg("The settings file \"" + file_ + "\" cannot be read" +
                           (S_ISDIR(st.st_mode) ? std::string(" (it is a folder)") : ": " + reason) + ".\r\n" +
                           ProgramName() + " runs with its default settings and leaves the file unchanged.",
                       mtWarning, TMsgDlgButtons() << mbOK, 0);
            return;
        }
        std::string error;
        if (!Platform::ReadRegistryText(text, keys_, error)) {
            // Keep the broken file whole under another name and start empty.
            keys_.clear();
            char stamp[32];
            std::time_t t = std::time(nullptr);
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
            std::string kept = file_ + ".broken-" + stamp;
            bool moved = Sys::rename(file_.c_str(), kept.c_str()) == 0;
            if (!moved) readOnly_ = true;
            MessageDlg(
                "The settings file \"" + file_ + "\" is damaged (" + error + ").\r\n" +
                    (moved ? "It was kept as \"" + kept + "\"; " + ProgramName() + " starts with its default settings."
                           : ProgramName() + " runs with its default settings and leaves the file unchanged."),
                mtWarning, TMsgDlgButtons() << mbOK, 0);
        }
    }

    // The store's folder, made when missing; "" (and LastError says why) when it cannot be.
    std::string Folder() {
        std::string dir = ExtractFileDir(file_);
        std::string parent = ExtractFileDir(dir);
        ForceDirectories(parent);
        if (!CreatePrivateDirectory(dir)) {
            const int error = errno;
            lastError_ = "the folder " + dir + " " + FolderProblem(dir, error);
            return std::string();
        }
        return dir;
    }

    // Whether Save could write the store now: its folder and temporary file
    // can be made (the file is removed again at once).
    bool CanSave() {
        if (Folder().empty()) return false;
        const std::string tmp = Platform::SaveTempPath(file_);
        int fd = Sys::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            lastError_ = std::string(std::strerror(errno)) + " (" + tmp + ")";
            return false;
        }
        Sys::close(fd);
        Sys::unlink(tmp.c_str());
        return true;
    }

    bool Save() {
        const std::string dir = Folder();
        if (dir.empty()) return false;
        const std::string out = Platform::WriteRegistryText(keys_);
        Platform::RemoveStaleSaveFiles(dir);
        const std::string tmp = Platform::SaveTempPath(file_);
        auto fail = [&](int fd) {
            lastError_ = std::string(std::strerror(errno)) + " (" + file_ + ")";
            if (fd >= 0) Sys::close(fd);
            Sys::unlink(tmp.c_str());
            return false;
        };
        int fd = Sys::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            lastError_ = std::string(std::strerror(errno)) + " (" + tmp + ")";
            return false;
        }
        size_t done = 0;
        while (done < out.size()) {
            ssize_t w = Sys::write(fd, out.data() + done, out.size() - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(fd);
            }
            done += static_cast<size_t>(w);
        }
        if (Sys::fsync(fd) != 0) return fail(fd);
        if (Sys::close(fd) != 0) return fail(-1);
        if (Sys::rename(tmp.c_str(), file_.c_str()) != 0) return fail(-1);
        ++WriteCount();
        return true;
    }

public:
    static unsigned long& WriteCount() {
        static unsigned long count = 0;
        return count;
    }

private:
    HKEY root_;
    std::string file_;
    Platform::RegistryKeys keys_;   // by folded path; "" is the root
    bool readOnly_ = false;
    std::string lastError_;
    bool checkedInBurst_ = false, pending_ = false;
};

std::map<std::string, std::unique_ptr<Store>>& Stores() {
    // Never destroyed: the end of a session that the toolkit or the engine
    // ends with exit() runs from an exit handler, after the statics made
    // later than that handler have been destroyed.
    static auto* s = new std::map<std::string, std::unique_ptr<Store>>;
    return *s;
}

Store& StoreFor(HKEY root) {
    std::string file = Platform::RegistryFilePath(root);
    auto& m = Stores();
    auto it = m.find(file);
    if (it == m.end()) it = m.emplace(file, std::make_unique<Store>(root)).first;
    return *it->second;
}

std::string Normalize(const std::string& path) {
    // Collapse separators: "\A\\B\" names the key A\B.
    std::string r;
    for (char c : path) {
        if (c == '\\' && (r.empty() || r.back() == '\\')) continue;
        r += c;
    }
    if (!r.empty() && r.back() == '\\') r.pop_back();
    return r;
}

}   // namespace

std::string Platform::RegistryFilePath(HKEY root) {
    std::string base = GetEnvironmentVariableA("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        std::string home = GetEnvironmentVariableA("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    return base + "/vostrane/" + (root == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER");
}

void Platform::ResetRegistryCache() {
    Stores().clear();
    g_inMemoryOnly = false;
}

bool Platform::SettingsCanBeSaved(std::string& why) {
    why.clear();
    const std::string dir = ExtractFileDir(RegistryFilePath(HKEY_CURRENT_USER));
    ForceDirectories(ExtractFileDir(dir));
    if (!CreatePrivateDirectory(dir)) {
        const int error = errno;
        why = dir + " " + FolderProblem(dir, error);
    } else {
        // A folder that takes no new file (read-only, or its disk full of inodes).
        const std::string probe = dir + "/.write-test-" + std::to_string(getpid());
        const int fd = Sys::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            why = dir + " cannot be written (" + std::strerror(errno) + ")";
        } else {
            Sys::close(fd);
            Sys::unlink(probe.c_str());
        }
    }
    if (why.empty()) return true;
    g_inMemoryOnly = true;
    return false;
}

unsigned long Platform::RegistryWriteCount() { return Store::WriteCount(); }

Platform::RegistryBurst::RegistryBurst() { ++Store::BurstDepth(); }

Platform::RegistryBurst::~RegistryBurst() {
    if (--Store::BurstDepth() > 0) return;
    for (auto& [file, store] : Stores()) store->EndBurst();
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

std::string TRegistry::Resolve(const std::string& key) const {
    if (!key.empty() && key[0] == '\\') return Normalize(key);
    if (!open_) return Normalize(key);
    return Normalize(current_.empty() ? key : current_ + "\\" + key);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string path = Resolve(key);
    Store& s = StoreFor(root_);
    if (!s.Find(path)) {
        if (!canCreate || !s.Create(path)) return false;
    }
    current_ = s.Find(path)->path;
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    current_.clear();
    open_ = false;
}

bool TRegistry::KeyExists(const std::string& key) const { return StoreFor(root_).Find(Resolve(key)) != nullptr; }

bool TRegistry::ValueExists(const std::string& name) const {
    if (!open_) return false;
    Key* k = StoreFor(root_).Find(current_);
    return k && k->values.count(Fold(name));
}

std::string TRegistry::ReadString(const std::string& name) const {
    if (!open_) return std::string();
    Key* k = StoreFor(root_).Find(current_);
    if (!k) return std::string();
    auto it = k->values.find(Fold(name));
    if (it == k->values.end()) return std::string();
    if (it->second.kind != ValueKind::Text) throw ERegistryException("Invalid data type for '" + name + "'");
    return it->second.data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!open_ || !StoreFor(root_).SetValue(current_, name, ValueKind::Text, value))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    if (!open_ || !StoreFor(root_).SetValue(current_, name, ValueKind::Number, std::to_string(value)))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

int TRegistry::ReadInteger(const std::string& name) const {
    Key* k = open_ ? StoreFor(root_).Find(current_) : nullptr;
    if (k) {
        auto it = k->values.find(Fold(name));
        if (it != k->values.end() && it->second.kind == ValueKind::Number) return StrToInt(it->second.data);
    }
    throw ERegistryException("Invalid data type for '" + name + "'");
}

bool TRegistry::DeleteValue(const std::string& name) { return open_ && StoreFor(root_).EraseValue(current_, name); }

bool TRegistry::DeleteKey(const std::string& key) { return StoreFor(root_).EraseKey(Resolve(key)); }

bool TRegistry::CreateKey(const std::string& key) { return StoreFor(root_).Create(Resolve(key)); }

bool TRegistry::RenameValue(const std::string& oldName, const std::string& newName) {
    return open_ && StoreFor(root_).RenameValue(current_, oldName, newName);
}

void TRegistry::MoveKey(const std::string& oldName, const std::string& newName, bool deleteSource) {
    StoreFor(root_).CopyTree(Resolve(oldName), Resolve(newName), deleteSource);
}

bool TRegistry::ReplaceKey(const std::string& source, const std::string& destination) {
    return StoreFor(root_).ReplaceTree(Resolve(source), Resolve(destination));
}

std::string TRegistry::LastError() const { return StoreFor(root_).LastError(); }

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> r;
    Key* k = open_ ? StoreFor(root_).Find(current_) : nullptr;
    if (k)
        for (auto& [f, v] : k->values) r.push_back(v.name);
    return r;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    if (!open_) return {};
    return StoreFor(root_).SubKeys(current_);
}
