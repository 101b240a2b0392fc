#include "run/RunSlots.h"

#include <array>

namespace {

std::array<TRunSlot, kSlotCount> RunSlots{};

}   // namespace

TRunSlot& RunSlot(int k) { return RunSlots[static_cast<std::size_t>(k)]; }

void ClearRunSlots() {
    for (TRunSlot& slot : RunSlots) slot = TRunSlot{};
}
