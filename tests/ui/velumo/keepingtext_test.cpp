// The main window keeps what the user typed or loaded: no selected text to type over, a code
// confirmed before it locks a new text away, a question before a loaded text replaces a
// container and before unsaved text is dropped, a window still usable after a failed save, and
// text that comes back as it was written.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <functional>

#include "ui/velumo/windowfixture.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace velumo::ui::testing {
namespace {

using Step = std::function<void(WindowTest&)>;

// Which of textEdit_, saveButton_ and exportButton_ are shown ("+"), and whether the cursor is the
// hourglass: what decides whether the user can go on with the text.
std::string textControls(WindowTest& t) {
    // Builds one '+' or '-' for each of the three controls in order. For example, "+++" means all
    // shown and "---" means all hidden.
    std::string shown;
    for (const char* name : {"textEdit", "saveButton", "exportButton"}) {
        shown += t.control(name)->isHidden() ? '-' : '+';
    }
    // Only a cursor set on the window itself counts, so a window that never set one reads as not
    // waiting.
    if (t.form->testAttribute(Qt::WA_SetCursor) && t.form->cursor().shape() == Qt::WaitCursor) {
        shown += " wait";
    }
    return shown;
}

// The file's bytes use CRLF; the memo shows the same lines with LF breaks, `kShown`.
const std::string kText = "erste Zeile\r\nzweite Zeile\r\ndritte Zeile\r\n";
const QString kShown = QStringLiteral("erste Zeile\nzweite Zeile\ndritte Zeile\n");

struct TypingCase {
    const char* name;
    Step reach;
};

// Names the case in test listings.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

// Two ways to reach a window with the three lines in the memo: loading a plain file, or editing a
// container of the same lines.
const TypingCase kTypings[] = {
    {"AfterLoad", [](WindowTest& t) { t.loadedForm(kText); }},
    {"AfterEdit",
     [](WindowTest& t) {
         t.writeContainer({"erste Zeile", "zweite Zeile", "dritte Zeile"});
         t.readyForm();
         t.click("editButton");
     }},
};

class TypingTest : public WindowTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, FirstKeyGoesBeforeTheTextInsteadOfReplacingIt) {
    GetParam().reach(*this);
    QPlainTextEdit& memo2 = *memo("textEdit");
    // With no selection and the cursor at position 0, the typed 'x' lands before the text instead
    // of replacing it.
    EXPECT_FALSE(memo2.textCursor().hasSelection());
    QTest::keyClick(&memo2, Qt::Key_X);
    EXPECT_EQ(memo2.toPlainText(), u"x"_qs + kShown);
}

