// Lends a progress bar to the codec as its progress sink.
#pragma once

#include <cstdint>

#include "core/haystack.h"

class QProgressBar;

namespace velumo::ui {

// Drives a QProgressBar from the codec's Max, Position and Visible.
class ProgressBarSink final : public ProgressSink {
public:
    // A sink that shows its values on bar.
    explicit ProgressBarSink(QProgressBar* bar) : bar_(bar) {}
    void Max(int32_t max) override;
    void Position(int32_t position) override;
    void Visible(bool visible) override;

private:
    // Shows a value on the bar and sets the band of values that would not move it.
    void show(int32_t position);

    QProgressBar* bar_;
    int64_t step_ = 1;
    int64_t max_ = 0;
    // Values strictly between these two leave the bar as it is.
    int64_t quietBelow_ = 0;
    int64_t quietAbove_ = 0;
};

}  // namespace velumo::ui
