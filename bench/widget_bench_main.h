// The main of a benchmark that needs widgets: an offscreen application unless the caller picked a
// platform, then Google Benchmark with the command line's filters. `setUp` runs once the
// application exists, `tearDown` before it goes.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                               const std::function<void()>& tearDown = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return 0;
}
