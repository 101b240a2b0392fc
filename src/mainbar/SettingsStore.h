// The settings: named text values in a tree of keys under the registry's
// current-user root + RegistryRoot. Opening a key creates it when missing.
#pragma once

#include <string>

#include "platform/vcl/Registry.h"

class TSettingsStore {
public:
    TSettingsStore();
    // HKEY_CURRENT_USER for the settings; HKEY_CLASSES_ROOT only for the file types.
    void SetRoot(HKEY root);
    // A key below RegistryRoot ("\View\Perl"); for the classes root, a key from the root.
    bool OpenKey(const std::string& key);
    // The empty text when missing; throws ERegistryException when not text.
    std::string Read(const std::string& name);
    // Throws ERegistryException when the store refuses.
    void Write(const std::string& name, const std::string& value);
    // Reads a value; an empty one gets the default written back at once and used.
    std::string ReadDefault(const std::string& name, const std::string& def);
    void CloseKey();
    // The tree operations, on keys below RegistryRoot; they do not throw.
    bool DeleteValue(const std::string& name);   // of the open key
    bool RenameValue(const std::string& from, const std::string& to);   // of the open key
    bool CreateKey(const std::string& key);
    bool DeleteKey(const std::string& key);   // with all its subkeys
    void MoveKey(const std::string& from, const std::string& to, bool deleteSource);
    bool ReplaceKey(const std::string& source, const std::string& destination);
    // Why the last change was refused.
    std::string LastError() const { return reg_.LastError(); }

private:
    TRegistry reg_;
};
