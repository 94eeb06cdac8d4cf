// The main window and the access code: a code that is most likely not the container's is
// flagged and cannot replace the container unasked, a file that is no container is named as
// such, and a text after "Editieren" can be saved under a new code.
#include <QScrollBar>

#include "ui/velumo/windowfixture.h"

namespace velumo::ui::testing {
namespace {

// Enough lines that a wrong code passes the check only about once in a billion tries.
const std::vector<std::string> kLines = {"Konto 1234-5678", "PIN\t4711", "",  "Tresor links 3",
                                         "rechts 7",        "Ende",      "x", "\x01 Notiz"};
// How the warning about the container in the test's folder begins.
QString warningStart(const WindowTest& t) {
    // The warning starts with a blank, then the word "Datei" and the full path of the container in
    // the test's folder.
    return u" Datei "_qs + t.dir.filePath(QStringLiteral("velumo1.txt")) +
           u" wurde höchstwahrscheinlich mit einem anderen Zugangscode gespeichert"_qs;
}

// The memo's lines without the trailing blanks a rebuild leaves, and without controls below the
// tab.
bool showsTheLines(WindowTest& t) {
    // Each expected line is compared, trimmed, with the memo line at the same index; `value`
    // yields an empty string past the end, so a shorter memo fails unless the missing lines are
    // blank. Memo lines beyond `kLines` are ignored.
    const QStringList shown = t.memo("textEdit")->toPlainText().split(u'\n');
    for (size_t i = 0; i < kLines.size(); ++i) {
        if (shown.value(static_cast<qsizetype>(i)).trimmed() !=
            QString::fromLatin1(kLines[i]).trimmed()) {
            return false;
        }
    }
    return true;
}

// `name` becomes the test's suffix, `code` is the access code entered at the start, and `flagged`
// says whether the window should warn about another code.
struct SlipCase {
    const char* name;
    std::string code;
    bool flagged;
};

class SlipTest : public WindowTest, public ::testing::WithParamInterface<SlipCase> {};

// Only the unflagged case, "Melonen", expects the lines back, so that is the code the container in
// this suite opens with.
TEST_P(SlipTest, EditShowsWhatWasDecodedAndFlagsAnotherCodeBelowIt) {
    writeContainer(kLines);
    readyForm(GetParam().code);
    click("editButton");
    QPlainTextEdit& warning = *memo("messageView");
    QPlainTextEdit& text = *memo("textEdit");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(text.isVisible());
    // The warning is shown exactly when the decoded text is not the saved lines, so each case
    // checks both ways.
    EXPECT_EQ(warning.isVisible(), GetParam().flagged);
    EXPECT_EQ(showsTheLines(*this), !GetParam().flagged);
    // Nothing more to check when the code was right.
    if (!GetParam().flagged) return;
    EXPECT_TRUE(warning.toPlainText().startsWith(warningStart(*this)))
        << warning.toPlainText().toStdString();
    EXPECT_TRUE(
        warning.toPlainText().endsWith(u"Für einen neuen Versuch das Programm neu starten."_qs));
    // The warning sits on a red base.
    EXPECT_EQ(warning.palette().color(QPalette::Base), QColor(255, 0, 0));
    // Both stay in view: the warning lies below the text, inside the window.
    EXPECT_GE(warning.y(), text.geometry().bottom());
    // The warning's bottom edge stays within the window's height, so it is not cut off.
    EXPECT_LE(warning.geometry().bottom(), form->height());
    // Even under a flagged code the text can still be saved, exported or given a new code.
    for (const char* name : {"saveButton", "exportButton", "newCodeButton"}) {
        EXPECT_TRUE(control(name)->isVisible()) << name;
    }
}

// Each flagged code differs from "Melonen" by a single slip: a changed letter, a dropped letter,
// an appended backspace byte, or a lower-case first letter.
INSTANTIATE_TEST_SUITE_P(Codes, SlipTest,
                         ::testing::Values(SlipCase{"TheSavingCode", "Melonen", false},
                                           SlipCase{"CharacterChanged", "Melomen", true},
                                           SlipCase{"CharacterDropped", "Meloen", true},
                                           SlipCase{"BackspaceTyped", "Melonen\x08", true},
                                           SlipCase{"CaseChanged", "melonen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SaveAfterAFlaggedEditAsksFirstAndThenForTheCodeAgain) {
    writeContainer(kLines);
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    const std::string old = readFile(container);
    readyForm("Melomen");
    click("editButton");
    // The one queued answer declines the question about replacing the container.
    answers = {false};
    click("saveButton");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(
        u"Der Zugangscode war höchstwahrscheinlich nicht der, mit dem die Datei "_qs + container +
        u" gespeichert wurde."_qs));
    EXPECT_TRUE(questions[0].contains(u"für immer verloren"_qs));
    EXPECT_EQ(readFile(container), old);
    // The only code request so far is the one from `readyForm`; declining stops the save before it
    // asks for the code again.
    EXPECT_EQ(codeRequests, 1);
    EXPECT_TRUE(control("saveButton")->isVisible());

    // Replacing it on purpose: the code that opened nothing is entered a second time first.
    answers = {true};
    // The second entry must match the code held, "Melomen", for the save to go on.
    laterCodes = {"Melomen"};
    click("saveButton");
    EXPECT_EQ(codeRequests, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_NE(readFile(container), old);
}

TEST_F(WindowTest, ViewUnderAnotherCodeDrawsAndFlagsAtTheBottom) {
    writeContainer(kLines);
    readyForm("Melomen");
    click("viewButton");
    QPlainTextEdit& warning = *memo("messageView");
    EXPECT_TRUE(warning.isVisible());
    EXPECT_TRUE(warning.toPlainText().startsWith(warningStart(*this)));
    // At the bottom, where every row can be scrolled up above it.
    EXPECT_GT(warning.y(), form->height() / 2);
    EXPECT_TRUE(control<QScrollBar>("scrollBar")->isVisible());
    EXPECT_TRUE(errors.isEmpty());
    // A count of 0 shows the code is wiped once the view has drawn.
    EXPECT_EQ(form->password()->Count(), 0);
}

TEST_F(WindowTest, AFileThatIsNoContainerIsNamedAsSuch) {
    // The first line is ordinary text, not the header a container starts with.
    writeFile(QStringLiteral("velumo1.txt"), "Liebes Tagebuch,\r\nheute war ein guter Tag.\r\n");
    const QString said =
        u"Datei "_qs + dir.filePath(QStringLiteral("velumo1.txt")) +
        u" ist kein Container dieses Programms: ihre erste Zeile ist nicht die "
        u"Kopfzeile, die es schreibt (vielleicht eine gewöhnliche Textdatei oder eine "
        u"beschädigte Datei)"_qs;
    readyForm();
    click("editButton");
    // Under edit the sentence appears as an error box, and the memo stays empty.
    EXPECT_EQ(errors, QStringList{said});
    EXPECT_TRUE(memo("textEdit")->toPlainText().isEmpty());

    // A fresh window and an empty error list let the view part be checked on its own.
    form.reset();
    errors.clear();
    readyForm();
    click("viewButton");
    // Under view the same sentence goes into the message memo, preceded by a blank, instead of a
    // box.
    EXPECT_EQ(memo("messageView")->toPlainText(), u' ' + said);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, NewCodeButtonShowsOnlyWhileEditing) {
    writeContainer(kLines);
    // After a load and in the ready state the button is hidden; only after edit is it shown.
    loadedForm("Text");
    EXPECT_FALSE(control("newCodeButton")->isVisible());
    form.reset();
    readyForm();
    EXPECT_FALSE(control("newCodeButton")->isVisible());
    click("editButton");
    EXPECT_TRUE(control("newCodeButton")->isVisible());
    EXPECT_EQ(control<QPushButton>("newCodeButton")->text(), u"&Neuer Zugangscode"_qs);
}

TEST_F(WindowTest, NewCodeTakesTheTextOverWithNoPlainFile) {
    writeContainer(kLines);
    readyForm();
    click("editButton");
    // Two equal entries accept the new code.
    newCodes = {"Neu 2024!", "Neu 2024!"};
    click("newCodeButton");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(newCodeCaptions,
              (QStringList{u"Neuer Zugangscode:"_qs, u"Neuer Zugangscode, noch einmal:"_qs}));
    // The confirmation is the third line of the message memo.
    EXPECT_EQ(memo("messageView")->toPlainText().split(u'\n').value(2),
              u" Der Text ist jetzt mit dem neuen Zugangscode verschlüsselt."_qs);
    // The code is wiped, the memo is cleared, and the folder holds only the container, so no
    // plain-text file was written on the way.
    EXPECT_EQ(form->password()->Count(), 0);
    EXPECT_TRUE(memo("textEdit")->toPlainText().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"velumo1.txt"_qs});

    // A new window opened with the new code shows the lines without a warning. A window opened
    // with the code used before gets the warning.
    form.reset();
    readyForm("Neu 2024!");
    click("editButton");
    EXPECT_TRUE(showsTheLines(*this));
    EXPECT_FALSE(memo("messageView")->isVisible());
    form.reset();
    readyForm();
    click("editButton");
    EXPECT_TRUE(memo("messageView")->isVisible()) << "the old code opens it no more";
}

// `entries` feeds the two new-code prompts in order; `error` is the one box text expected.
struct NewCodeRefusal {
    const char* name;
    std::deque<std::string> entries;
    const char* error;
};

class NewCodeRefusalTest : public WindowTest,
                           public ::testing::WithParamInterface<NewCodeRefusal> {};

TEST_P(NewCodeRefusalTest, LeavesContainerTextAndButtons) {
    writeContainer(kLines);
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    const std::string old = readFile(container);
    readyForm();
    click("editButton");
    newCodes = GetParam().entries;
    click("newCodeButton");
    EXPECT_EQ(errors, QStringList{QString::fromUtf8(GetParam().error)});
    EXPECT_EQ(readFile(container), old);
    EXPECT_TRUE(showsTheLines(*this));
    // The held code keeps a count of 7, as in a ready window, not the 0 it drops to when wiped.
    EXPECT_EQ(form->password()->Count(), 7);
    for (const char* name : {"saveButton", "exportButton", "newCodeButton"}) {
        EXPECT_TRUE(control(name)->isVisible()) << name;
    }
}

// One case has two entries that differ by their last character. The other has a one-character
// code, which is refused even when entered twice alike.
INSTANTIATE_TEST_SUITE_P(
    Entries, NewCodeRefusalTest,
    ::testing::Values(
        NewCodeRefusal{"SecondEntryDiffers",
                       {"Neu 2024!", "Neu 2024?"},
                       "Die zweite Eingabe des Zugangscodes stimmt nicht mit der ersten überein "
                       "(die Zeichen oder die Pausen an den Leerzeichen); es wurde nichts "
                       "gespeichert, der Text bleibt im Fenster."},
        NewCodeRefusal{"OneCharacter",
                       {"x", "x"},
                       "Der neue Zugangscode hat weniger als zwei Zeichen; es wurde nichts "
                       "gespeichert, der Text bleibt im Fenster."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velumo::ui::testing
