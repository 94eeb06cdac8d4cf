// The platform layer's pure parts: the error box's full stop, dialog filters, Windows-1252 text.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QSignalSpy>

#include "core/error.h"
#include "ui/platform/cp1252text.h"
#include "ui/platform/errorbox.h"
#include "ui/platform/opendialog.h"
#include "ui/platform/progressbarsink.h"

namespace velumo::ui {
namespace {

// A full stop is added only when the last character's code lies above the full stop's own: '/' and
// 'ß' get one, while ')', a space and '.' itself do not. An empty message stays empty.
TEST(ErrorBox, AddsAFullStopAfterCharactersAboveIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Datei a kann nicht geöffnet werden", "Datei a kann nicht geöffnet werden."},
        {"Maximum (0)", "Maximum (0)"},
        {"Schluss.", "Schluss."},
        {"Liste, ", "Liste, "},
        {"a/", "a/."},
        {"Grüß", "Grüß."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
}

TEST(OpenDialogFilter, BecomesQtNameFilters) {
    // The filter alternates label and pattern. A label that already shows its pattern is kept as
    // it is, and a bare label gets its pattern appended in parentheses, with the trailing space
    // trimmed.
    EXPECT_EQ(
        qtNameFilters(QStringLiteral("Textdateien (*.txt)|*.TXT|Alle Dateien |*")),
        (QStringList{QStringLiteral("Textdateien (*.txt)"), QStringLiteral("Alle Dateien (*)")}));
}

// Bytes 1 to 255 survive a round trip through QString. A character outside Windows-1252, even the
// line separator U+2028, throws.
TEST(Cp1252Text, RoundTripsEveryByteAndRefusesOtherCharacters) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string back;
    appendCp1252(cp1252ToQString(all), back);
    EXPECT_EQ(back, all);
    EXPECT_EQ(cp1252ToQString("\x80\xE4"), QStringLiteral("€ä"));

    for (const char* text : {"ab中", "ab😀", "ab\u2028"}) {
        std::string out = "x";
        EXPECT_THROW(appendCp1252(QString::fromUtf8(text), out), Error) << text;
        // What came before the refused character is kept, and nothing after it.
        EXPECT_EQ(out, "xab") << text;
        EXPECT_THROW(checkCp1252(QString::fromUtf8(text)), Error) << text;
    }
}

TEST(ProgressBarSink, ShowsAtMostAValuePerPixelAndFrameAndEndsFull) {
    // Milliseconds the clock moves on between two readings: a slow loop shows a value per
    // pixel, a fast one a value per frame.
    for (const int64_t tick : {ProgressBarSink::kFrameMillis, int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(tick);
        int64_t now = 0;
        QProgressBar bar;
        bar.resize(489, 17);
        QSignalSpy shown(&bar, &QProgressBar::valueChanged);
        ProgressBarSink sink(&bar, [&] { return now += tick; });
        for (const int32_t max : {80000, 7}) {
            shown.clear();
            sink.Max(max);
            sink.Position(0);
            sink.Visible(true);
            // Reporting one past the maximum still leaves the bar at max. Beyond the changes that
            // pixels and frames allow, two more values per run are tolerated.
            for (int32_t position = 1; position <= max + 1; ++position) sink.Position(position);
            EXPECT_EQ(bar.value(), max);
            const int64_t pixels = std::min<int64_t>(max, 489);
            const int64_t frames = tick == 0 ? 0 : pixels * tick / ProgressBarSink::kFrameMillis;
            EXPECT_LE(shown.count(), 2 * std::min(pixels, frames) + 2);
        }
        sink.Visible(false);
        EXPECT_TRUE(bar.isHidden());
    }
}

TEST(ProgressBarSink, FirstRepaintsAMomentAfterTheStartThenOncePerFrame) {
    int64_t now = 0;
    QProgressBar bar;
    bar.resize(100, 17);
    QSignalSpy shown(&bar, &QProgressBar::valueChanged);
    ProgressBarSink sink(&bar, [&] { return now; });
    sink.Max(100);  // a value per pixel
    sink.Position(0);
    sink.Visible(true);
    // Position 10 comes before the first-show delay and 30 within one frame of the last repaint,
    // so neither is shown. The spy sees the starting 0, then 20 and 40.
    const std::pair<int64_t, int32_t> reports[] = {
        {ProgressBarSink::kFirstShowMillis - 1, 10},
        {ProgressBarSink::kFirstShowMillis, 20},
        {ProgressBarSink::kFirstShowMillis + ProgressBarSink::kFrameMillis - 1, 30},
        {ProgressBarSink::kFirstShowMillis + ProgressBarSink::kFrameMillis, 40},
    };
    for (const auto& [at, position] : reports) {
        now = at;
        sink.Position(position);
    }
    QList<int> values;
    for (const auto& arguments : shown) values << arguments.at(0).toInt();
    EXPECT_EQ(values, (QList<int>{0, 20, 40}));
}

}  // namespace
}  // namespace velumo::ui
