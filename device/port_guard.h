// One device-library call at a time per port. The library is not safe against two requests for
// the same disk at once, and a request that hangs must not be joined by another one.
//
// A PortGuard is a turn at a port. The first guard of a port owns it and may call the library;
// guards claimed while it lives do not own the port and must not call it, but they count as
// pending work on the port until they end (a job that found the port busy still runs to its end,
// reading nothing). The disk scan, which talks to every port, has a slot of its own.
//
// Claiming never waits. A guard may be claimed on one thread and released on another (a wait
// dialog claims on the window thread and its job thread releases); the slots are guarded by a
// std::mutex, so ThreadSanitizer sees the hand-over.
//
//     PortGuard guard = PortGuard::claim(port);
//     if (guard.owns())
//         midPowerKeep(port, name);
//     // released when guard goes out of scope (or by guard.release())
#pragma once

class PortGuard {
public:
    // The scan's slot. Any port outside 0 to 7 means this slot too.
    static constexpr int Scan = -1;

    // Claims a turn at port; owns() tells whether the port was free.
    static PortGuard claim(int port);
    // True while any guard of the port (owning or not) has not been released.
    static bool busy(int port);

    PortGuard() = default;  // holds nothing
    PortGuard(PortGuard&& other) noexcept;
    PortGuard& operator=(PortGuard&& other) noexcept;
    PortGuard(const PortGuard&) = delete;
    PortGuard& operator=(const PortGuard&) = delete;
    ~PortGuard() { release(); }

    // True when this guard may call the library for its port.
    bool owns() const { return owns_; }
    // Ends the turn (no-op for an empty or released guard).
    void release();

private:
    explicit PortGuard(int slot, bool owns) : slot_(slot), owns_(owns) {}

    int slot_ = -1;  // -1: holds nothing
    bool owns_ = false;
};
