// The main window driven as a user would: states, commands, view, errors and closing.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "ui/velumo/helptext.h"
#include "ui/velumo/scatteredlayout.h"
#include "ui/velumo/windowfixture.h"

namespace velumo::ui::testing {
namespace {

// Cases differ in what they do to a window and what they then expect of it.
using Step = std::function<void(WindowTest&)>;

// The memo's text with the blanks at line ends dropped: decoding may leave filler blanks.
QString withoutTrailingBlanks(QString text) {
    // Matches one or more blanks followed by a newline or the end of the text, and keeps only the
    // captured break. For example, "ab  \ncd " becomes "ab\ncd".
    static const QRegularExpression blanks(QStringLiteral(" +(\n|$)"));
    return text.replace(blanks, QStringLiteral("\\1"));
}

// What a state shows: which controls are visible ("+"), in the order versionLabel_, textEdit_,
// messageView_, saveButton_, viewButton_, editButton_, loadButton_, exportButton_, scrollBar_,
// progressBar_; the canvas colour inside its black edge lines; the cursor; whether the code is
// wiped and a container decoded.
struct Look {
    std::string shown;
    QRgb canvas;
    bool waitCursor;
    bool codeWiped;
    bool decoded;
};

// Builds the control string in the fixed order the `Look` comment lists.
Look lookOf(WindowTest& t) {
    Look look;
    for (const char* name :
         {"versionLabel", "textEdit", "messageView", "saveButton", "viewButton", "editButton",
          "loadButton", "exportButton", "scrollBar", "progressBar"}) {
        look.shown += t.control(name)->isHidden() ? '-' : '+';
    }
    // Pixel (1, 1) lies just inside the black edge lines; the mask drops the alpha byte.
    look.canvas = t.form->canvas().image().pixel(1, 1) & 0xFFFFFF;
    look.waitCursor =
        t.form->testAttribute(Qt::WA_SetCursor) && t.form->cursor().shape() == Qt::WaitCursor;
    // A count of 0 counts as wiped.
    look.codeWiped = t.form->password()->Count() == 0;
    // A line width above 0 counts as a decoded container.
    look.decoded = t.form->lineWidth() > 0;
    return look;
}

struct StateCase {
    const char* state;
    Step reach;
    int lookAtProcessing;  // look at the n-th processing of messages (0-based), or -1 at the end
    std::string shown;
    QRgb canvas;
    bool waitCursor;
    bool codeWiped;
    bool decoded;
    const char* memo2;  // expected text, trailing blanks dropped; null for the help text
};

// Names the case in test listings.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.state; }

// The expected canvas tints as RGB without alpha.
const QRgb kWhite = 0xFFFFFF, kSaving = 0xFAFFFA, kEditing = 0xFF4040, kViewing = 0xFAFAFF;
const std::vector<std::string> kLines = {"Hallo Welt", "zweite Zeile"};

// A case with a processing index looks at the window while the command is still running. For
// example, "Saving" is seen at the first processing with the text still shown, the wait cursor and
// the saving tint. "Saved" is seen at the end with only the message shown, the code wiped and the
// memo empty.
const StateCase kStates[] = {
    {"Start", [](WindowTest& t) { t.makeForm(); }, -1, "++--------", kWhite, false, true, false,
     nullptr},
    {"Ready", [](WindowTest& t) { t.readyForm(); }, -1, "-+--+++---", kWhite, false, false, false,
     nullptr},
    {"ReadyWithoutContainer",
     [](WindowTest& t) {
         t.readyForm();
         t.click("editButton");
     },
     -1, "--+-+++---", kWhite, false, false, false, nullptr},
    {"TextLoaded", [](WindowTest& t) { t.loadedForm("Hallo\r\n"); }, -1, "-+-+---+--", kWhite,
     false, false, false, "Hallo\n"},
    {"Saving",
     [](WindowTest& t) {
         t.loadedForm("Hallo\r\n");
         t.click("saveButton");
     },
     0, "-+--------", kSaving, true, false, false, "Hallo\n"},
    {"Saved",
     [](WindowTest& t) {
         t.loadedForm("Hallo\r\n");
         t.click("saveButton");
     },
     -1, "--+-------", kSaving, false, true, false, ""},
    {"DecodingForEdit",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm();
         t.click("editButton");
     },
     1, "-+--------", kEditing, true, false, false, ""},
    {"Editing",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm();
         t.click("editButton");
     },
     -1, "-+-+---+--", kEditing, false, false, true, "Hallo Welt\nzweite Zeile\n"},
    {"Viewing",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm();
         t.click("viewButton");
     },
     1, "----------", kViewing, true, false, false, ""},
    {"Viewed",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm();
         t.click("viewButton");
     },
     -1, "--------+-", kViewing, false, true, true, ""},
    {"ReadyAfterViewWithoutContainer",
     [](WindowTest& t) {
         t.readyForm();
         t.click("viewButton");
     },
     -1, "--+-+++---", kWhite, false, false, false, nullptr},
};

