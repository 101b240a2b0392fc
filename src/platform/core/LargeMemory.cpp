#include "platform/core/LargeMemory.h"

#include <cstdint>

#include <malloc.h>
#include <sys/mman.h>

namespace Platform {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this the room holds at most a large page or two: not worth the hint.
constexpr std::size_t kLargeFrom = std::size_t{4} << 20;

// Blocks from this size on are mapped on their own and unmapped when freed,
// from the program's start: the allocator would otherwise raise this bound
// to the size of each large block freed, keep the next ones (a text, its
// copy for a run) in the heaps of the threads that made them, and never hand
// that memory back once the text is gone.
constexpr int kMappedFrom = 4 << 20;
const bool g_mappedFromFixed = ::mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 1;
}   // namespace

void ReserveLarge(std::string& text, std::size_t size) {
    if (size <= text.capacity()) return;
    text.reserve(size);
    if (text.capacity() < kLargeFrom) return;
    // The whole large pages inside the room, from the first byte not yet
    // written on (what the string holds already is in place as it is).
    const auto from = reinterpret_cast<std::uintptr_t>(text.data()) + text.size();
    const auto to = reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity();
    const std::uintptr_t first = (from + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
    const std::uintptr_t last = to & ~std::uintptr_t{kLargePage - 1};
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void GiveBackFreeMemory() { ::malloc_trim(0); }

}   // namespace Platform
