// Compares two ways of doing a piece of work on a noisy machine.
//
// The speed of a shared machine drifts by a third within seconds, so two benchmarks run one
// after the other can be compared only loosely. Here the two run in rounds, one right after
// the other, and each round gives one ratio; the median of those ratios ignores the rounds a
// stall hit on one side only.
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
        double b;
        double c;
        if (basis_.size() % 2 == 0) {
            b = basis();
            c = candidate();
        } else {
            c = candidate();
            b = basis();
        }
        basis_.push_back(b);
        candidate_.push_back(c);
    }

    // The median of the candidate's time over the basis's time within a round.
    double ratio() const {
        std::vector<double> ratios;
        for (size_t i = 0; i < basis_.size(); ++i) ratios.push_back(candidate_[i] / basis_[i]);
        return median(ratios);
    }
    double basisMedian() const { return median(basis_); }
    double candidateMedian() const { return median(candidate_); }

private:
    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::vector<double> basis_;
    std::vector<double> candidate_;
};

}  // namespace velumo::bench
