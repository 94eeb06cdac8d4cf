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
    // A sink that shows its values on bar, at most one new value per kFrameMillis of clock.
    explicit ProgressBarSink(QProgressBar* bar, KeyClock clock = &monotonicMillis)
        : bar_(bar), clock_(std::move(clock)) {}
    void Max(int32_t max) override;
    void Position(int32_t position) override;
    void Visible(bool visible) override;
    // About a pixel of the bar.
    int32_t Step() const override { return static_cast<int32_t>(step_); }

    // The shortest time between two values shown, in milliseconds: 25 a second move a bar
    // smoothly, and a repaint costs half a millisecond of the codec's time.
    static constexpr int64_t kFrameMillis = 40;
    // How long after the start the bar first shows a new value, in milliseconds.
    static constexpr int64_t kFirstShowMillis = 200;

private:
    QProgressBar* bar_;
    KeyClock clock_;
    int64_t step_ = 1;
    int64_t max_ = 0;
    // The last value looked at; a value less than a step from it would not move the bar.
    int64_t seen_ = 0;
    // Whether the first value since the last Max was set, and when the next one may be.
    bool started_ = false;
    int64_t nextShowAt_ = 0;
};

}  // namespace velumo::ui
