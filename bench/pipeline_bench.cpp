// The whole save and open against the codec alone: what the block, the shuffle, the file and
// the rebuild add to HaystackEncode and HaystackDecode.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/haystack.h"
#include "core/pipeline.h"
#include "core/random.h"
#include "core/textblock.h"

namespace velumo {
namespace {

// Sixteen printable characters whose codes average 100, as in the codec's benchmark.
constexpr char kCode[] = "NadelImUeuhaufen";

struct Setup {
    Setup() {
        for (const char c : std::string(kCode)) password.AddChar(static_cast<uint8_t>(c));
        // 1 MiB of printable text in lines of 80 characters.
        lines.assign(1024 * 1024 / 80 + 1, std::string(80, ' '));
        for (auto& line : lines) {
            for (char& c : line) c = static_cast<char>(32 + RandomInt(95));
        }
        width = BlockWidth(lines);
        const std::string block = BuildBlock(lines, width);
        ShufflePositions(static_cast<int32_t>(block.size()), password, positions);
        scrambled = ApplyPositions(block, positions);
        container = dir.path().toStdString() + "/velumo1.txt";
        SaveLinesToContainer(lines, password, container, positions);
        text = ReadContainer(container, width);
    }
    // Key times come from a clock that stands still, so no pause shifts a character.
    TPassword password{[] { return int64_t{0}; }};
    std::vector<std::string> lines;
    int32_t width = 0;
    TDynamicArray positions;
    std::string scrambled;
    std::string text;
    QTemporaryDir dir;
    std::string container;
};

Setup& setup() {
    static Setup s;
    return s;
}

void Save(benchmark::State& state) {
    Setup& s = setup();
    TDynamicArray positions;
    for (auto _ : state) SaveLinesToContainer(s.lines, s.password, s.container, positions);
}

void Encode(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HaystackEncode(s.scrambled, s.password, s.width));
    }
}

void Open(benchmark::State& state) {
    Setup& s = setup();
    int32_t width = 0;
    std::string scrambled;
    TDynamicArray positions;
    for (auto _ : state) {
        OpenContainer(s.container, s.password, width, scrambled, positions);
        benchmark::DoNotOptimize(RebuildLines(scrambled, positions, width));
    }
}

void Decode(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) benchmark::DoNotOptimize(HaystackDecode(s.text, s.password));
}

// Each pair runs back to back, so that both sides of a ratio see the same machine.
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Encode)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps the fastest repetition of every benchmark while printing as usual.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.run_name.function_name;
            auto found = fastest.find(name);
            if (found == fastest.end() || seconds < found->second) fastest[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
};

}  // namespace
}  // namespace velumo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velumo::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.fastest;
    if (t.count("Save") && t.count("Encode") && t.count("Open") && t.count("Decode")) {
        std::printf("pipeline: save_vs_encode=%.2f open_vs_decode=%.2f\n", t["Save"] / t["Encode"],
                    t["Open"] / t["Decode"]);
    }
    return 0;
}
