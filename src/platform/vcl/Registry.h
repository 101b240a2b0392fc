// The registry: a tree of keys holding named values, one store per root key,
// kept in a file under $XDG_CONFIG_HOME/vostrane/. Key and value names are
// case-insensitive and case-preserving; every 8-bit value round-trips exactly;
// each change is written atomically (temporary file, then rename).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/System.h"

enum HKEY { HKEY_CLASSES_ROOT = 0, HKEY_CURRENT_USER = 1 };

class ERegistryException : public Exception {
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    TRegistry();
    ~TRegistry() override;

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);

    // A key path beginning with "\" is taken from the root, any other from the
    // open key. Returns false when the key is missing and may not be created,
    // or when the store refuses the creation.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    std::string CurrentPath() const { return current_; }

    bool KeyExists(const std::string& key) const;
    bool ValueExists(const std::string& name) const;
    // The text of a value; the empty text when the value is missing. A value
    // of another kind than text fails with ERegistryException.
    std::string ReadString(const std::string& name) const;
    // Fails with ERegistryException when no key is open or the store refuses.
    void WriteString(const std::string& name, const std::string& value);
    // A number value (not text): readers of text fail on it.
    void WriteInteger(const std::string& name, int value);
    int ReadInteger(const std::string& name) const;
    bool DeleteValue(const std::string& name);
    // The key with all its subkeys.
    bool DeleteKey(const std::string& key);
    // Creates the key (and its missing ancestors) without opening it; true
    // when it exists afterwards.
    bool CreateKey(const std::string& key);
    // Moves a value of the open key to a new name, data and kind included;
    // only when the old name exists and the new one does not.
    bool RenameValue(const std::string& oldName, const std::string& newName);
    // Copies the key tree oldName to newName (every value and subkey), then
    // deletes oldName when asked; only when oldName exists and newName does
    // not, otherwise nothing happens.
    void MoveKey(const std::string& oldName, const std::string& newName, bool deleteSource);
    // Replaces the tree of destination (created when missing) by a copy of
    // the tree of source, which stays, as one change: the store on disk holds
    // the old tree or the new one, never a mix and never neither. False, and
    // nothing changed, when source is missing, one key lies inside the other,
    // or the store refuses.
    bool ReplaceKey(const std::string& source, const std::string& destination);
    // Why the last change of this root's store was refused ("" after a change
    // that succeeded).
    std::string LastError() const;
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;

private:
    std::string Resolve(const std::string& key) const;
    HKEY root_ = HKEY_CURRENT_USER;
    std::string current_;   // "" = no open key
    bool open_ = false;
};

namespace Platform {
// The file that holds one root key's store.
std::string RegistryFilePath(HKEY root);
// Forgets the loaded stores so that the next access reads the files again
// (tests switch XDG folders between cases).
void ResetRegistryCache();
// Whether the settings can be saved: their folder is this user's own folder
// and takes a new file. When it cannot, `why` says why, and for the rest of
// the run every store takes its changes in memory only instead of refusing
// them, so that the program runs with its settings all the same.
bool SettingsCanBeSaved(std::string& why);
// A burst of changes, such as the defaults a first start writes back: while
// one lives, each store keeps its changes in memory and writes them together,
// atomically, in one write of its file when the last burst ends. Its first
// change finds out at once whether the file can be written (a store that
// cannot refuses that change, as always). Each write of the file is flushed
// to the disk, which costs far more than the change itself.
// Tests: how many times this process wrote a store's file.
unsigned long RegistryWriteCount();
class RegistryBurst {
public:
    RegistryBurst();
    ~RegistryBurst();
    RegistryBurst(const RegistryBurst&) = delete;
    RegistryBurst& operator=(const RegistryBurst&) = delete;
};
}   // namespace Platform
