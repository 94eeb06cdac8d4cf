// What the haystack's encoder and decoder share around their step loops: the header line,
// the lead-in, the refusals and the scaling of progress.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "haystack.h"
#include "password.h"

namespace velumo {

// Throws Error when the access code is empty, since every position is taken modulo Count.
void RequireAccessCode(const TPassword& password);

// The header line: the two header characters, the width in decimal, the sentence, CR LF.
std::string HeaderLine(int32_t h1, int32_t h2, int32_t width);

// The number of random bits before the first step for the header values h1 and h2.
int64_t LeadInBits(const TPassword& password, int32_t h1, int32_t h2);

// The values of a container's two header characters, which place the first step.
struct HeaderValues {
    int32_t a;
    int32_t b;
};

// The values of the header characters first and second; throws Error when they give a negative
// start position.
HeaderValues ValuesOfHeader(char first, char second);

// A container text taken apart: the header values and the body.
struct ContainerParts {
    int32_t a;
    int32_t b;
    std::string_view body;
};

// Splits a container text; throws Error when it is too short or its header gives a negative
// start position.
ContainerParts SplitContainer(std::string_view text);

// Shows progress on an optional sink, scaling 64-bit counts into its 32-bit range.
class ScaledProgress {
public:
    // Sets Max, Position 0 and Visible true on the sink, in that order.
    ScaledProgress(ProgressSink* sink, int64_t max);
    // Hides the display if Hide has not, on errors too.
    ~ScaledProgress();
    ScaledProgress(const ScaledProgress&) = delete;
    ScaledProgress& operator=(const ScaledProgress&) = delete;

    // Whether there is a sink to report to.
    bool active() const { return sink_ != nullptr; }
    // Shows a position on the scale of the max given.
    void Position(int64_t position) {
        if (sink_ == nullptr) return;
        const int64_t scaled =
            std::min<int64_t>(position >> shift_, std::numeric_limits<int32_t>::max());
        if (step_ > 0 && scaled > last_ - step_ && scaled < std::min(last_ + step_, max_)) return;
        last_ = scaled;
        sink_->Position(static_cast<int32_t>(scaled));
    }
    // Hides the display.
    void Hide();

private:
    ProgressSink* sink_;
    unsigned shift_ = 0;
    int64_t max_ = 0;   // on the sink's scale
    int64_t step_ = 0;  // the sink's Step
    int64_t last_ = 0;  // the last position reported
};

}  // namespace velumo
