#pragma once

// The main of a benchmark program whose cases make Qt widgets: a QApplication (offscreen when no X
// display is set, so that the cases that need none run anywhere), then Google Benchmark's own run.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

inline int RunWithQt(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
