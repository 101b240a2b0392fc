// What the Qt benches share: their scratch files in TMPDIR, a file read
// whole, and a main that runs the benchmarks under a QApplication (offscreen
// unless a platform is set) and then removes the scratch files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

namespace bench {

inline std::string ScratchPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

inline std::string WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int RunUnderQt(int argc, char** argv, std::initializer_list<std::string> scratch) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& path : scratch) std::remove(path.c_str());
    return 0;
}

}   // namespace bench