INSTANTIATE_TEST_SUITE_P(Commands, TypingTest, ::testing::ValuesIn(kTypings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SaveOfALoadedTextWritesOnlyWhenTheCodeIsEnteredAlike) {
    writeContainer({"alter Inhalt"});
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    const std::string old = readFile(container);

    // "Melonem" differs from the held code, so the save's second entry is refused.
    laterCodes = {"Melonem"};
    loadedForm(kText);
    click("saveButton");
    // Two requests: one from opening the window and one from the save's confirmation.
    EXPECT_EQ(codeRequests, 2);
    EXPECT_EQ(errors, QStringList{u"Die zweite Eingabe des Zugangscodes stimmt nicht mit der "
                                  u"ersten überein (die Zeichen oder die Pausen an den "
                                  u"Leerzeichen); es wurde nichts gespeichert, der Text bleibt "
                                  u"im Fenster."_qs});
    EXPECT_EQ(readFile(container), old);
    EXPECT_EQ(memo("textEdit")->toPlainText(), kShown);
    // The refusal keeps the text, the controls and the held code (count 7), so the user can retry.
    EXPECT_EQ(textControls(*this), "+++");
    EXPECT_EQ(form->password()->Count(), 7);

    // The same code the second time: the save goes on under the code held.
    click("saveButton");
    // With `laterCodes` used up, the third request confirms the save.
    EXPECT_EQ(codeRequests, 3);
    // No new error is raised.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NE(readFile(container), old);
    form.reset();
    readyForm();
    click("editButton");
    // A new window shows the saved text, so the save used the code held.
    EXPECT_EQ(memo("textEdit")->toPlainText(), kShown);
}

TEST_F(WindowTest, LoadedTextReplacesAContainerOnlyWhenTheUserAgrees) {
    writeContainer({"alter Inhalt"});
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    {
        // Fixing the modification time makes the date and time in the question predictable; the
        // file is closed at the end of the block before it is read.
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)),
                                     QFileDevice::FileModificationTime));
    }
    const std::string old = readFile(container);

    loadedForm(kText);
    answers = {false};
    click("saveButton");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(u"Neben dem Programm liegt schon der Container "_qs +
                                        container + u" ("_qs));
    // The question ends with the size in kB and the time as dd.MM.yyyy um hh:mm.
    EXPECT_TRUE(questions[0].endsWith(
        u" kB, zuletzt gespeichert am 05.03.2026 um 09:07 Uhr). Der geladene Text ersetzt ihn, "
        u"und was er enthält, ist dann verloren. Trotzdem speichern?"_qs))
        << questions[0].toStdString();
    // Declined, nothing goes on: no second code entry, the container and the text as they were.
    EXPECT_EQ(codeRequests, 1);
    EXPECT_EQ(readFile(container), old);
    EXPECT_EQ(memo("textEdit")->toPlainText(), kShown);
    EXPECT_EQ(textControls(*this), "+++");

    // With the answers queue empty, the second question lets the save go on: it asks for the code
    // and writes the container.
    click("saveButton");
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(codeRequests, 2);
    EXPECT_NE(readFile(container), old);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(WindowTest, SaveAfterEditAsksForNoSecondEntry) {
    writeContainer({"Zeile"});
    readyForm();
    click("editButton");
    memo("textEdit")->appendPlainText(QStringLiteral("neu"));
    click("saveButton");
    // After edit no second code entry is requested and no question about replacing the container
    // is asked, although one exists.
    EXPECT_EQ(codeRequests, 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(control("messageView")->isVisible());
}

// `answers` feeds the close question; `asked` says whether exactly one question is expected;
// `closes` says whether the window then closes.
struct CloseCase {
    const char* name;
    Step reach;
    std::deque<bool> answers;
    bool asked;
    bool closes;
};

// Names the case in test listings.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const Step kLoad = [](WindowTest& t) { t.loadedForm(kText); };
const Step kEdit = [](WindowTest& t) {
    t.writeContainer({"Zeile"});
    t.readyForm();
    t.click("editButton");
};

// A loaded text always asks; a decoded text asks only once changed; after a save, or with no text,
// the window closes without asking.
const CloseCase kCloseCases[] = {
    {"LoadedTextKeptOnNo", kLoad, {false}, true, false},
    {"LoadedTextDroppedOnYes", kLoad, {true}, true, true},
    {"DecodedTextUnchanged", kEdit, {}, false, true},
    {"DecodedTextChanged",
     [](WindowTest& t) {
         kEdit(t);
         QTest::keyClick(t.memo("textEdit"), Qt::Key_X);
     },
     {false},
     true,
     false},
    {"AfterSave",
     [](WindowTest& t) {
         kLoad(t);
         t.click("saveButton");
     },
     {},
     false,
     true},
    {"Ready", [](WindowTest& t) { t.readyForm(); }, {}, false, true},
};

class UnsavedCloseTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(UnsavedCloseTest, AsksBeforeDroppingTheText) {
    const CloseCase& c = GetParam();
    c.reach(*this);
    // The memo text is recorded before the close, to compare with it when the close is refused.
    const QString before = memo("textEdit")->toPlainText();
    answers = c.answers;
    form->close();
    EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(questions[0],
                  u"Der Text ist noch nicht gespeichert. Das Fenster ohne Speichern schließen?"_qs);
    }
    EXPECT_EQ(form->closing(), c.closes);
    EXPECT_EQ(form->isVisible(), !c.closes);
    if (!c.closes) {
        EXPECT_EQ(memo("textEdit")->toPlainText(), before);
        // A refused close also keeps the code.
        EXPECT_EQ(form->password()->Count(), 7);
    } else {
        // After a close the code store is gone.
        EXPECT_EQ(form->password(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(States, UnsavedCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ErrorOfEditLeavesTheNormalCursor) {
    // An empty container makes edit fail.
    writeFile(QStringLiteral("velumo1.txt"), "");
    readyForm();
    click("editButton");
    EXPECT_EQ(errors.size(), 1);
    // The cursor shape is checked directly, so the wait cursor must be replaced by the arrow after
    // the failure.
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WindowTest, TabMovesTheFocusOutOfTheMemos) {
    loadedForm(kText);
    // The window must be active for the focus to move with Tab.
    QApplication::setActiveWindow(form.get());
    QPlainTextEdit& memo2 = *memo("textEdit");
    memo2.setFocus();
    QTest::keyClick(&memo2, Qt::Key_Tab);
    // Tab inserts nothing into the memo.
    EXPECT_EQ(memo2.toPlainText(), kShown);
    EXPECT_EQ(QApplication::focusWidget(), control("saveButton"));
}

TEST_F(WindowTest, InnerTabsSurviveSaveAndEditCyclesAndNoBlanksAreAdded) {
    // Trailing blanks and tabs are dropped while inner and leading tabs stay: "a\tb  " becomes
    // "a\tb" and "Ende\t\t" becomes "Ende".
    loadedForm("a\tb  \r\n\tEinzug\r\nEnde\t\t\r\n\r\nx\r\n");
    const QString expected = QStringLiteral("a\tb\n\tEinzug\nEnde\n\nx\n");
    click("saveButton");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    // The line width: the longest line, "\tEinzug", plus 1.
    EXPECT_EQ(readFile(container).substr(2, 2), "8;");
    // Three reopen, edit and save rounds must keep the text and the width unchanged.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        form.reset();
        // The count starts again at 0 for each new window.
        codeRequests = 0;
        readyForm();
        click("editButton");
        EXPECT_EQ(memo("textEdit")->toPlainText(), expected);
        click("saveButton");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(readFile(container).substr(2, 2), "8;");
    }
}

// What needs file-size limits of Linux.
#if !defined(_WIN32)
// Files may grow to no more than the given number of bytes while it lives; a longer write
// fails as on a full disk, instead of ending the process.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is set, so no moment exists in which a long write would
    // end the process. Only the soft limit changes; the hard limit stays as saved.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the old handler comes back, the reverse of the constructor.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    // Copying is deleted, so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    // Holds the handler `std::signal` returned, so the destructor can put it back.
    void (*signal_)(int) = nullptr;
};

TEST_F(WindowTest, FailedSaveKeepsTheTextAndTheButtonsForARetry) {
    writeContainer({"alter Inhalt"});
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    const std::string old = readFile(container);
    loadedForm(kText);
    {
        // Only the save runs under the 1000-byte limit; the block ends it before the checks.
        const FileSizeLimit full(1000);
        click("saveButton");
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"Stream-Write-Fehler"_qs)) << errors[0].toStdString();
    EXPECT_EQ(readFile(container), old);
    // The folder holds exactly the plain file and the container, so the failed write left no extra
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("plain.txt"), QStringLiteral("velumo1.txt")}));
    EXPECT_EQ(memo("textEdit")->toPlainText(), kShown);
    EXPECT_EQ(textControls(*this), "+++");

    // Without the limit the retry saves, and the text controls are hidden as after any save.
    click("saveButton");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NE(readFile(container), old);
    EXPECT_EQ(textControls(*this), "---");
}

#endif

}  // namespace
}  // namespace velumo::ui::testing
