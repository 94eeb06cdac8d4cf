#include "progressbarsink.h"

#include <QProgressBar>
#include <algorithm>

namespace velumo::ui {

void ProgressBarSink::Max(int32_t max) {
    bar_->setMaximum(std::max(max, 0));
    max_ = bar_->maximum();
    // The codec reports far more often than the bar has pixels; a value is looked at only
    // when it moves the bar by about a pixel, which keeps the reports nearly free.
    step_ = std::max<int64_t>(1, max_ / std::max(bar_->width(), 1));
    started_ = false;
}

void ProgressBarSink::Position(int32_t position) {
    if (started_ && position > seen_ - step_ && position < std::min(seen_ + step_, max_)) return;
    seen_ = position;
    // QProgressBar repaints itself at once for a value that moves it, and the codec's loops
    // let no event loop run; a value per pixel would cost hundreds of repaints a second.
    const int64_t now = clock_();
    if (started_ && now < nextShowAt_ && position < max_) return;
    // The codec sets its first value while the bar is still hidden; the bar first repaints a
    // moment later, so an operation too short to follow does not flash it.
    nextShowAt_ = now + (started_ ? kFrameMillis : kFirstShowMillis);
    started_ = true;
    // The encoder's last value can lie one above the maximum; it shows as a full bar, where
    // Qt would ignore a value out of range.
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
}

void ProgressBarSink::Visible(bool visible) { bar_->setVisible(visible); }

}  // namespace velumo::ui
