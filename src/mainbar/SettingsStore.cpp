/*
 * Wraps one TRegistry so that settings are read and written as text values under the current-user
 * root plus RegistryRoot. SetRoot switches the root for the file types. OpenKey must come before
 * Read, Write and ReadDefault, and it closes any key opened before.
 */
#include "mainbar/SettingsStore.h"

#include "mainbar/SlotState.h"

TSettingsStore::TSettingsStore() { reg_.SetRootKey(HKEY_CURRENT_USER); }

void TSettingsStore::SetRoot(HKEY root) { reg_.SetRootKey(root); }

bool TSettingsStore::OpenKey(const std::string& key) {
    reg_.CloseKey();
    // Only the current-user root gets the RegistryRoot prefix; under any other root, the key is
    // taken from that root itself.
    if (reg_.RootKey() == HKEY_CURRENT_USER) return reg_.OpenKey(RegistryRoot + key, true);
    return reg_.OpenKey(key, true);
}

std::string TSettingsStore::Read(const std::string& name) { return reg_.ReadString(name); }

void TSettingsStore::Write(const std::string& name, const std::string& value) { reg_.WriteString(name, value); }

std::string TSettingsStore::ReadDefault(const std::string& name, const std::string& def) {
    std::string v = reg_.ReadString(name);
    // An empty value counts as missing: the default is stored at once, so later reads find it.
    if (v.empty()) {
        reg_.WriteString(name, def);
        return def;
    }
    return v;
}

void TSettingsStore::CloseKey() { reg_.CloseKey(); }

bool TSettingsStore::DeleteValue(const std::string& name) { return reg_.DeleteValue(name); }
bool TSettingsStore::RenameValue(const std::string& from, const std::string& to) { return reg_.RenameValue(from, to); }
bool TSettingsStore::CreateKey(const std::string& key) { return reg_.CreateKey(RegistryRoot + key); }
bool TSettingsStore::DeleteKey(const std::string& key) { return reg_.DeleteKey(RegistryRoot + key); }

void TSettingsStore::MoveKey(const std::string& from, const std::string& to, bool deleteSource) {
    reg_.MoveKey(RegistryRoot + from, RegistryRoot + to, deleteSource);
}

bool TSettingsStore::ReplaceKey(const std::string& source, const std::string& destination) {
    return reg_.ReplaceKey(RegistryRoot + source, RegistryRoot + destination);
}
