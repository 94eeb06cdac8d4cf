// The whole save and open against the codec alone: what the block, the shuffle, the file and
// the rebuild add to HaystackEncode and HaystackDecode.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/haystack.h"
#include "core/pipeline.h"
#include "core/random.h"
#include "core/readfile.h"
#include "core/textblock.h"
#include "paired.h"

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
        text = ReadWholeFile(container);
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

// The whole save, writing the container, against encoding alone.
void SaveVsEncode(benchmark::State& state) {
    Setup& s = setup();
    TDynamicArray positions;
    bench::compareInRounds(
        state,
        [&] { benchmark::DoNotOptimize(HaystackEncode(s.scrambled, s.password, s.width).data()); },
        [&] { SaveLinesToContainer(s.lines, s.password, s.container, positions); });
}

// The whole open, reading the container and rebuilding its lines, against decoding alone.
void OpenVsDecode(benchmark::State& state) {
    Setup& s = setup();
    int32_t width = 0;
    std::string scrambled;
    TDynamicArray positions;
    bench::compareInRounds(
        state, [&] { benchmark::DoNotOptimize(HaystackDecode(s.text, s.password).data()); },
        [&] {
            OpenContainer(s.container, s.password, width, scrambled, positions);
            benchmark::DoNotOptimize(RebuildLines(scrambled, positions, width).data());
        });
}

// The fastest of a few saves and opens, for a comparison between two builds that a script runs
// in alternating processes.
int printRoundTimes() {
    Setup& s = setup();
    TDynamicArray positions;
    int32_t width = 0;
    std::string scrambled;
    double save = 1e9, open = 1e9;
    for (int k = 0; k < 3; ++k) {
        save = std::min(save, bench::secondsOf([&] {
                            SaveLinesToContainer(s.lines, s.password, s.container, positions);
                        }));
        open =
            std::min(open, bench::secondsOf([&] {
                         OpenContainer(s.container, s.password, width, scrambled, positions);
                         benchmark::DoNotOptimize(RebuildLines(scrambled, positions, width).data());
                     }));
    }
    std::printf("round: save_s=%.6f open_s=%.6f\n", save, open);
    return 0;
}

BENCHMARK(SaveVsEncode)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(OpenVsDecode)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
}  // namespace velumo

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--round-times") == 0) {
        return velumo::printRoundTimes();
    }
    benchmark::Initialize(&argc, argv);
    velumo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& r = reporter.ratios;
    if (r.count("SaveVsEncode") && r.count("OpenVsDecode")) {
        std::printf("pipeline: save_vs_encode=%.2f open_vs_decode=%.2f\n", r["SaveVsEncode"],
                    r["OpenVsDecode"]);
    }
    return 0;
}
