// The main window's own cost beside the core: save and edit through the window against the
// pipeline alone, and a drawing pass against drawing its visible characters directly.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/pipeline.h"
#include "core/random.h"
#include "core/textblock.h"
#include "ui/velumo/cellpainter.h"
#include "ui/velumo/scatteredlayout.h"
#include "ui/velumo/tformmain.h"

namespace {

using velumo::TDynamicArray;
using velumo::TPassword;
using velumo::ui::TFormMain;

constexpr char kCode[] = "Heuhaufen";

// Answers every run of the file dialog with one file.
class AnsweringDialog final : public velumo::ui::OpenDialog {
public:
    explicit AnsweringDialog(QString answer) : answer_(std::move(answer)) {}
    bool execute(QWidget*) override {
        fileName = answer_;
        return true;
    }

private:
    QString answer_;
};

// A text of 1 MiB in lines of varying length, Windows-1252 letters included.
struct Fixture {
    QTemporaryDir dir;
    QString plainPath;
    std::string containerPath;
    std::vector<std::string> lines;

    Fixture() {
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz \xE4\xF6\xFC\xDF ABC.,";
        std::string text;
        while (text.size() < (size_t{1} << 20)) {
            std::string line;
            const uint32_t length = 40 + velumo::RandomInt(60);
            for (uint32_t i = 0; i < length; ++i)
                line += alphabet[velumo::RandomInt(alphabet.size())];
            lines.push_back(line);
            text += line + "\r\n";
        }
        plainPath = dir.filePath(QStringLiteral("plain.txt"));
        QFile file(plainPath);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        QDir::setCurrent(dir.path());
        containerPath = dir.filePath(QStringLiteral("velumo1.txt")).toStdString();
    }

    static void enterCode(TPassword& password) {
        password.Wipe();
        for (const char* c = kCode; *c; ++c) password.AddChar(static_cast<uint8_t>(*c));
    }

    // A shown window in Ready whose dialog answers with the plain text file.
    std::unique_ptr<TFormMain> readyWindow() {
        velumo::ui::TFormMainOptions options;
        options.programPath = [this] { return dir.filePath(QStringLiteral("velumo1")); };
        options.askAccessCode = &enterCode;
        options.openDialog = std::make_shared<AnsweringDialog>(plainPath);
        options.showError = [](const QString& text) {
            std::fprintf(stderr, "error box: %s\n", qPrintable(text));
        };
        options.sleep = [](int) {};
        auto form = std::make_unique<TFormMain>(std::move(options));
        form->show();
        form->Timer1Timer();
        return form;
    }

    void ensureContainer() {
        if (QFile::exists(QString::fromStdString(containerPath))) return;
        TPassword password;
        enterCode(password);
        TDynamicArray table;
        velumo::SaveLinesToContainer(lines, password, containerPath, table);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

template <typename T>
T* control(TFormMain& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

void BM_SavePipeline(benchmark::State& state) {
    Fixture& f = fixture();
    TPassword password;
    Fixture::enterCode(password);
    for (auto _ : state) {
        TDynamicArray table;
        velumo::SaveLinesToContainer(f.lines, password, f.containerPath, table);
    }
}

void BM_SaveWindow(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = f.readyWindow();
        control<QPushButton>(*form, "Button3")->click();
        state.ResumeTiming();
        control<QPushButton>(*form, "ButtonSave")->click();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void BM_EditPipeline(benchmark::State& state) {
    Fixture& f = fixture();
    f.ensureContainer();
    TPassword password;
    Fixture::enterCode(password);
    for (auto _ : state) {
        int32_t lineWidth = 0;
        std::string scrambled;
        TDynamicArray table;
        velumo::OpenContainer("velumo1.txt", password, lineWidth, scrambled, table);
        auto lines = velumo::RebuildLines(scrambled, table, lineWidth);
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_EditWindow(benchmark::State& state) {
    Fixture& f = fixture();
    f.ensureContainer();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = f.readyWindow();
        state.ResumeTiming();
        control<QPushButton>(*form, "Button2")->click();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

// A window showing the view at scroll position 1.
std::unique_ptr<TFormMain>& viewedWindow() {
    static std::unique_ptr<TFormMain> form = [] {
        Fixture& f = fixture();
        f.ensureContainer();
        auto window = f.readyWindow();
        control<QPushButton>(*window, "Button1")->click();
        control<QScrollBar>(*window, "ScrollBar1")->setValue(1);
        return window;
    }();
    return form;
}

void BM_PassAtRow1(benchmark::State& state) {
    TFormMain& form = *viewedWindow();
    for (auto _ : state) form.ScrollBar1Change();
}

void BM_DrawVisibleAtRow1(benchmark::State& state) {
    TFormMain& form = *viewedWindow();
    struct Cell {
        QPoint origin;
        uint8_t ch;
    };
    std::vector<Cell> cells;
    const int64_t lastRow = velumo::ui::extraRowsFor(form.height());
    for (size_t i = 0; i < form.scrambled().size() && i < form.positions().size(); ++i) {
        const auto cell = velumo::ui::cellOfPosition(form.positions()[i], form.lineWidth());
        const auto ch = static_cast<uint8_t>(form.scrambled()[i]);
        const int64_t row = cell.row - 1;
        if (row < 0 || row > lastRow || ch <= 32) continue;
        cells.push_back(
            {velumo::ui::cellOrigin(static_cast<int>(cell.column), static_cast<int>(row)), ch});
    }
    for (auto _ : state) {
        {
            QPainter painter = form.canvas().begin();
            velumo::ui::CellPainter painterOfCells(painter, QColor(250, 250, 255));
            for (const Cell& c : cells) painterOfCells.draw(c.origin, c.ch);
        }
        // The drawing reaches the screen, as a pass's does before the next one begins.
        QCoreApplication::processEvents();
    }
    state.counters["characters"] = static_cast<double>(cells.size());
}

BENCHMARK(BM_SavePipeline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditPipeline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PassAtRow1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawVisibleAtRow1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Shows the runs as usual and keeps each one's time per iteration for the summary.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const double den = reporter.seconds[b];
        return den > 0 ? reporter.seconds[a] / den : 0.0;
    };
    viewedWindow().reset();
    std::printf("window: save_vs_pipeline=%.2f edit_vs_pipeline=%.2f fast_pass_vs_draw=%.2f\n",
                ratio("BM_SaveWindow", "BM_SavePipeline"),
                ratio("BM_EditWindow", "BM_EditPipeline"),
                ratio("BM_PassAtRow1", "BM_DrawVisibleAtRow1"));
    return 0;
}
