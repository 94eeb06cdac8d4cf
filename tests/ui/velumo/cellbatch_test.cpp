// Characters of the scattered view drawn in batches onto a canvas, without a main window.
#include "ui/velumo/cellbatch.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "ui/platform/retainedcanvas.h"
#include "ui/velumo/windowfixture.h"

namespace velumo::ui::testing {
namespace {

// `owner` is built first, so the canvas's parent exists when `canvas` is made. The batch gets
// `background` by name, so a test can change it after the batch is made and still see the change
// take effect.
class CellBatchTest : public ::testing::Test {
public:
    QWidget owner;
    RetainedCanvas canvas{&owner, Qt::white};
    QColor background = Qt::white;

    CellBatchTest() { owner.resize(100, 60); }
    // Asks whether any pixel in the given cell's rectangle of the canvas image differs from the
    // fill.
    bool inkAt(int column, int row) { return inkIn(canvas.image(), cellRect(column, row)); }
};

TEST_F(CellBatchTest, DrawsWhatWaitsAtAFlushOnTheBackgroundOfThatMoment) {
    CellBatch batch(canvas, background);
    batch.draw(cellOrigin(0, 0), 'x');
    batch.draw(cellOrigin(2, 1), 'o');
    // Queued characters stay off the canvas until `flush`.
    EXPECT_FALSE(inkAt(0, 0));
    background = Qt::yellow;
    batch.flush();
    EXPECT_TRUE(inkAt(0, 0));
    EXPECT_TRUE(inkAt(2, 1));
    EXPECT_FALSE(inkAt(1, 0));
    // The cell's origin shows yellow, the colour `background` held at the flush, not the white it
    // held when the characters were queued.
    EXPECT_EQ(canvas.image().pixelColor(cellOrigin(2, 1)), QColor(Qt::yellow));
}

TEST_F(CellBatchTest, DropForgetsWhatWaits) {
    CellBatch batch(canvas, background);
    batch.draw(cellOrigin(0, 0), 'x');
    // After `drop` only the character queued later, 'y', reaches the canvas.
    batch.drop();
    batch.draw(cellOrigin(1, 0), 'y');
    batch.flush();
    EXPECT_FALSE(inkAt(0, 0));
    EXPECT_TRUE(inkAt(1, 0));
}

TEST_F(CellBatchTest, AFullBatchDrawsItself) {
    CellBatch batch(canvas, background);
    // `kCapacity` - 1 queued characters stay off the canvas; the draw that fills the batch makes
    // it draw without a `flush`.
    for (size_t i = 1; i < CellBatch::kCapacity; ++i) batch.draw(cellOrigin(0, 0), 'x');
    EXPECT_FALSE(inkAt(0, 0));
    batch.draw(cellOrigin(0, 0), 'x');
    EXPECT_TRUE(inkAt(0, 0));
}

}  // namespace
}  // namespace velumo::ui::testing
