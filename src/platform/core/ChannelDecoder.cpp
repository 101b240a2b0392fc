/*
 * Collects a connection's bytes in one string and hands them out as frames. Feed appends the
 * bytes, and Next copies the fixed-size frame at the read position start_ and moves past it.
 * HasFrame tells whether Next would now produce a frame or break. An unknown kind or an oversized
 * title sets broken_ and clears the buffer, and from then on Feed ignores its input.
 */
#include "platform/core/ChannelDecoder.h"

#include <cstring>

namespace Platform {

void ChannelDecoder::Feed(const char* data, std::size_t size) {
    if (broken_ || size == 0) return;
    // What was taken is dropped before more is kept.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

bool ChannelDecoder::HasFrame() const {
    if (broken_ || Buffered() < sizeof(ChannelFrame)) return false;
    ChannelFrame f;
    std::memcpy(&f, buffer_.data() + start_, sizeof f);
    // An oversized title counts as ready, so the caller's Next reports Broken. Otherwise a kFind
    // is whole only once its title has arrived: a titleLength of 10 needs sizeof f + 10 bytes
    // buffered.
    if (f.kind == ChannelFrame::kFind) return f.titleLength > kMaxTitle || Buffered() >= sizeof f + f.titleLength;
    return true;
}

ChannelDecoder::Event ChannelDecoder::Next(ChannelFrame& frame, std::string& title) {
    if (broken_) return Event::Broken;
    if (Buffered() < sizeof(ChannelFrame)) return Event::NeedMore;
    ChannelFrame f;
    std::memcpy(&f, buffer_.data() + start_, sizeof f);
    if (f.kind == ChannelFrame::kFind) {
        if (f.titleLength > kMaxTitle) {
            broken_ = true;
            buffer_.clear();
            start_ = 0;
            return Event::Broken;
        }
        if (Buffered() < sizeof f + f.titleLength) return Event::NeedMore;
        title.assign(buffer_.data() + start_ + sizeof f, f.titleLength);
        start_ += sizeof f + f.titleLength;
        frame = f;
        return Event::Find;
    }
    if (f.kind == ChannelFrame::kSend) {
        start_ += sizeof f;
        frame = f;
        return Event::Send;
    }
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return Event::Broken;
}

}   // namespace Platform
