// Compares two ways of doing a piece of work on a noisy machine.
//
// On a shared machine a run can stall for a while (the disk writes back, a neighbour takes the
// core) and the speed drifts by a third within seconds. Here the two ways run in alternating
// rounds over the same stretch of time, and each is judged by its fastest round: a stall only
// ever adds time, so the fastest round is the one nearest to the work's own cost, and both
// sides had the same chances of meeting the machine at its best.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace velumo::bench {

// Seconds that work takes.
template <typename Work>
double secondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times of a basis and a candidate, taken in rounds.
class PairedTimes {
public:
    // One round: basis() and candidate() each return the seconds of their timed part (set-up
    // left out). Every other round runs the candidate first, so neither always runs on the
    // caches and disk state the other left behind.
    template <typename Basis, typename Candidate>
    void round(Basis&& basis, Candidate&& candidate) {
        if (basis_.size() % 2 == 0) {
            basis_.push_back(basis());
            candidate_.push_back(candidate());
        } else {
            candidate_.push_back(candidate());
            basis_.push_back(basis());
        }
    }

    // The fastest rounds' seconds, and their ratio (0 before any round).
    double basisFastest() const { return fastest(basis_); }
    double candidateFastest() const { return fastest(candidate_); }
    double ratio() const { return basis_.empty() ? 0 : candidateFastest() / basisFastest(); }

private:
    static double fastest(const std::vector<double>& seconds) {
        return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end());
    }

    std::vector<double> basis_;
    std::vector<double> candidate_;
};

// Shows a comparison's fastest times and their ratio as the benchmark's counters.
inline void showTimes(benchmark::State& state, const PairedTimes& times) {
    state.counters["basis_ms"] = 1000 * times.basisFastest();
    state.counters["candidate_ms"] = 1000 * times.candidateFastest();
    state.counters["ratio"] = times.ratio();
}

// Runs a comparison as one benchmark, a round per iteration, timing basis() and candidate()
// whole.
template <typename Basis, typename Candidate>
void compareInRounds(benchmark::State& state, Basis basis, Candidate candidate) {
    PairedTimes times;
    for (auto _ : state) {
        times.round([&] { return secondsOf(basis); }, [&] { return secondsOf(candidate); });
    }
    showTimes(state, times);
}

// Shows the runs as usual and keeps the ratio of each comparison, by benchmark name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) {
                ratios[run.run_name.function_name] = ratio->second.value;
            }
        }
    }
    std::map<std::string, double> ratios;
};

}  // namespace velumo::bench
