#include "run/RunSlots.h"

#include <array>

namespace {

std::array<TRunSlot, kSlotCount> RunSlots{};

}   // namespace

TRunSlot& RunSlot(int k) { return RunSlots[static_cast<std::size_t>(k)]; }

void ClearRunSlots() {
    for (TRunSlot& slot : RunSlots) {
        // A copy's gate no start took (the last program's) goes with its record.
        if (slot.CopyGate) CloseHandle(slot.CopyGate);
        slot = TRunSlot{};
    }
}
