// Speed and memory of the haystack codec, against the work it cannot avoid and against the
// bit-by-bit path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/haystack.h"
#include "core/haystack_reference.h"
#include "core/random.h"
#include "core/streams.h"
#include "paired.h"

namespace velumo {
namespace {

// Sixteen printable characters whose codes average 100.
constexpr char kCode[] = "Zn4~dKq{vX_e9}wl";
constexpr size_t kBlockBytes = size_t{1} << 20;
// The bit-by-bit path is compared with the fast one on this smaller block, both timed on it.
constexpr size_t kSmallBlockBytes = size_t{64} << 10;

struct Data {
    Data() {
        for (const char* c = kCode; *c != '\0'; ++c) password.AddChar(static_cast<uint8_t>(*c));
        block.resize(kBlockBytes);
        rng().bytes(block.data(), block.size());
        container = HaystackEncode(block, password, 81);
        bodyBytes = container.size() - container.find('\n') - 1;
        smallBlock = block.substr(0, kSmallBlockBytes);
        smallContainer = HaystackEncode(smallBlock, password, 81);
    }
    TPassword password;
    std::string block, container, smallBlock, smallContainer;
    size_t bodyBytes;
};

Data& data() {
    static Data d;
    return d;
}

std::string encodeBlock() { return HaystackEncode(data().block, data().password, 81); }

// The limit: drawing as many random bytes as the body holds from the program's generator,
// plus filling a freshly allocated buffer of the body's size.
void limit() {
    static std::unique_ptr<char[]> scratch(new char[64 * 1024]);
    for (size_t done = 0; done < data().bodyBytes; done += 64 * 1024) {
        rng().bytes(scratch.get(), std::min<size_t>(64 * 1024, data().bodyBytes - done));
        benchmark::DoNotOptimize(scratch.get());
    }
    std::unique_ptr<char[]> buffer(new char[data().bodyBytes]);
    std::memset(buffer.get(), '0', data().bodyBytes);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
}

// A stricter bound than the limit: the random bytes drawn straight into the fresh buffer.
void drawInto() {
    std::unique_ptr<char[]> buffer(new char[data().bodyBytes]);
    rng().bytes(buffer.get(), data().bodyBytes);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
}

// One pass over the body mapping every byte through a 256-entry table, into a bounded buffer.
void map() {
    const std::string_view body =
        std::string_view(data().container).substr(data().container.size() - data().bodyBytes);
    const DecodeTable& table = SymbolDecodeTable();
    static std::unique_ptr<uint8_t[]> out(new uint8_t[64 * 1024]);
    for (size_t at = 0; at < body.size(); at += 64 * 1024) {
        const size_t n = std::min<size_t>(64 * 1024, body.size() - at);
        for (size_t k = 0; k < n; ++k) out[k] = table[static_cast<uint8_t>(body[at + k])];
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
}

void EncodeVsLimit(benchmark::State& state) {
    bench::compareInRounds(state, limit, [] { benchmark::DoNotOptimize(encodeBlock().data()); });
}

void EncodeVsDrawInto(benchmark::State& state) {
    bench::compareInRounds(state, drawInto, [] { benchmark::DoNotOptimize(encodeBlock().data()); });
}

void DecodeVsMap(benchmark::State& state) {
    bench::compareInRounds(state, map, [] {
        benchmark::DoNotOptimize(HaystackDecode(data().container, data().password).data());
    });
}

// The bit-by-bit paths against the fast ones, on the smaller block: the ratio is the speedup.
void EncodeSpeedup(benchmark::State& state) {
    bench::compareInRounds(
        state,
        [] {
            benchmark::DoNotOptimize(HaystackEncode(data().smallBlock, data().password, 81).data());
        },
        [] {
            benchmark::DoNotOptimize(
                HaystackEncodeReference(data().smallBlock, data().password, 81).data());
        });
}

void DecodeSpeedup(benchmark::State& state) {
    bench::compareInRounds(
        state,
        [] {
            benchmark::DoNotOptimize(HaystackDecode(data().smallContainer, data().password).data());
        },
        [] {
            benchmark::DoNotOptimize(
                HaystackDecodeReference(data().smallContainer, data().password).data());
        });
}

// The resident memory an operation adds at its peak, in MiB; negative where unreadable.
template <typename Operation>
double peakMiB(Operation operation) {
    auto status = [](const char* field) {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field)));
        }
        return -1.0;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // restarts the peak from the present resident size
    }
    const double before = status("VmRSS:");
    operation();
    return (status("VmHWM:") - before) / 1024;
}

// The fastest of a few encodes and decodes of the block, for a comparison between two builds
// that a script runs in alternating processes.
int printRoundTimes() {
    double encode = 1e9, decode = 1e9;
    for (int k = 0; k < 3; ++k) {
        encode = std::min(encode,
                          bench::secondsOf([] { benchmark::DoNotOptimize(encodeBlock().data()); }));
        decode = std::min(
            decode, bench::secondsOf([] {
                benchmark::DoNotOptimize(HaystackDecode(data().container, data().password).data());
            }));
    }
    std::printf("round: encode_s=%.6f decode_s=%.6f\n", encode, decode);
    return 0;
}

}  // namespace
}  // namespace velumo

int main(int argc, char** argv) {
    using namespace velumo;
    if (argc == 2 && std::strcmp(argv[1], "--round-times") == 0) return printRoundTimes();
    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
        int rounds;
    };
    const Entry entries[] = {{"encode_vs_limit", EncodeVsLimit, 9},
                             {"encode_vs_draw_into", EncodeVsDrawInto, 5},
                             {"decode_vs_map", DecodeVsMap, 11},
                             {"encode_speedup", EncodeSpeedup, 3},
                             {"decode_speedup", DecodeSpeedup, 5}};
    for (const auto& [name, function, rounds] : entries) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    const double encodeAdds = peakMiB([] { benchmark::DoNotOptimize(encodeBlock().data()); });
    const double decodeAdds = peakMiB([] {
        std::string block = HaystackDecode(data().container, data().password);
        benchmark::DoNotOptimize(block.data());
    });
    std::printf(
        "Peak resident memory added: encode %.1f MiB (container %.1f MiB), decode %.1f "
        "MiB (block %.1f MiB)\n",
        encodeAdds, data().container.size() / 1048576.0, decodeAdds,
        (data().block.size() + 1) / 1048576.0);
    std::fflush(stdout);
    std::printf("Block %zu bytes, code \"%s\", container %zu bytes (body %zu)\n",
                data().block.size(), kCode, data().container.size(), data().bodyBytes);
    auto& r = runs.ratios;
    if (r.size() < 5) return 0;  // a filter left some out: no standing to report
    std::printf("Encode against random bytes drawn straight into a fresh buffer: %.2f\n",
                r["encode_vs_draw_into"]);
    std::printf(
        "codec: encode_vs_limit=%.2f decode_vs_limit=%.2f encode_speedup=%.2f "
        "decode_speedup=%.2f\n",
        r["encode_vs_limit"], r["decode_vs_map"], r["encode_speedup"], r["decode_speedup"]);
    return 0;
}
