// The threads of a production run.
#include "production/production_run.h"

#include "device/port_guard.h"
#include "util/tool.h"

ProductionRun::ProductionRun() = default;

ProductionRun::~ProductionRun()
{
    join(true);
}

PortRunContext& ProductionRun::prepare(int port)
{
    if (threads_[port].joinable())
        threads_[port].join();
    channels_[port].reset();
    contexts_[port] = std::make_unique<PortRunContext>();
    PortRunContext& c = *contexts_[port];
    c.port = port;
    c.channel = &channels_[port];
    c.processNow = &ProgramInfo.ProcessNow[port];
    c.processMax = &ProgramInfo.ProcessMax[port];
    c.closing = &closing_;
    return c;
}

void ProductionRun::start(int port, Body body)
{
    closing_ = false;
    PortRunContext* context = contexts_[port].get();
    threads_[port] = std::thread([context, body = std::move(body)] {
        // The worker holds its port's turn from its first library call to its result; a port
        // still held by a job that was given up is not called at all.
        PortGuard guard = PortGuard::claim(context->port);
        if (!guard.owns()) {
            PortLog(context->port, QStringLiteral("Port busy: an earlier device job has not returned"));
            Thread_SetResult(*context, MPSTATUS::MID_OPEN);
            return;
        }
        body(*context);
    });
}

void ProductionRun::join(bool closing)
{
    if (closing)
        closing_ = true;
    for (int port = 0; port < MaxPorts; ++port) {
        if (!threads_[port].joinable())
            continue;
        // Without closing only ports whose result is in are joined; their report may still be
        // on its way, which takes milliseconds.
        if (closing || channels_[port].code() != MPSTATUS::RUNNING)
            threads_[port].join();
    }
}
