// Lends a progress bar to the codec as its progress sink.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "core/haystack.h"

class QProgressBar;

namespace velumo::ui {

// Drives a QProgressBar from the codec's Max, Position and Visible.
class ProgressBarSink final : public ProgressSink {
public:
    // A sink that shows its values on bar, at most one new value per frame of clock.
    explicit ProgressBarSink(QProgressBar* bar, KeyClock clock = &monotonicMillis)
        : bar_(bar), clock_(std::move(clock)) {}
    void Max(int32_t max) override;
    void Position(int32_t position) override;
    void Visible(bool visible) override;

    // The shortest time between two values shown, in milliseconds: about a screen's frame.
    static constexpr int64_t kFrameMillis = 16;

private:
    // Shows a value on the bar when a frame has passed since the last one, or the bar is
    // full, and sets the band of values that would not move it.
    void show(int32_t position);

    QProgressBar* bar_;
    KeyClock clock_;
    int64_t step_ = 1;
    int64_t max_ = 0;
    // When a value was last shown; none since the last Max.
    bool shownYet_ = false;
    int64_t shownAt_ = 0;
};

}  // namespace velumo::ui