class StateTest : public WindowTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTest, ShowsItsControlsCanvasAndCursor) {
    const StateCase& c = GetParam();
    std::optional<Look> look;
    QString memo2;
    int processed = 0;
    // The count is compared before it is raised, so index 0 means the first processing of
    // messages.
    beforeProcessing = [&] {
        if (processed++ == c.lookAtProcessing) {
            look = lookOf(*this);
            memo2 = memo("textEdit")->toPlainText();
        }
    };
    c.reach(*this);
    if (c.lookAtProcessing < 0) {
        look = lookOf(*this);
        memo2 = memo("textEdit")->toPlainText();
    }
    // A case whose index the command never reaches leaves `look` empty and fails here, with the
    // number of processings it did reach.
    ASSERT_TRUE(look) << "the command processed messages only " << processed << " times";
    EXPECT_EQ(look->shown, c.shown);
    EXPECT_EQ(look->canvas, c.canvas) << std::hex << look->canvas;
    EXPECT_EQ(look->waitCursor, c.waitCursor);
    EXPECT_EQ(look->codeWiped, c.codeWiped);
    EXPECT_EQ(look->decoded, c.decoded);
    if (c.memo2) {
        EXPECT_EQ(withoutTrailingBlanks(memo2), QString::fromUtf8(c.memo2));
    } else {
        // A null expected text means the help text, its lines joined with LF.
        EXPECT_EQ(memo2, helpTextLines().join(u'\n'));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The states in which the window waits for the user, who may then resize it.
std::vector<StateCase> restingStates() {
    std::vector<StateCase> resting;
    for (const StateCase& c : kStates) {
        if (c.lookAtProcessing < 0) resting.push_back(c);
    }
    return resting;
}

class SizeTest : public StateTest {};

// Shrinking to 1 x 1 only reaches the window's minimum size. Every shown direct child must then
// lie inside the window, and every one but the buttons must keep at least its minimum size hint.
TEST_P(SizeTest, KeepsItsControlsWholeAtAnySizeAndItsTintEverywhere) {
    const StateCase& c = GetParam();
    c.reach(*this);
    const auto shownControls = [&] {
        std::vector<QWidget*> shown;
        for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden()) shown.push_back(child);
        }
        return shown;
    };
    const QSize designed = form->size();
    form->resize(1, 1);  // as small as the window lets itself be made
    for (const QWidget* shown : shownControls()) {
        EXPECT_TRUE(form->rect().contains(shown->geometry())) << shown->objectName().toStdString();
        // The buttons keep their designed size.
        if (qobject_cast<const QPushButton*>(shown) != nullptr) continue;
        EXPECT_TRUE(shown->width() >= shown->minimumSizeHint().width() &&
                    shown->height() >= shown->minimumSizeHint().height())
            << shown->objectName().toStdString();
    }

    // Growing by 300 x 200 must carry the state's tint to the canvas's bottom-right pixel.
    const QSize grown = designed + QSize(300, 200);
    form->resize(grown);
    const QImage& canvas = form->canvas().image();
    EXPECT_EQ(canvas.pixel(canvas.width() - 1, canvas.height() - 1) & 0xFFFFFF, c.canvas);
    // The view sets the width itself.
    if (form->width() != grown.width()) return;
    // The memos gain what the window gains over its designed size of 765 x 947.
    EXPECT_EQ(control("textEdit")->geometry(),
              QRect(47, 32, 674 + grown.width() - 765, 785 + grown.height() - 947));
    EXPECT_EQ(control("messageView")->geometry(), QRect(47, 35, 650 + grown.width() - 765, 102));
}

INSTANTIATE_TEST_SUITE_P(States, StateTest, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.state); });
INSTANTIATE_TEST_SUITE_P(States, SizeTest, ::testing::ValuesIn(restingStates()),
                         [](const auto& info) { return std::string(info.param.state); });

