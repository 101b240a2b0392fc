// The text of the settings store's file: a header line, then one line per key
// ("K name") and per value ("S name text" or "N name number") with every byte
// outside the printable ASCII range, the blank and "%" written as %XX, and an
// end line the writer always adds, so that a cut file is known as damaged.
#pragma once

#include <map>
#include <string>

namespace Platform {

enum class RegistryValueKind { Text, Number };

struct RegistryValue {
    std::string name;   // as first written (case preserved)
    RegistryValueKind kind = RegistryValueKind::Text;
    std::string data;   // the text, or the number in decimal
};

struct RegistryKey {
    std::string path;   // as first created, "" for the root
    std::map<std::string, RegistryValue> values;   // by folded name
};

// Keys by folded path; names compare without regard to ASCII case.
using RegistryKeys = std::map<std::string, RegistryKey>;
std::string RegistryFold(const std::string& name);

std::string WriteRegistryText(const RegistryKeys& keys);
// False (with the reason) for anything the writer would not have written;
// `keys` is then left empty.
bool ReadRegistryText(const std::string& text, RegistryKeys& keys, std::string& error);

}   // namespace Platform
