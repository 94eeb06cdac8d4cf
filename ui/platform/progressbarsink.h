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
    QProgressBar* bar_;
    int64_t step_ = 1;
    int64_t shown_ = 0;
};

}  // namespace velumo::ui
