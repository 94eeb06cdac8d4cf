#include "progressbarsink.h"

#include <QProgressBar>
#include <algorithm>

namespace velumo::ui {

void ProgressBarSink::Max(int32_t max) { bar_->setMaximum(std::max(max, 0)); }

void ProgressBarSink::Position(int32_t position) {
    // The encoder's last value can lie one above the maximum; it shows as a full bar, where
    // Qt would ignore a value out of range.
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
}

void ProgressBarSink::Visible(bool visible) { bar_->setVisible(visible); }

}  // namespace velumo::ui
