// Feeds arbitrary bytes to the reader of the settings store's file. A file it
// refuses leaves no keys; one it accepts writes back to a text that reads to
// the same keys again.
#include "platform/core/RegistryText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Platform::RegistryKeys keys;
    std::string error;
    if (!Platform::ReadRegistryText(text, keys, error)) {
        if (!keys.empty() || error.empty()) std::abort();
        return 0;
    }
    const std::string written = Platform::WriteRegistryText(keys);
    Platform::RegistryKeys again;
    if (!Platform::ReadRegistryText(written, again, error)) std::abort();
    if (Platform::WriteRegistryText(again) != written) std::abort();
    return 0;
}
