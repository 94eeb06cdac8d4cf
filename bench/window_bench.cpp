// The main window's own cost beside the core: save and edit through the window against the
// pipeline alone, and a drawing pass against drawing its visible characters directly; and the
// cost of wiping freed memory, which the benchmark does as the program does. Each comparison
// runs its two sides in alternating rounds (see paired.h).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/wipeonfree.h"
#include "core/pipeline.h"
#include "core/random.h"
#include "core/textblock.h"
#include "paired.h"
#include "ui/velumo/cellpainter.h"
#include "ui/velumo/mainwindow.h"
#include "ui/velumo/scatteredlayout.h"

namespace {

using velumo::TDynamicArray;
using velumo::TPassword;
using velumo::ui::MainWindow;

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

QString memoryFolder() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// Lines of shortest to longest characters, Windows-1252 letters included, that make a text of
// about size bytes with their CR LF breaks.
std::vector<std::string> randomLines(size_t size, uint32_t shortest, uint32_t longest) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz \xE4\xF6\xFC\xDF ABC.,";
    std::vector<std::string> lines;
    for (size_t total = 0; total < size;) {
        std::string line(shortest + velumo::RandomInt(longest - shortest + 1), ' ');
        for (char& c : line) c = alphabet[velumo::RandomInt(alphabet.size())];
        total += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

// A text of 1 MiB in lines of varying length.
struct Fixture {
    // In memory where the system offers it: the disk adds the same work to both sides, but
    // on a shared machine it takes from 0.3 to 0.9 s to write back the same container, which
    // buries the window's own cost; without it the comparison is also the stricter one.
    QTemporaryDir dir{memoryFolder() + QStringLiteral("/velumo-window-bench-XXXXXX")};
    QString plainPath;
    std::string containerPath;
    std::vector<std::string> lines;

    Fixture() : lines(randomLines(size_t{1} << 20, 40, 99)) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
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

    // A shown window in Ready whose dialog answers with the plain text file; it pauses as the
    // program does only where asked, for the pauses would bury what else is measured.
    std::unique_ptr<MainWindow> readyWindow(bool pauses = false) {
        velumo::ui::MainWindowOptions options;
        options.programPath = [this] { return dir.filePath(QStringLiteral("velumo1")); };
        options.askAccessCode = &enterCode;
        options.openDialog = std::make_shared<AnsweringDialog>(plainPath);
        options.showError = [](const QString& text) {
            std::fprintf(stderr, "error box: %s\n", qPrintable(text));
        };
        if (!pauses) options.sleep = [](int) {};
        auto form = std::make_unique<MainWindow>(std::move(options));
        form->show();
        form->askAccessCodeOnce();
        // On the screen before anything is timed, as a user sees it before a click.
        QCoreApplication::processEvents();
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
T* control(MainWindow& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

// A save through the window against the pipeline alone, writing the same container.
void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    // Every save then replaces a container, which costs more than writing the first one.
    f.ensureContainer();
    TPassword password;
    Fixture::enterCode(password);
    velumo::bench::PairedTimes times;
    for (auto _ : state) {
        times.round(
            [&] {
                return velumo::bench::secondsOf([&] {
                    TDynamicArray table;
                    velumo::SaveLinesToContainer(f.lines, password, f.containerPath, table);
                });
            },
            [&] {
                auto form = f.readyWindow();
                control<QPushButton>(*form, "loadButton")->click();
                QCoreApplication::processEvents();
                return velumo::bench::secondsOf(
                    [&] { control<QPushButton>(*form, "saveButton")->click(); });
            });
    }
    velumo::bench::showTimes(state, times);
}

// An edit through the window against opening the container and rebuilding its lines alone.
void BM_Edit(benchmark::State& state) {
    Fixture& f = fixture();
    f.ensureContainer();
    TPassword password;
    Fixture::enterCode(password);
    velumo::bench::PairedTimes times;
    for (auto _ : state) {
        times.round(
            [&] {
                return velumo::bench::secondsOf([&] {
                    int32_t lineWidth = 0;
                    std::string scrambled;
                    TDynamicArray table;
                    velumo::OpenContainer("velumo1.txt", password, lineWidth, scrambled, table);
                    auto lines = velumo::RebuildLines(scrambled, table, lineWidth);
                    benchmark::DoNotOptimize(lines.data());
                });
            },
            [&] {
                auto form = f.readyWindow();
                return velumo::bench::secondsOf(
                    [&] { control<QPushButton>(*form, "editButton")->click(); });
            });
    }
    velumo::bench::showTimes(state, times);
}

// A drawing pass at scroll position 1 against drawing the characters it shows one by one onto
// the same canvas, without walking the block.
void BM_FastPass(benchmark::State& state) {
    Fixture& f = fixture();
    f.ensureContainer();
    auto form = f.readyWindow();
    control<QPushButton>(*form, "viewButton")->click();
    control<QScrollBar>(*form, "scrollBar")->setValue(1);

    struct Cell {
        QPoint origin;
        uint8_t ch;
    };
    std::vector<Cell> cells;
    const int64_t lastRow = velumo::ui::extraRowsFor(form->height());
    for (size_t i = 0; i < form->scrambled().size() && i < form->positions().size(); ++i) {
        const auto cell = velumo::ui::cellOfPosition(form->positions()[i], form->lineWidth());
        const auto ch = static_cast<uint8_t>(form->scrambled()[i]);
        const int64_t row = cell.row - 1;
        if (row < 0 || row > lastRow || ch <= 32) continue;
        cells.push_back(
            {velumo::ui::cellOrigin(static_cast<int>(cell.column), static_cast<int>(row)), ch});
    }
    // A pass takes some 10 ms; a round times several, so the clock's grain and a single
    // preemption weigh little.
    constexpr int kRuns = 5;
    velumo::bench::PairedTimes times;
    for (auto _ : state) {
        times.round(
            [&] {
                return velumo::bench::secondsOf([&] {
                    for (int run = 0; run < kRuns; ++run) {
                        {
                            QPainter painter = form->canvas().begin();
                            velumo::ui::CellPainter painterOfCells(painter, QColor(250, 250, 255));
                            for (const Cell& c : cells) painterOfCells.draw(c.origin, c.ch);
                        }
                        // The drawing reaches the screen, as a pass's does before the next
                        // one begins.
                        QCoreApplication::processEvents();
                    }
                });
            },
            [&] {
                return velumo::bench::secondsOf([&] {
                    for (int run = 0; run < kRuns; ++run) form->scrollView();
                });
            });
    }
    velumo::bench::showTimes(state, times);
    state.counters["characters"] = static_cast<double>(cells.size());
}

// A load, a save and an edit through the window, each window then closed, with freed memory
// wiped as in the program against the same without the wipe: what the wipe itself costs.
void BM_WipeOnFree(benchmark::State& state) {
    Fixture& f = fixture();
    f.ensureContainer();
    const auto session = [&](bool wipe) {
        velumo::setWipeOnFree(wipe);
        const double seconds = velumo::bench::secondsOf([&] {
            {
                auto form = f.readyWindow();
                control<QPushButton>(*form, "loadButton")->click();
                control<QPushButton>(*form, "saveButton")->click();
            }
            auto form = f.readyWindow();
            control<QPushButton>(*form, "editButton")->click();
        });
        velumo::setWipeOnFree(true);
        return seconds;
    };
    velumo::bench::PairedTimes times;
    for (auto _ : state) times.round([&] { return session(false); }, [&] { return session(true); });
    velumo::bench::showTimes(state, times);
}

// A window that has viewed lines, at the top of them, with the program's pauses.
std::unique_ptr<MainWindow> viewingWindow(Fixture& f, const std::vector<std::string>& lines) {
    QTemporaryDir folder(memoryFolder() + QStringLiteral("/velumo-view-bench-XXXXXX"));
    TPassword password;
    Fixture::enterCode(password);
    TDynamicArray table;
    velumo::SaveLinesToContainer(
        lines, password, folder.filePath(QStringLiteral("velumo1.txt")).toStdString(), table);
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder.path());
    auto form = f.readyWindow(true);
    control<QPushButton>(*form, "viewButton")->click();
    QDir::setCurrent(current);
    return form;
}

// The time until the first screen of the view is complete, for a text of 2 MB against a note
// that fills one screen with the same lines: a pass at the top pauses for what it draws, which
// is as much for both, and passes over the rest of the long text at speed.
void BM_FirstScreen(benchmark::State& state) {
    Fixture& f = fixture();
    // 2 MB in lines of up to 80 characters.
    const std::vector<std::string> text = randomLines(2'000'000, 0, 80);
    auto longView = viewingWindow(f, text);
    const auto screenRows = static_cast<size_t>(velumo::ui::extraRowsFor(longView->height()) + 1);
    auto noteView =
        viewingWindow(f, std::vector<std::string>(text.begin(), text.begin() + screenRows));
    velumo::bench::compareInRounds(
        state, [&] { noteView->scrollView(); }, [&] { longView->scrollView(); });
}

// Rounds per comparison: enough to meet a quiet stretch, few enough for the slow save.
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Edit)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FastPass)->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(BM_WipeOnFree)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELUMO_DESKTOP_SCREEN);
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    velumo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "window: save_vs_pipeline=%.2f edit_vs_pipeline=%.2f fast_pass_vs_draw=%.2f "
        "wipe_on_free=%.2f\n",
        reporter.ratios["BM_Save"], reporter.ratios["BM_Edit"], reporter.ratios["BM_FastPass"],
        reporter.ratios["BM_WipeOnFree"]);
    std::printf("view: first_screen_2mb_vs_note=%.2f\n", reporter.ratios["BM_FirstScreen"]);
    return 0;
}
