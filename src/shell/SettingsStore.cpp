/*
 * Wraps a registry object whose keys are opened with creation allowed; under HKEY_CURRENT_USER
 * every key path gets RegistryRoot in front, while under any other root set through SetRoot the
 * path is used exactly as given.
 */
#include "shell/SettingsStore.h"

#include "shell/SlotState.h"

TSettingsStore::TSettingsStore() { reg_.SetRootKey(HKEY_CURRENT_USER); }

void TSettingsStore::SetRoot(HKEY root) { reg_.SetRootKey(root); }

bool TSettingsStore::OpenKey(const std::string& key) {
    // Any key still open is closed first, so one store can move from key to key without calling
    // CloseKey in between.
    reg_.CloseKey();
    if (reg_.RootKey() == HKEY_CURRENT_USER) return reg_.OpenKey(RegistryRoot + key, true);
    return reg_.OpenKey(key, true);
}

std::string TSettingsStore::Read(const std::string& name) { return reg_.ReadString(name); }

void TSettingsStore::Write(const std::string& name, const std::string& value) { reg_.WriteString(name, value); }

std::string TSettingsStore::ReadDefault(const std::string& name, const std::string& def) {
    std::string v = reg_.ReadString(name);
    // An empty value counts as missing: the default is written back under that name and returned.
    if (v.empty()) {
        reg_.WriteString(name, def);
        return def;
    }
    return v;
}

void TSettingsStore::CloseKey() { reg_.CloseKey(); }
