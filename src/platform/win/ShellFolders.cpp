/*
 * Lists folders for a directory browser over a POSIX file system. A made-up "Computer" root holds
 * "/", the home folder and the volumes mounted under /media, /mnt or /run/media, and every other
 * folder is read with opendir and readdir. Each entry carries a display name, a full path and a
 * folder flag, and CompareShellEntries orders entries folders first, then by natural name order.
 * Icons come from the desktop's icon theme and are kept once per icon name in one process-wide
 * list, so ShellIconIndex must hand out an index before SystemImage can return its picture.
 */
#include "platform/win/ShellFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStorageInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/System.h"
#include "platform/core/Syscalls.h"

namespace Platform {

const char* const kComputerFolder = "::{Computer}";

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // HOME wins when it is set and not empty; otherwise Qt's home path is used.
    return home && *home ? ExcludeTrailingPathDelimiter(home) : FromQ(QDir::homePath());
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // Avoids a double slash at the root: "/" and "etc" give "/etc", while "/home" and "docs" give
    // "/home/docs".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Natural order: letters compared without regard to ASCII case, runs of
// digits by their value (shorter run after leading zeros first).
int NaturalCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // ie and je end the two digit runs.
            size_t ie = i, je = j;
            while (ie < a.size() && IsDigit(a[ie])) ++ie;
            while (je < b.size() && IsDigit(b[je])) ++je;
            // Leading zeros are skipped, but at least one digit is kept, so "007" and "7" both
            // compare as "7".
            size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            // A longer significant run is the bigger number: "9" against "10" compares lengths 1
            // and 2 and returns -1.
            if (ie - is != je - js) return (ie - is) < (je - js) ? -1 : 1;
            // With runs of equal length, byte order is numeric order, so "12" comes before "19".
            const int c = a.compare(is, ie - is, b, js, je - js);
            if (c != 0) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i])),
                  cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter one comes first: "file" before "file2".
    if (a.size() - i != b.size() - j) return (a.size() - i) < (b.size() - j) ? -1 : 1;
    // For example, "a007" and "a7" are equal through the loop, and byte order then puts "a007"
    // first because '0' is below '7'.
    return a < b ? -1 : a > b ? 1 : 0;   // names equal but for case: a fixed order all the same
}

// The mounted volumes a user would look for: removable and mounted media.
std::vector<TShellEntry> Volumes() {
    std::vector<TShellEntry> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        const std::string root = FromQ(v.rootPath());
        // Only mount points under these prefixes are kept, so mounts such as /proc or /boot are
        // left out.
        if (root.rfind("/media/", 0) != 0 && root.rfind("/mnt/", 0) != 0 && root.rfind("/run/media/", 0) != 0) continue;
        std::string name = FromQ(v.displayName());
        // A missing label, or one that only repeats the path, falls back to the last path
        // component.
        if (name.empty() || name == root) name = ExtractFileName(root);
        out.push_back({name, root, true});
    }
    return out;
}

// The shared image list: one picture per icon name, in the order asked for.
struct ImageList {
    // Indexes are positions in this vector. Entries are never removed, so an index stays valid for
    // the life of the process.
    std::vector<QIcon> icons;
    std::map<std::string, int> byKey;
    // make runs only the first time a key is asked for. Later calls return the stored index.
    int Add(const std::string& key, const std::function<QIcon()>& make) {
        auto it = byKey.find(key);
        if (it != byKey.end()) return it->second;
        icons.push_back(make());
        // The new index is the last position: the first key gets 0, the second 1.
        return byKey[key] = static_cast<int>(icons.size()) - 1;
    }
};

ImageList& Images() {
    static ImageList list;
    return list;
}

// The theme's picture for a name, then its generic name, then the style's own.
QIcon ThemeIcon(const QString& name, const QString& generic, QAbstractFileIconProvider::IconType fallback) {
    // When no theme is set or it lacks "folder", Adwaita and then hicolor are tried. This changes
    // the application-wide theme name, and if neither theme has the icon, hicolor stays set.
    if (QIcon::themeName().isEmpty() || !QIcon::hasThemeIcon("folder")) {
        // Outside a desktop session no theme is set: take the installed one.
        for (const char* theme : {"Adwaita", "hicolor"}) {
            QIcon::setThemeName(theme);
            if (QIcon::hasThemeIcon("folder")) break;
        }
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !generic.isEmpty()) icon = QIcon::fromTheme(generic);
    // The last resort is the style's own icon for the kind of item.
    if (icon.isNull()) icon = QFileIconProvider().icon(fallback);
    return icon;
}

}   // namespace

namespace {
std::function<void(const std::string&)>& EnumHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}   // namespace

