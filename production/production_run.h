// The workers of one production run: one thread per port, each with its context and its channel
// back to the window thread. Knows nothing of widgets; the production tab drives it.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "production/port_run.h"
#include "util/program_info.h"

class ProductionRun {
public:
    using Body = std::function<void(PortRunContext&)>;

    ProductionRun();
    // Waits for every worker (each ends within its own steps; the outside command is ended).
    ~ProductionRun();
    ProductionRun(const ProductionRun&) = delete;
    ProductionRun& operator=(const ProductionRun&) = delete;

    // A fresh context for the port, its channel reset and wired to the progress window.
    PortRunContext& prepare(int port);
    // Starts body on a new thread for the port prepared last. A previous worker of the port must
    // have ended (joined first).
    void start(int port, Body body);
    PortChannel& channel(int port) { return channels_[port]; }
    bool started(int port) const { return threads_[port].joinable(); }

    // Joins the workers that have ended, or all of them (after telling them the station closes).
    void join(bool closing);

private:
    std::array<PortChannel, MaxPorts> channels_;
    std::array<std::unique_ptr<PortRunContext>, MaxPorts> contexts_;
    std::array<std::thread, MaxPorts> threads_;
    std::atomic<bool> closing_{false};
};
