#include "progressbarsink.h"

#include <QProgressBar>
#include <algorithm>
#include <limits>

namespace velumo::ui {

void ProgressBarSink::Max(int32_t max) {
    bar_->setMaximum(std::max(max, 0));
    // The codec reports far more often than the bar has pixels; a value is shown only when
    // it moves the bar by about a pixel, which keeps the reports nearly free.
    step_ = std::max<int64_t>(1, bar_->maximum() / std::max(bar_->width(), 1));
    shown_ = std::numeric_limits<int64_t>::min() / 2;
}

void ProgressBarSink::Position(int32_t position) {
    if (position < shown_ + step_ && position > shown_ - step_ && position < bar_->maximum()) {
        return;
    }
    shown_ = position;
    // The encoder's last value can lie one above the maximum; it shows as a full bar, where
    // Qt would ignore a value out of range.
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
}

void ProgressBarSink::Visible(bool visible) { bar_->setVisible(visible); }

}  // namespace velumo::ui