TEST_F(WindowTest, AsksForTheCodeOnceAfter333MillisecondsAndBecomesReady) {
    QElapsedTimer clock;
    clock.start();
    makeForm();
    // The first request comes within 3 s and no sooner than 320 ms, a margin under the 333.
    ASSERT_TRUE(QTest::qWaitFor([&] { return codeRequests > 0; }, 3000));
    EXPECT_GE(clock.elapsed(), 320);
    // In the 400 ms after that, no second request follows.
    QTest::qWait(400);
    EXPECT_EQ(codeRequests, 1);
    EXPECT_EQ(lookOf(*this).shown, "-+--+++---");
    EXPECT_EQ(form->password()->Count(), 7);
    // The white fill draws the black top and left edge of its rectangle.
    const QImage& canvas = form->canvas().image();
    EXPECT_EQ(canvas.pixel(0, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(canvas.pixel(5, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(canvas.pixel(canvas.width() - 1, canvas.height() - 1) & 0xFFFFFF, kWhite);
}

TEST_F(WindowTest, HelpTextHas74LinesWithTheirBlanks) {
    const QStringList lines = helpTextLines();
    ASSERT_EQ(lines.size(), 74);
    EXPECT_EQ(lines[1], QString(26, u' ') + u"* * *    Kurzanleitung    * * *"_qs);
    for (int line : {15, 22, 35, 37}) {
        // The help-text lines are numbered from 1, hence the -1. Each of these ends in exactly one
        // blank.
        EXPECT_TRUE(lines[line - 1].endsWith(u' ') && !lines[line - 1].endsWith(u"  ")) << line;
    }
    EXPECT_EQ(lines[68], QString(51, u'='));
    EXPECT_EQ(lines[73], u"4) \"Klartext speichern\" anklicken"_qs);
}

TEST_F(WindowTest, SaveWritesBesideTheProgramAndShowsTwoBlueLines) {
    // With the program in bin/, the container is the program's path plus ".txt".
    QDir(dir.path()).mkdir(QStringLiteral("bin"));
    programPath = dir.filePath(QStringLiteral("bin/velumo1"));
    loadedForm("Zeile eins\r\nZeile zwei\r\n");
    click("saveButton");

    const QString savePath = dir.filePath(QStringLiteral("bin/velumo1.txt"));
    const std::string container = readFile(savePath);
    // Both lines have 10 characters, so the width written after the first two bytes is 10 + 1 =
    // 11.
    EXPECT_EQ(container.substr(2, 14), "11; Vielleicht");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("velumo1.txt"))));
    EXPECT_EQ(memo("messageView")->toPlainText(),
              u" Datei "_qs + savePath +
                  u" gespeichert.\n Original könnte noch im Speicher sein - zum löschen den "
                  u"Rechner stromlos machen."_qs);
    const QPalette palette = memo("messageView")->palette();
    // A blue base with white text, and the memo emptied.
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_TRUE(memo("textEdit")->toPlainText().isEmpty());
}

TEST_F(WindowTest, EveryCommandUsesTheContainerBesideTheProgramNotTheCurrentFolder) {
    // The current folder holds an older copy; the program and its container lie in bin/.
    writeContainer({"alte Kopie"});
    const std::string copy = readFile(dir.filePath(QStringLiteral("velumo1.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    programPath = dir.filePath(QStringLiteral("bin/velumo1"));
    writeContainer({"echter Text"});

    readyForm();
    click("editButton");
    EXPECT_EQ(withoutTrailingBlanks(memo("textEdit")->toPlainText()), u"echter Text\n"_qs);
    memo("textEdit")->appendPlainText(QStringLiteral("neu"));
    click("saveButton");
    // The save leaves the copy in the test folder byte for byte.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("velumo1.txt"))), copy);

    readyForm();
    click("viewButton");
    // The longest line is still "echter Text" with 11 characters, so the view's width is 12.
    EXPECT_EQ(form->lineWidth(), 12);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(WindowTest, EditInANewWindowGivesBackTheSavedLines) {
    // Windows-1252 bytes: ü ß ö, the euro sign and ä.
    const std::string lines[] = {
        "Gr\xFC\xDF"
        "e aus K\xF6ln",
        "", "zwei  Blanks", "\x80 und \xE4"};
    // The second line is empty, and a lone LF follows the third line.
    loadedForm(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\n" + lines[3]);
    click("saveButton");
    form.reset();

    readyForm();
    click("editButton");
    // Edit shows the bytes decoded as Windows-1252 and ends the last line with a break.
    EXPECT_EQ(withoutTrailingBlanks(memo("textEdit")->toPlainText()),
              u"Grüße aus Köln\n\nzwei  Blanks\n€ und ä\n"_qs);
    dialog->answers.push_back(dir.filePath(QStringLiteral("out.txt")));
    click("exportButton");
    // Latin-1 maps each byte to one character and back, so the comparison stays byte for byte,
    // 0x80 included.
    QString exported = QString::fromLatin1(readFile(dir.filePath(QStringLiteral("out.txt"))));
    exported.replace(QRegularExpression(QStringLiteral(" +\r\n")), QStringLiteral("\r\n"));
    // Export writes CRLF after every line, the last one included.
    EXPECT_EQ(exported.toLatin1().toStdString(),
              lines[0] + "\r\n\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n");
}

// `file` holds the loaded bytes, `memo2` the expected memo text in UTF-8, and `exported` the bytes
// export must write.
struct TransferCase {
    const char* name;
    std::string file;
    const char* memo2;
    std::string exported;
};

// Names the case in test listings.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

// A lone CR counts as a break. A text without a final break is exported without one. Bytes from
// the upper half show as Windows-1252 characters and come back unchanged.
const TransferCase kTransfers[] = {
    {"LoneLf", "a\nb", "a\nb", "a\r\nb"},
    {"CrLfAtEnd", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
    {"MixedBreaks", "a\rb\n\n", "a\nb\n\n", "a\r\nb\r\n\r\n"},
    {"UpperHalf", "\xE4\x80\x9F\xFC", "ä€Ÿü", "\xE4\x80\x9F\xFC"},
};

class TransferTest : public WindowTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, LoadShowsTheLinesAndExportWritesThemBack) {
    const TransferCase& c = GetParam();
    loadedForm(c.file);
    EXPECT_EQ(memo("textEdit")->toPlainText(), QString::fromUtf8(c.memo2));
    // After the load the cursor stands at the start.
    EXPECT_EQ(memo("textEdit")->textCursor().position(), 0);

    // The export target already holds longer content, so an exact match shows the file was
    // replaced, not overwritten in part.
    const QString out = writeFile(QStringLiteral("out.txt"), "an older and longer content");
    dialog->answers.push_back(out);
    click("exportButton");
    EXPECT_EQ(readFile(out), c.exported);
    // The first dialog is the load's; the export's offers UTF-8 as well.
    EXPECT_EQ(dialog->filters,
              (std::vector<QString>{
                  QStringLiteral("Textdateien (*.txt)|*.TXT|Alle Dateien |*"),
                  QStringLiteral("Textdateien (*.txt)|*.TXT|Textdateien in UTF-8 (*.txt)|*.TXT|"
                                 "Alle Dateien |*")}));
    // Only the export dialog has a default extension.
    EXPECT_EQ(dialog->defaultExts, (std::vector<QString>{QString(), QStringLiteral("txt")}));
    // The export dialog starts at the plain file in the test folder.
    EXPECT_EQ(dialog->startNames[1], dir.filePath(QStringLiteral("plain.txt")));
    EXPECT_EQ(lookOf(*this).shown, "-+-+---+--");
}

INSTANTIATE_TEST_SUITE_P(Files, TransferTest, ::testing::ValuesIn(kTransfers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ShiftEnterBreaksTheLineForExportAndSave) {
    loadedForm("ab");
    QPlainTextEdit& memo2 = *memo("textEdit");
    QTextCursor cursor = memo2.textCursor();
    cursor.setPosition(1);
    memo2.setTextCursor(cursor);
    // Qt types a line separator inside the paragraph, which the screen shows as a new line.
    QTest::keyClick(&memo2, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(memo2.toPlainText(), u"a\nb"_qs);

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    dialog->answers.push_back(out);
    click("exportButton");
    // Export turns the separator into CRLF.
    EXPECT_EQ(readFile(out), "a\r\nb");
    click("saveButton");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    form.reset();

    readyForm();
    click("editButton");
    // After a save and a new edit the separator comes back as a real break.
    EXPECT_EQ(withoutTrailingBlanks(memo("textEdit")->toPlainText()), u"a\nb\n"_qs);
}

TEST_F(WindowTest, CancelledDialogsChangeNothing) {
    readyForm();
    // With no answer queued, the dialog counts as cancelled.
    click("loadButton");
    EXPECT_EQ(memo("textEdit")->toPlainText(), helpTextLines().join(u'\n'));
    EXPECT_EQ(lookOf(*this).shown, "-+--+++---");

    dialog->answers.push_back(writeFile(QStringLiteral("plain.txt"), "Text"));
    click("loadButton");
    // The export gets no answer either, so no file is written and only plain.txt remains.
    click("exportButton");
    EXPECT_EQ(lookOf(*this).shown, "-+-+---+--");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain.txt")});
}

// A view of a container of lines, with the pass's geometry checked on the way.
class ViewTest : public WindowTest {
public:
    // Opens a container of the given lines in a ready window and views it. It fails at once on any
    // error box or on a look other than only the scroll bar shown.
    void view(const std::vector<std::string>& lines) {
        writeContainer(lines);
        readyForm();
        click("viewButton");
        ASSERT_TRUE(errors.isEmpty());
        ASSERT_EQ(lookOf(*this).shown, "--------+-");
    }
    QScrollBar* scrollBar() { return control<QScrollBar>("scrollBar"); }
};

TEST_F(ViewTest, DrawsCharactersIntoTheirCellsAndLeavesFillerInvisible) {
    // The longest line has 3 characters, so the line width is 4; the byte 0xE4 is one character.
    const std::vector<std::string> lines = {"Ab", "\xE4 c", "", "d"};
    view(lines);
    ASSERT_EQ(form->lineWidth(), 4);
    // 4 columns of 7 pixels plus 30 makes the window 58 wide, and the scroll bar starts at 58 - 24
    // = 34.
    EXPECT_EQ(form->width(), 4 * 7 + 30);
    EXPECT_EQ(scrollBar()->x(), form->width() - 24);
    EXPECT_EQ(scrollBar()->maximum(), 0);  // every row fits
    EXPECT_EQ(scrollBar()->pageStep(), pageStepFor(form->height()));
    const QImage& canvas = form->canvas().image();
    // Rows 4 and 5 lie below the text, column 3 is filler, and blanks draw nothing; only the
    // non-blank characters show ink.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::string line = row < 4 ? lines[row] : "";
            const bool ink = column < static_cast<int>(line.size()) && line[column] != ' ';
            EXPECT_EQ(inkIn(canvas, cellRect(column, row)), ink) << row << ", " << column;
        }
    }
}

TEST_F(ViewTest, SlowPassPausesOnlyAtTheTop) {
    std::vector<std::string> lines(100);  // a text taller than the window
    lines[0] = std::string(198, 'x');
    view(lines);
    // The first pass at the top pauses five times, each sleep of 8.
    EXPECT_EQ(sleeps, std::vector<int>(5, 8));
    sleeps.clear();
    scrollBar()->setValue(1);
    // A pass from row 1 sleeps not at all; back at row 0 it sleeps five times again.
    EXPECT_TRUE(sleeps.empty());
    scrollBar()->setValue(0);
    EXPECT_EQ(sleeps.size(), 5u);
    sleeps.clear();
    // A resize while at the top does not pause.
    form->resize(form->width(), form->height() - 14);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(ViewTest, SlowPassCountsItsPausesOverTheCharactersItDraws) {
    // 200 characters on the top four rows, blank rows down to the window's bottom, and below
    // it rows of characters that the first screen does not show.
    std::vector<std::string> lines(4, std::string(50, 'x'));
    // Rows 4 to 79 are blank, and rows 80 to 299 hold 50 'y' each.
    lines.resize(80);
    lines.resize(300, std::string(50, 'y'));
    writeContainer(lines);
    readyForm();
    // What the canvas shows at each pause: the characters drawn before it.
    std::vector<int> shownAtPauses;
    int pauses = 0;
    // Runs only when a new sleep has been recorded, and counts the inked cells of the top four
    // rows at that moment.
    beforeProcessing = [&] {
        if (static_cast<int>(sleeps.size()) == pauses) return;
        pauses = static_cast<int>(sleeps.size());
        int shown = 0;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 50; ++column) {
                shown += inkIn(form->canvas().image(), cellRect(column, row));
            }
        }
        shownAtPauses.push_back(shown);
    };
    click("viewButton");
    // The window shows more than the four 'x' rows but not row 80, so no 'y' row is drawn.
    ASSERT_GT(extraRowsFor(form->height()), 4);
    ASSERT_LT(extraRowsFor(form->height()), 80);
    // The first pause comes before any character, the second after 50, and each later one after
    // another 40.
    EXPECT_EQ(shownAtPauses, (std::vector<int>{0, 50, 90, 130, 170}));
}

TEST_F(ViewTest, ScrollAndResizeRedraw) {
    view(std::vector<std::string>(100, "x"));
    const int rowsShown = wholeRowsFor(form->height());
    // With 100 rows the last scroll value is 100 minus the whole rows shown.
    ASSERT_EQ(scrollBar()->maximum(), 100 - rowsShown);
    const QImage& canvas = form->canvas().image();

    scrollBar()->setValue(1);
    EXPECT_TRUE(inkIn(canvas, cellRect(0, 0)));
    // The last row stands at the bottom, with nothing below it.
    scrollBar()->setValue(scrollBar()->maximum());
    EXPECT_TRUE(inkIn(canvas, cellRect(0, rowsShown - 1)));
    // At the last value the final row sits on the bottom whole row, and no ink appears below it.
    EXPECT_FALSE(inkIn(canvas, QRect(cellOrigin(0, rowsShown), canvas.size())));

    scrollBar()->setValue(0);
    {
        QPainter painter = form->canvas().begin();
        // The red fill stands in for stale drawing, which the resize must paint over.
        painter.fillRect(cellRect(0, 0), Qt::red);
    }
    form->resize(form->width(), form->height() + 14);
    // The cell gets the view tint and its character again.
    EXPECT_EQ(form->canvas().image().pixel(cellOrigin(0, 0)) & 0xFFFFFF, kViewing);
    EXPECT_TRUE(inkIn(form->canvas().image(), cellRect(0, 0)));
    EXPECT_EQ(scrollBar()->height(), form->height());
    EXPECT_EQ(scrollBar()->pageStep(), pageStepFor(form->height()));
}

TEST_F(ViewTest, EndPageDownAndTheWheelStopWithTheLastRowAtTheBottom) {
    for (const int rows : {10, 100}) {
        SCOPED_TRACE(rows);
        view(std::vector<std::string>(rows, "x"));
        const int rowsShown = wholeRowsFor(form->height());
        // For example, with 10 rows and more than 10 whole rows shown, the last value is 0.
        const int last = std::max(rows - rowsShown, 0);  // nothing to scroll in a short text
        EXPECT_EQ(scrollBar()->maximum(), last);
        const auto atTheEnd = [&] {
            EXPECT_EQ(scrollBar()->value(), last);
            // The last row drawn is the text's final row, or the screen's last whole row if that
            // comes first.
            const int lastShown = std::min(rows, rowsShown) - 1;
            const QImage& canvas = form->canvas().image();
            EXPECT_TRUE(inkIn(canvas, cellRect(0, lastShown)));
            EXPECT_FALSE(inkIn(canvas, QRect(cellOrigin(0, lastShown + 1), canvas.size())));
        };
        QTest::keyClick(scrollBar(), Qt::Key_End);
        atTheEnd();
        QTest::keyClick(scrollBar(), Qt::Key_Home);
        // Enough page steps to pass the end, which must stop at the last value.
        for (int page = 0; page * scrollBar()->pageStep() <= rows; ++page) {
            QTest::keyClick(scrollBar(), Qt::Key_PageDown);
        }
        atTheEnd();
        QTest::keyClick(scrollBar(), Qt::Key_Home);
        // Wheel notches of -120 scroll down; the loop sends enough of them to pass the end.
        for (int notch = 0; notch * 3 <= rows; ++notch) {
            const QPointF at(form->width() / 2, form->height() / 2);
            QWheelEvent wheel(at, form->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form.get(), &wheel);
        }
        atTheEnd();
        form.reset();
    }
    // Grown taller at the end, the window shows the rows above instead of blank ones below.
    view(std::vector<std::string>(100, "x"));
    scrollBar()->setValue(scrollBar()->maximum());
    // At the last value, growing by ten cell heights lowers the value to 100 minus the new whole
    // rows shown, so no blank rows appear below the text.
    form->resize(form->width(), form->height() + 10 * kCellHeight);
    const int rowsShown = wholeRowsFor(form->height());
    EXPECT_EQ(scrollBar()->value(), 100 - rowsShown);
    EXPECT_TRUE(inkIn(form->canvas().image(), cellRect(0, rowsShown - 1)));
}

TEST_F(WindowTest, AResizeWhileEditingOnlyLaysOutTheControls) {
    writeContainer({std::string(20, 'x')});  // a drawing pass would narrow the window to it
    readyForm();
    click("editButton");
    ASSERT_TRUE(memo("textEdit")->isVisible());
    const int width = form->width();
    // The tint left of the memo is sampled before the resize.
    const QRgb tint = form->canvas().image().pixel(10, 300);
    form->resize(width, 600);
    EXPECT_EQ(form->width(), width);
    // Left of the memo the canvas keeps the edit tint, without scattered characters.
    const QImage& canvas = form->canvas().image();
    int otherPixels = 0;
    // Every pixel inside the edge and left of x = 40 must keep that tint after the resize.
    for (int y = 1; y < 590; ++y) {
        for (int x = 1; x < 40; ++x) otherPixels += canvas.pixel(x, y) != tint;
    }
    EXPECT_EQ(otherPixels, 0);
    for (const char* name : {"textEdit", "saveButton", "exportButton"}) {
        EXPECT_TRUE(control(name)->isVisible()) << name;
        EXPECT_TRUE(form->rect().contains(control(name)->geometry())) << name;
    }
}

TEST_F(ViewTest, PassProcessesMessagesEvery512CharactersAtMostOnceAMillisecond) {
    view(std::vector<std::string>(100, std::string(30, 'x')));
    // One check point per 512 characters, rounded up. For example, 3000 characters give 6.
    const auto points = static_cast<int>((form->scrambled().size() + 511) / 512);
    int processed = 0;
    beforeProcessing = [&] { ++processed; };
    // A millisecond passes at each look at the clock, then none.
    for (const auto& [step, expected] : {std::pair{1, 1 + points}, std::pair{0, 1}}) {
        clockStep = step;
        processed = 0;
        // Switching between 1 and 2 makes every round change the value and run a pass.
        scrollBar()->setValue(scrollBar()->value() == 1 ? 2 : 1);
        // Each round expects one processing plus one at each check point when the clock moves, and
        // only one when it does not.
        EXPECT_EQ(processed, expected) << "clock step " << step;
    }
}

TEST_F(ViewTest, CharactersGatheredBeforeANestedPassFillsTheCanvasStayErased) {
    std::vector<std::string> lines(100);  // rows 2 on are blank
    lines[0] = std::string(30, 'x');
    lines[1] = std::string(30, 'y');
    view(lines);
    const int32_t width = form->lineWidth();
    // More than 1024 characters, so the pass reaches character 512 before it ends.
    ASSERT_GT(form->scrambled().size(), 1024u);
    // The pass from row 1 lets messages through before its first character, at it and at
    // character 512; there the user scrolls on to row 2, whose pass leaves a blank top row.
    int processed = 0;
    beforeProcessing = [&] {
        // At the third processing the user scrolls to row 2; that nested pass fills the canvas and
        // leaves the top row blank.
        if (++processed == 3) scrollBar()->setValue(2);
    };
    scrollBar()->setValue(1);
    ASSERT_GE(processed, 3);
    // Row 1's characters that the first pass met before the nested fill were erased by it; it
    // draws the others on the top row afterwards.
    const TDynamicArray& table = form->positions();
    int before = 0;
    for (int column = 0; column < 30; ++column) {
        // Row 1, column c stands in the table as `width` + c + 1; its index is its place in the
        // pass's order.
        const auto entry = std::find(table.begin(), table.end(), width + column + 1);
        ASSERT_NE(entry, table.end());
        const bool metBefore = entry - table.begin() < 512;
        before += metBefore;
        // A character the first pass met before the nested fill was erased by it; the others are
        // drawn on the top row afterwards.
        EXPECT_EQ(inkIn(form->canvas().image(), cellRect(column, 0)), !metBefore) << column;
    }
    // Both kinds occur, so the test covers both.
    EXPECT_GT(before, 0);
    EXPECT_LT(before, 30);
}

struct MissingCase {
    const char* name;
    const char* button;
    // `std::nullopt` writes no file, and an empty string writes an empty container.
    std::optional<std::string> container;
    const char* verdict;  // what the red line says after the container's full path
    bool sessionEnds;
};

// Names the case in test listings.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// A folder of the container's name counts as not found. Only the empty container ends the session,
// wiping the code and leaving only the message shown.
const MissingCase kMissing[] = {
    {"ViewWithoutContainer", "viewButton", std::nullopt, " nicht gefunden.", false},
    {"EditWithoutContainer", "editButton", std::nullopt, " nicht gefunden.", false},
    {"ViewOfEmptyContainer", "viewButton", "", " nicht decodierbar. Der Container ist leer.", true},
    {"ViewOfFolderOfThatName", "viewButton", std::nullopt, " nicht gefunden.", false},
};

class MissingTest : public WindowTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, ReportsOnRedWithTheContainersFullPath) {
    const MissingCase& c = GetParam();
    if (c.container) writeFile(QStringLiteral("velumo1.txt"), *c.container);
    // The folder takes the container's name in the test folder.
    if (std::string(c.name).ends_with("FolderOfThatName")) QDir(dir.path()).mkdir("velumo1.txt");
    readyForm();
    click(c.button);
    EXPECT_EQ(
        memo("messageView")->toPlainText(),
        u" Datei "_qs + dir.filePath(QStringLiteral("velumo1.txt")) + QString::fromUtf8(c.verdict));
    EXPECT_EQ(memo("messageView")->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(form->password()->Count(), c.sessionEnds ? 0 : 7);
    EXPECT_EQ(lookOf(*this).shown, c.sessionEnds ? "--+-------" : "--+-+++---");
    EXPECT_TRUE(errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Containers, MissingTest, ::testing::ValuesIn(kMissing),
                         [](const auto& info) { return std::string(info.param.name); });

// What a command says, before it changes anything, under a code too short to use.
QString shortCode(WindowTest&) {
    return u"Der Zugangscode hat weniger als zwei Zeichen; damit lässt sich kein Container "
           u"öffnen oder speichern, und es wurde nichts verändert. Für einen anderen "
           u"Zugangscode das Programm neu starten."_qs;
}

struct ErrorCase {
    const char* name;
    Step run;
    // A function, because the expected text holds the test folder's path, which is known only at
    // run time.
    std::function<QString(WindowTest&)> boxText;
    std::string shownAfter;
};

// Names the case in test listings.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// The second argument of `loadedForm` and the argument of `readyForm` are the code entered.
const ErrorCase kErrors[] = {
    {"LoadOfMissingFile",
     [](WindowTest& t) {
         t.readyForm();
         t.dialog->answers.push_back(t.dir.filePath(QStringLiteral("fehlt.txt")));
         t.click("loadButton");
     },
     [](WindowTest& t) {
         return u"Datei "_qs + t.dir.filePath(QStringLiteral("fehlt.txt")) +
                u" kann nicht geöffnet werden."_qs;
     },
     "-+--+++---"},
    {"ExportIntoMissingFolder",
     [](WindowTest& t) {
         t.loadedForm("Text");
         t.dialog->answers.push_back(t.dir.filePath(QStringLiteral("fehlt/out.txt")));
         t.click("exportButton");
     },
     [](WindowTest& t) {
         return u"Datei "_qs + t.dir.filePath(QStringLiteral("fehlt/out.txt")) +
                u" kann nicht erstellt werden."_qs;
     },
     "-+-+---+--"},
    {"SaveWithoutCode",
     [](WindowTest& t) {
         t.loadedForm("Text", "");
         t.click("saveButton");
     },
     shortCode, "-+-+---+--"},
    {"SaveWithOneCharacterCode",
     [](WindowTest& t) {
         t.loadedForm("Text", "x");
         t.click("saveButton");
     },
     shortCode, "-+-+---+--"},
    {"EditWithOneCharacterCode",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm("x");
         t.click("editButton");
     },
     shortCode, "-+--+++---"},
    {"ViewWithoutCode",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm("");
         t.click("viewButton");
     },
     shortCode, "-+--+++---"},
    {"SaveOfCharacterOutsideTheCodePage",
     [](WindowTest& t) {
         t.loadedForm("Text");
         t.memo("textEdit")->setPlainText(u"Text 中"_qs);
         t.click("saveButton");
     },
     [](WindowTest&) {
         return u"Das Zeichen „中“ (U+4E2D) lässt sich nicht als Windows-1252-Text speichern."_qs;
     },
     "-+-+---+--"},
    {"EditOfEmptyContainer",
     [](WindowTest& t) {
         t.writeFile(QStringLiteral("velumo1.txt"), "");
         t.readyForm();
         t.click("editButton");
     },
     [](WindowTest& t) {
         return u"Der Index der Liste überschreitet das Maximum (0): die Datei "_qs +
                t.dir.filePath(QStringLiteral("velumo1.txt")) + u" ist leer."_qs;
     },
     "-+--------"},
};

class ErrorTest : public WindowTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTest, ShowsTheBoxAndLeavesTheWindowAsTheFailedStepLeftIt) {
    const ErrorCase& c = GetParam();
    c.run(*this);
    EXPECT_EQ(errors, QStringList{c.boxText(*this)});
    EXPECT_EQ(lookOf(*this).shown, c.shownAfter);
    // A failed save must leave no container beside the program.
    if (std::string(c.name).starts_with("Save")) {
        EXPECT_FALSE(QFileInfo::exists(programPath + u".txt"_qs));
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, ErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SaveWithoutCodeKeepsTheText) {
    loadedForm("Zeile\r\n", "");
    click("saveButton");
    EXPECT_EQ(memo("textEdit")->toPlainText(), u"Zeile\n"_qs);
    // The save refused for its code never set a cursor on the window.
    EXPECT_FALSE(form->testAttribute(Qt::WA_SetCursor));
}

struct EnterCase {
    const char* name;
    const char* receiver;
    // Becomes the auto-repeat flag of both key events.
    bool held;  // repeated by the keyboard
    std::string shownAfter;
};

// Names the case in test listings.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

// Enter on the window gives the look of an edit without a container, the same as
// "ReadyWithoutContainer". Enter in the memo changes nothing, and Enter on the load button loads
// the queued file. A held Enter does nothing anywhere.
const EnterCase kEnters[] = {
    {"OnTheWindowClicksButton1", "mainWindow", false, "--+-+++---"},
    {"InMemo2StaysInTheMemo", "textEdit", false, "-+--+++---"},
    {"OnAFocusedButtonClicksIt", "loadButton", false, "-+-+---+--"},
    {"HeldOnTheWindowDoesNothing", "mainWindow", true, "-+--+++---"},
    {"HeldOnAFocusedButtonDoesNothing", "loadButton", true, "-+--+++---"},
};

class EnterTest : public WindowTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterTest, GoesToTheFocusedControlOrButton1) {
    readyForm();
    // The queued answer lets a load triggered by Enter open the plain file.
    dialog->answers.push_back(writeFile(QStringLiteral("plain.txt"), "Text"));
    QWidget* receiver = std::string(GetParam().receiver) == "mainWindow"
                            ? form.get()
                            : control(GetParam().receiver);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                    GetParam().held);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                      GetParam().held);
    QApplication::sendEvent(receiver, &press);
    QApplication::sendEvent(receiver, &release);
    EXPECT_EQ(lookOf(*this).shown, GetParam().shownAfter);
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterTest, ::testing::ValuesIn(kEnters),
                         [](const auto& info) { return std::string(info.param.name); });

// closing_ the window at each processing of messages of a command ends the command there:
// only the close's own processing follows, and the store goes once the command has returned.
struct CloseCase {
    const char* name;
    Step prepare;
    const char* button;
};

// Names the case in test listings.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCloses[] = {
    {"Save", [](WindowTest& t) { t.loadedForm("Zeile\r\n"); }, "saveButton"},
    {"Edit",
     [](WindowTest& t) {
         t.writeContainer(kLines);
         t.readyForm();
     },
     "editButton"},
    {"View",
     [](WindowTest& t) {
         t.writeContainer({std::string(198, 'x')});
         t.readyForm();
     },
     "viewButton"},
};

class CloseTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, EndsTheCommandAtOnce) {
    const CloseCase& c = GetParam();
    // A first run counts the processings the command makes.
    int processed = 0;
    beforeProcessing = [&] { ++processed; };
    c.prepare(*this);
    processed = 0;
    click(c.button);
    const int total = processed;
    ASSERT_GT(total, 0);

    for (int at = 0; at < total; ++at) {
        SCOPED_TRACE(at);
        form.reset();
        // Each round starts without a container beside the program; the step then writes one where
        // the command needs it.
        QFile::remove(programPath + u".txt"_qs);
        // The hook is off while the step prepares, so those processings neither count nor close.
        beforeProcessing = nullptr;
        c.prepare(*this);
        processed = 0;
        beforeProcessing = [&] {
            // The queued close runs at the next processing, which ends the command.
            if (processed++ == at)
                QMetaObject::invokeMethod(form.get(), "close", Qt::QueuedConnection);
        };
        click(c.button);
        EXPECT_TRUE(form->closing());
        // The count is the processings up to and including the one that queued the close, plus the
        // close's own: `at` + 2.
        EXPECT_EQ(processed, at + 2);
        EXPECT_EQ(form->password(), nullptr);
        // Every entry of the positions table is zero after the close.
        for (int32_t entry : form->positions()) ASSERT_EQ(entry, 0);
        if (std::string(c.name) == "Save") {
            // The container exists only if the close came after the first processing. In that case
            // the memo is empty.
            EXPECT_EQ(QFileInfo::exists(programPath + u".txt"_qs), at > 0);
            EXPECT_TRUE(at == 0 || memo("textEdit")->toPlainText().isEmpty());
        }
        EXPECT_TRUE(errors.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CloseTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velumo::ui::testing
