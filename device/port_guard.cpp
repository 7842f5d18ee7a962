/*
 * Keeps a holder count per slot in a fixed array: ports 0 to MaxPorts - 1 each have a slot, and
 * every other number shares the last one. claim raises the count and marks the guard owning only
 * when the count was zero. busy reads the count, and release lowers it once per guard. A move
 * empties its source, so each claim is dropped exactly once.
 */
#include "device/port_guard.h"

#include <mutex>

#include "util/program_info.h"

namespace {

// Ports 0 to MaxPorts - 1, then the scan.
struct Slot {
    std::mutex lock;
    int holders = 0;
};
Slot g_slots[MaxPorts + 1];

int SlotOf(int port)
{
    // For example, Scan (-1) and MaxPorts itself both land on index MaxPorts.
    return port >= 0 && port < MaxPorts ? port : MaxPorts;
}

}  // namespace

PortGuard PortGuard::claim(int port)
{
    const int slot = SlotOf(port);
    std::lock_guard<std::mutex> hold(g_slots[slot].lock);
    const bool first = g_slots[slot].holders == 0;
    ++g_slots[slot].holders;
    return PortGuard(slot, first);
}

bool PortGuard::busy(int port)
{
    Slot& slot = g_slots[SlotOf(port)];
    std::lock_guard<std::mutex> hold(slot.lock);
    return slot.holders > 0;
}

PortGuard::PortGuard(PortGuard&& other) noexcept : slot_(other.slot_), owns_(other.owns_)
{
    other.slot_ = -1;
    other.owns_ = false;
}

PortGuard& PortGuard::operator=(PortGuard&& other) noexcept
{
    if (this != &other) {
        // Drops this guard's own turn first; taking over the other slot without that would leave
        // its count raised for ever.
        release();
        slot_ = other.slot_;
        owns_ = other.owns_;
        other.slot_ = -1;
        other.owns_ = false;
    }
    return *this;
}

void PortGuard::release()
{
    if (slot_ < 0)
        return;
    {
        std::lock_guard<std::mutex> hold(g_slots[slot_].lock);
        --g_slots[slot_].holders;
    }
    slot_ = -1;
    owns_ = false;
}
