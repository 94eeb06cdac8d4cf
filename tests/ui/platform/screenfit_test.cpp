// Fitting the windows into screens: the geometry as plain functions, then the real windows on
// the screen the test runs on (ctest runs the ScreenFit tests on several).
#include "ui/platform/screenfit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "ui/keyboard/entrywindow.h"
#include "ui/keyboard/keylayout.h"
#include "ui/velumo/scatteredlayout.h"
#include "ui/velumo/windowfixture.h"

namespace velumo::ui {
namespace {

TEST(ScreenGeometry, PlacingMovesAFrameAsLittleAsNeeded) {
    const QRect area(0, 27, 1366, 741);  // a panel along the top
    const struct {
        QRect frame;
        QPoint placed;
    } cases[] = {
        {{198, 175, 100, 100}, {198, 175}},    // fits where it is
        {{198, 175, 773, 983}, {198, 27}},     // too high: top edge on the area's
        {{1300, 700, 100, 100}, {1266, 668}},  // sticks out right and below
        {{-50, 0, 100, 100}, {0, 27}},         // sticks out left and above
        {{500, 100, 2000, 100}, {0, 100}},     // too wide: left edge on the area's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placeInside(c.frame, area), QRect(c.placed, c.frame.size())) << c.frame.x();
    }
}

// The main window (765 x 947, at 198, 175) and the entry window (758 x 881, centred) on the
// screens the program should serve, with the assumed frame.
TEST(ScreenGeometry, WindowsFitTheAvailableAreasOfCommonScreens) {
    const struct {
        QRect area;
        QSize mainSize;
        QPoint mainPlace;
        double entryScale;
    } cases[] = {
        {{0, 0, 1920, 1200}, {765, 947}, {198, 175}, 1.0},
        {{0, 0, 1920, 1040}, {765, 947}, {198, 57}, 1.0},        // 1080 with a bottom panel
        {{0, 0, 1536, 864}, {765, 828}, {198, 0}, 828 / 881.0},  // 1080 at 125 %
        {{0, 0, 1366, 768}, {765, 732}, {198, 0}, 732 / 881.0},
        {{0, 32, 1366, 736}, {765, 700}, {198, 32}, 700 / 881.0},
        {{0, 0, 1280, 720}, {765, 684}, {198, 0}, 684 / 881.0},
        {{0, 0, 1280, 800}, {765, 764}, {198, 0}, 764 / 881.0},  // 2560 x 1600 at 200 %
        {{0, 0, 640, 480}, {632, 444}, {0, 0}, 444 / 881.0},
    };
    for (const auto& c : cases) {
        const QSize main = fittedClientSize({765, 947}, kAssumedFrame, c.area.size());
        EXPECT_EQ(main, c.mainSize) << c.area.width() << "x" << c.area.height();
        const QRect frame(QPoint(198, 175), main.grownBy(kAssumedFrame));
        EXPECT_EQ(placeInside(frame, c.area).topLeft(), c.mainPlace);
        EXPECT_NEAR(fitScale({758, 881}, kAssumedFrame, c.area.size()), c.entryScale, 1e-9);
        // The main window's view pages by what its clamped client area holds.
        EXPECT_EQ(pageStepFor(main.height()), (main.height() - 40) / kCellHeight - 1);
    }
}

TEST(ScreenGeometry, ScaledKeysKeepTheirGapsAndStayInTheWindow) {
    const KeyGeometry layout = LayoutKeys(KeyLayout, 'A');
    for (const double scale : {1.0, 0.94, 0.8309, 0.776, 0.5}) {
        const QRect window = scaledRect({0, 0, 758, 881}, scale);
        for (size_t k = 0; k < layout.keys.size(); ++k) {
            const KeySpec& key = layout.keys[k];
            const QRect rect = scaledRect({key.left, key.top, key.width, kKeyHeight}, scale);
            EXPECT_TRUE(window.contains(rect)) << scale << " key " << k;
            if (k + 1 < layout.keys.size() && layout.keys[k + 1].top == key.top) {
                const KeySpec& next = layout.keys[k + 1];
                EXPECT_LT(rect.right() + 1,
                          scaledRect({next.left, next.top, next.width, 1}, scale).left())
                    << scale << " key " << k;
            }
        }
    }
    EXPECT_EQ(scaledRect({3, 222, 54, 54}, 1.0), QRect(3, 222, 54, 54));
}

TEST(ScreenGeometry, TheColumnScrollReachesTheLastColumn) {
    const struct {
        int32_t lineWidth;
        int windowWidth;
        int maximum;
    } cases[] = {{81, 597, 0}, {120, 870, 0}, {400, 1358, 210}, {100000, 1272, 99822}, {5, 20, 4}};
    for (const auto& c : cases) {
        const int maximum = columnScrollMaximumFor(c.lineWidth, c.windowWidth);
        EXPECT_EQ(maximum, c.maximum) << c.lineWidth;
        // At the maximum the last column lies whole left of the scroll bar, and no further
        // column would.
        const int lastX = cellOrigin(c.lineWidth - 1 - maximum, 0).x() + kCellWidth;
        if (c.windowWidth >= windowWidthFor(1)) {
            EXPECT_LE(lastX, scrollBarLeftFor(c.windowWidth)) << c.lineWidth;
            EXPECT_GT(lastX + kCellWidth, scrollBarLeftFor(c.windowWidth)) << c.lineWidth;
        }
    }
}

// True when some pixel of rect (in the widget's coordinates) is dark, as drawn characters are.
bool inkIn(const QImage& image, QRect rect) {
    const qreal density = image.devicePixelRatio();
    const QRect pixels =
        QRect((QPointF(rect.topLeft()) * density).toPoint(), rect.size() * density) & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) return true;
        }
    }
    return false;
}

QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class ScreenFit : public testing::WindowTest {};

TEST_F(ScreenFit, MainWindowLiesInsideTheAvailableArea) {
    MainWindow& window = readyForm();
    const QRect area = availableArea();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << area.height();
    const QMargins frame = frameMarginsOf(window);
    if (area.height() >= 947 + frame.top() + frame.bottom() + 175) {
        EXPECT_EQ(window.geometry().size(), QSize(765, 947));
        EXPECT_EQ(window.pos(), QPoint(198, 175));
    }
    for (const char* name : {"textEdit", "viewButton", "editButton", "loadButton"}) {
        EXPECT_TRUE(window.rect().contains(control(name)->geometry())) << name;
    }
}

TEST_F(ScreenFit, EntryWindowScalesToFitAndItsKeysAndDialsEnterAsAtFullSize) {
    TPassword store;
    EntryWindow entry(store);
    entry.buildKeys(KeyLayout);
    entry.useFixedFrameCentred();
    entry.show();
    entry.findChild<QTimer*>("dialTimer")->stop();
    const QRect area = availableArea();
    // The window is fitted before it has a frame of its own.
    const double scale = fitScale({758, 881}, kAssumedFrame, area.size());
    EXPECT_DOUBLE_EQ(entry.scale(), scale);
    EXPECT_TRUE(area.contains(entry.frameGeometry()));
    EXPECT_EQ(entry.size(), scaledRect({0, 0, 758, 881}, scale).size());
    for (KeyPanel* key : entry.keyPanels()) EXPECT_TRUE(entry.rect().contains(key->geometry()));

    const std::vector<KeyPanel*>& keys = entry.keyPanels();
    QTest::mouseClick(keys.front(), Qt::LeftButton);  // "!"
    QTest::mouseClick(keys.back(), Qt::LeftButton);   // "Ú"
    // A press on the surface picks from the dial of the column it falls in at scale 1: the
    // hands of dials 2 and 4 point at their second and third characters.
    entry.setDialAngles({0.0f, 0.785375f, 0.0f, 2 * 6.283f / 9});
    for (int dial : {2, 4}) {
        const QPoint at = scaledRect({dialCentreX(dial), 200, 1, 1}, scale).topLeft();
        QTest::mouseClick(&entry, Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store.CharAt(1), '!');
    EXPECT_EQ(store.CharAt(2), 0xDA);
    EXPECT_EQ(store.CharAt(3), 'B');
    EXPECT_EQ(store.CharAt(4), 'T');
}

TEST_F(ScreenFit, ViewReachesEveryRowAndColumnByBarsWheelAndKeys) {
    std::vector<std::string> lines(150, "Zeile");
    lines[7] = std::string(399, ' ') + "E";  // nothing but the "E" in the last column
    writeContainer(lines);
    MainWindow& window = readyForm();
    click("viewButton");
    ASSERT_TRUE(errors.isEmpty());
    ASSERT_EQ(window.lineWidth(), 401);

    const QRect area = availableArea();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    auto* rows = control<QScrollBar>("scrollBar");
    auto* columns = control<QScrollBar>("columnScrollBar_");
    EXPECT_TRUE(window.rect().contains(rows->geometry()));
    EXPECT_EQ(rows->x(), scrollBarLeftFor(window.width()));
    EXPECT_EQ(rows->pageStep(), pageStepFor(window.height()));
    // The canvas has the screen's density and the window's size, whatever the text's width.
    const QImage& canvas = window.canvas().image();
    EXPECT_EQ(canvas.devicePixelRatio(), window.devicePixelRatioF());
    EXPECT_EQ(canvas.size(), window.size() * window.devicePixelRatioF());

    // 401 columns need 2837 pixels, more than any of the screens has.
    ASSERT_TRUE(columns->isVisible());
    EXPECT_TRUE(window.rect().contains(columns->geometry()));
    EXPECT_EQ(columns->maximum(), columnScrollMaximumFor(401, window.width()));
    sleeps.clear();
    columns->setValue(columns->maximum());
    EXPECT_TRUE(sleeps.empty());  // sideways at full speed, even at the top
    const int shownE = 399 - columns->maximum();
    EXPECT_TRUE(
        inkIn(window.canvas().image(), {cellOrigin(shownE, 7), QSize(kCellWidth, kCellHeight)}));
    EXPECT_FALSE(inkIn(window.canvas().image(),
                       {cellOrigin(shownE - 1, 7), QSize(kCellWidth, kCellHeight)}));
    // The block's last column (filler) lies whole left of the scroll bar.
    EXPECT_LE(cellOrigin(shownE + 2, 7).x(), rows->x());

    ASSERT_TRUE(rows->hasFocus());
    const struct {
        Qt::Key key;
        int value;
    } keys[] = {{Qt::Key_PageDown, rows->pageStep()},
                {Qt::Key_Down, rows->pageStep() + 1},
                {Qt::Key_Up, rows->pageStep()},
                {Qt::Key_End, rows->maximum()},
                {Qt::Key_Home, 0}};
    for (const auto& k : keys) {
        QTest::keyClick(rows, k.key);
        EXPECT_EQ(rows->value(), k.value) << k.key;
    }
    QTest::keyClick(rows, Qt::Key_Left);
    EXPECT_EQ(columns->value(), columns->maximum() - 1);

    const auto turnWheel = [&](QPoint delta) {
        const QPointF at(window.width() / 2, window.height() / 2);
        QWheelEvent wheel(at, window.mapToGlobal(at), {}, delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &wheel);
    };
    turnWheel({0, -120});  // one notch down
    EXPECT_EQ(rows->value(), 3);
    turnWheel({0, -60});  // half a notch waits for the other half
    EXPECT_EQ(rows->value(), 3);
    turnWheel({0, -60});
    EXPECT_EQ(rows->value(), 6);
    turnWheel({120, 0});  // a notch left
    EXPECT_EQ(columns->value(), columns->maximum() - 4);
}

// A width of 100,000 in a hand-edited header would make a window, and a canvas, 700,030 pixels
// wide; the view stays on the screen and scrolls sideways.
TEST_F(ScreenFit, AHandEditedLineWidthKeepsTheWindowAndCanvasOnTheScreen) {
    writeContainer({"kurz", "Zeilen"});
    std::string bytes = readFile(dir.filePath(QStringLiteral("velumo1.txt")));
    bytes.replace(2, bytes.find(';', 2) - 2, "100000");  // after the two header characters
    writeFile(QStringLiteral("velumo1.txt"), bytes);
    MainWindow& window = readyForm();
    click("viewButton");
    ASSERT_TRUE(errors.isEmpty());
    ASSERT_EQ(window.lineWidth(), 100000);
    EXPECT_TRUE(availableArea().contains(window.frameGeometry()));
    EXPECT_EQ(window.canvas().image().size(), window.size() * window.devicePixelRatioF());
    auto* columns = control<QScrollBar>("columnScrollBar_");
    EXPECT_TRUE(columns->isVisible());
    EXPECT_EQ(columns->maximum(), columnScrollMaximumFor(100000, window.width()));
}

}  // namespace
}  // namespace velumo::ui
