// Feeds arbitrary bytes, in pieces of arbitrary sizes, to the decoder of the
// window-message channel that a second start (or anything else on the
// machine's user account) writes to. It must never hold more than one
// unfinished frame, and once broken it stays broken.
#include "platform/core/ChannelDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::ChannelDecoder decoder;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t pos = 0;
    bool broken = false;
    while (pos < size) {
        // The first byte of each piece gives the size of the piece after it.
        const std::size_t piece = std::min<std::size_t>(1 + static_cast<std::uint8_t>(bytes[pos]), size - pos - 1);
        ++pos;
        decoder.Feed(bytes + pos, piece);
        pos += piece;
        Platform::ChannelFrame frame;
        std::string title;
        while (true) {
            const bool has = decoder.HasFrame();
            auto event = decoder.Next(frame, title);
            if (broken && event != Platform::ChannelDecoder::Event::Broken) std::abort();
            if (event == Platform::ChannelDecoder::Event::Broken) {
                broken = true;
                break;
            }
            if (event == Platform::ChannelDecoder::Event::NeedMore) {
                if (has) std::abort();
                break;
            }
            if (!has) std::abort();
            if (event == Platform::ChannelDecoder::Event::Find &&
                (title.size() != frame.titleLength || title.size() > Platform::ChannelDecoder::kMaxTitle))
                std::abort();
        }
        if (decoder.Buffered() >= sizeof(Platform::ChannelFrame) + Platform::ChannelDecoder::kMaxTitle) std::abort();
    }
    return 0;
}
