// Compares two ways of doing a piece of work on a noisy machine.
//
// On a shared machine a run can stall for a while (the disk writes back, a neighbour takes the
// core) and the speed drifts by a third within seconds. Here the two ways run in alternating
// rounds over the same stretch of time, and each is judged by its fastest round: a stall only
// ever adds time, so the fastest round is the one nearest to the work's own cost, and both
// sides had the same chances of meeting the machine at its best.
#pragma once

#include <algorithm>
#include <chrono>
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

}  // namespace velumo::bench
