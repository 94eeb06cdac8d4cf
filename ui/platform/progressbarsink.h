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

    // The shortest time between two values shown, in milliseconds: 25 a second move a bar
    // smoothly, and a repaint costs half a millisecond of the codec's time.
    static constexpr int64_t kFrameMillis = 40;
    // How long after the start the bar first shows a new value, in milliseconds.
    static constexpr int64_t kFirstShowMillis = 200;

private:
    // Shows a value on the bar when its time has come or the bar is full, and sets the band
    // of values that would not move it.
    void show(int32_t position);

    QProgressBar* bar_;
    KeyClock clock_;
    int64_t step_ = 1;
    int64_t max_ = 0;
    // Whether the first value since the last Max was set, and when the next one may be.
    bool started_ = false;
    int64_t nextShowAt_ = 0;
};

}  // namespace velumo::ui