void SetShellEnumHook(std::function<void(const std::string& folder)> hook) { EnumHook() = std::move(hook); }

std::vector<TShellEntry> EnumShellFolder(const std::string& folder) {
    // The hook sees the folder before anything is read. An exception it throws leaves the folder
    // unread.
    if (EnumHook()) EnumHook()(folder);
    std::vector<TShellEntry> out;
    // The root's entries keep a fixed order: File System, Home, then the volumes. Listing the root
    // does not throw.
    if (folder == kComputerFolder) {
        out.push_back({"File System", "/", true});
        out.push_back({"Home", HomeFolder(), true});
        for (auto& v : Volumes()) out.push_back(v);
        return out;
    }
    DIR* d = Sys::opendir(folder.c_str());
    if (!d) throw Exception("Cannot open folder \"" + folder + "\". " + std::strerror(errno));
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const std::string path = JoinPath(folder, name);
        // stat follows links, so a link to a folder counts as a folder. An entry whose stat fails,
        // such as a broken link, counts as a file.
        const bool isDir = Sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back({name, path, isDir});
    }
    closedir(d);
    return out;
}

int CompareShellEntries(const TShellEntry& a, const TShellEntry& b) {
    // Folders come before files, whatever their names.
    if (a.IsFolder != b.IsFolder) return a.IsFolder ? -1 : 1;
    return NaturalCompare(a.DisplayName, b.DisplayName);
}

std::string ShellParentFolder(const std::string& folder) {
    // An empty result means there is no parent.
    if (folder == kComputerFolder || folder.empty()) return std::string();
    if (folder == "/") return kComputerFolder;
    const std::string parent = ExtractFileDir(folder);
    // An empty directory part means a top-level folder, whose parent is "/".
    return parent.empty() ? "/" : parent;
}

std::string ParseShellFolder(const std::string& path) {
    if (path == kComputerFolder) return path;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    if (p.empty() || p[0] != '/') throw Exception("\"" + path + "\" is not a full path.");
    if (Sys::stat(p.c_str(), &st) != 0) throw Exception("Cannot open folder \"" + path + "\". " + std::strerror(errno));
    // ENOTDIR's text is used so the message reads like the system's own.
    if (!S_ISDIR(st.st_mode)) throw Exception("Cannot open folder \"" + path + "\". " + std::strerror(ENOTDIR));
    return p;
}

std::uint32_t ShellFileAttributes(const std::string& path) {
    struct stat st;
    // Empty, relative and missing paths give 0. This also covers kComputerFolder, which does not
    // begin with '/'.
    if (path.empty() || path[0] != '/' || Sys::lstat(path.c_str(), &st) != 0) return 0;
    // lstat comes first so a link is seen. stat then overwrites st with the target's data, so the
    // bits describe the target.
    if (S_ISLNK(st.st_mode) && Sys::stat(path.c_str(), &st) != 0) return 0;   // a broken link: no find data
    std::uint32_t attr = 0;
    if (!EffectiveAccess(path, W_OK)) attr |= 1;
    if (ExtractFileName(path).rfind('.', 0) == 0) attr |= 2;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) attr |= 4;
    // For example, a writable folder named "docs" gives 16, and an unwritable folder named
    // ".cache" gives 1|2|16 = 19.
    if (S_ISDIR(st.st_mode)) attr |= 16;
    return attr;
}

int ShellIconIndex(const TShellEntry& entry) {
    if (entry.ParsingName == "/")
        return Images().Add("drive-harddisk", [] { return ThemeIcon("drive-harddisk", "", QFileIconProvider::Drive); });
    if (entry.ParsingName == HomeFolder())
        return Images().Add("user-home", [] { return ThemeIcon("user-home", "folder", QFileIconProvider::Folder); });
    if (entry.IsFolder)
        return Images().Add("folder", [] { return ThemeIcon("folder", "", QFileIconProvider::Folder); });
    // One MIME database is reused across calls.
    static QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(ToQ(entry.ParsingName));
    const QString name = mime.iconName(), generic = mime.genericIconName();
    // The key is the MIME icon name, so all files of one type share an index.
    return Images().Add(FromQ(name), [name, generic] { return ThemeIcon(name, generic, QFileIconProvider::File); });
}

QIcon SystemImage(int index) {
    const ImageList& list = Images();
    // A negative or out-of-range index gives a null icon.
    return index >= 0 && index < static_cast<int>(list.icons.size()) ? list.icons[static_cast<size_t>(index)] : QIcon();
}

bool MoveToTrash(const std::string& path) { return QFile::moveToTrash(ToQ(path)); }

}   // namespace Platform
