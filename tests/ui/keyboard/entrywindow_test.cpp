/*
 * Tests the access-code entry window against a TPassword driven by a hand-moved clock: typed keys,
 * mouse presses on keys and on the dial surface, the scrambled letter feedback, the pause rule,
 * and closing by Enter. The fixture builds the full key layout, shows the window and stops the
 * dial timer before each test. The modal tests run RunEntryWindow and act on the window from
 * inside its event loop.
 */
#include "ui/keyboard/entrywindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "support/fakes.h"
#include "ui/keyboard/keylayout.h"

namespace velumo::ui {
namespace {

// The store's positions are 1-based, from 1 to Count().
std::vector<int> stored(const TPassword& store) {
    std::vector<int> codes;
    for (int p = 1; p <= store.Count(); ++p) codes.push_back(store.CharAt(p));
    return codes;
}

// Sends a key press and its release with the same text and repeat flag.
void press(QWidget* w, int key, const QString& text, bool repeat = false) {
    QTest::simulateEvent(w, true, key, Qt::NoModifier, text, repeat);
    QTest::simulateEvent(w, false, key, Qt::NoModifier, text, repeat);
}

class EntryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.buildKeys(KeyLayout);
        form.show();
        // Ticks would move the hands under the dial tests.
        form.findChild<QTimer*>("dialTimer")->stop();
    }
    QString feedback() const { return form.findChild<QLabel*>("feedbackLabel")->text(); }
    KeyPanel* key(char c) const {
        for (KeyPanel* panel : form.keyPanels()) {
            if (panel->caption() == QChar::fromLatin1(c)) return panel;
        }
        return nullptr;
    }

    // The members are initialised in declaration order: the store reads this clock, and the window
    // holds the store, so this order must be kept.
    testing::FakeClock clock;
    TPassword store{clock.function()};
    EntryWindow form{store};
};

TEST_F(EntryWindowTest, SizesItselfToTheKeys) {
    EXPECT_EQ(form.size(), QSize(758, 881));
    EXPECT_EQ(form.baseHeight(), 849);
    EXPECT_EQ(form.keyPanels().size(), 95u);
    EXPECT_EQ(form.findChild<QLabel*>("titleLabel")->geometry(), QRect(16, 8, 758, 25));
    EXPECT_EQ(form.findChild<QLabel*>("feedbackLabel")->geometry(), QRect(16, 40, 713, 25));
    EXPECT_EQ(key(' ')->geometry(), QRect(261, 507, 216, 54));
    // An empty entry shows a single space.
    EXPECT_EQ(feedback(), " ");
}

TEST_F(EntryWindowTest, StoresEveryTypedCharacterAndEchoesARandomLetter) {
    struct Typed {
        int key;
        QString text;
        int code;
    };
    // The stored code is the character's Windows-1252 byte (ä 228, € 128). Where the event has no
    // text, as for Tab, Backspace and Escape, the key still gives the code.
    const Typed typed[] = {
        {Qt::Key_A, "a", 97},
        {Qt::Key_Tab, "", 9},  // keys that may come without text
        {Qt::Key_Backspace, "", 8},
        {Qt::Key_Escape, "", 27},
        {Qt::Key_Backtab, "\t", 9},
        {Qt::Key_Adiaeresis, QString::fromUtf8("ä"), 228},
        {Qt::Key_unknown, QString::fromUtf8("€"), 128},
    };
    // Each stored character adds one letter, and a space follows every third letter: one character
    // gives " A" (2), three give " ABC " (5), seven give " ABC DEF G" (10).
    const qsizetype feedbackLengths[] = {2, 3, 5, 6, 7, 9, 10};
    std::vector<int> expected;
    for (size_t i = 0; i < std::size(typed); ++i) {
        press(&form, typed[i].key, typed[i].text);
        expected.push_back(typed[i].code);
        EXPECT_EQ(stored(store), expected);
        EXPECT_EQ(feedback().size(), feedbackLengths[i]);
    }
    EXPECT_TRUE(QRegularExpression("^ [A-Z]{3} [A-Z]{3} [A-Z]$").match(feedback()).hasMatch())
        << feedback().toStdString();
    EXPECT_TRUE(form.isVisible());  // neither Escape nor Tab did anything of their own
}

// Keys without a Windows-1252 character enter nothing, and so do Delete's 0x7F and the carriage
// return that Ctrl+M sends. None of them adds feedback or closes the window.
TEST_F(EntryWindowTest, KeysWithoutAWindows1252CharacterEnterNothing) {
    struct Typed {
        int key;
        QString text;
    };
    const Typed typed[] = {
        {Qt::Key_unknown, QString::fromUtf8("✓")},
        {Qt::Key_unknown, QString::fromUtf8("😀")},
        {Qt::Key_Delete, "\x7f"},
        {Qt::Key_Shift, ""},
        {Qt::Key_Left, ""},
        {Qt::Key_M, "\r"},  // Ctrl+M
    };
    for (const Typed& t : typed) press(&form, t.key, t.text);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(feedback(), " ");
    EXPECT_TRUE(form.isVisible());
}

// Repeat events from a held key are stored like fresh presses.
TEST_F(EntryWindowTest, AHeldKeyRepeatsLikeTypedOnes) {
    press(&form, Qt::Key_X, "x");
    press(&form, Qt::Key_X, "x", true);
    press(&form, Qt::Key_X, "x", true);
    EXPECT_EQ(stored(store), (std::vector<int>{120, 120, 120}));
}

TEST_F(EntryWindowTest, OnlyEnterClosesAndAddsNothing) {
    // Each round shows the form again, which wipes the store, so each round ends with only 'b'
    // (98) stored and Enter added nothing.
    for (int enter : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        form.show();
        press(&form, Qt::Key_B, "b");
        press(&form, enter, "\r");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(stored(store), std::vector<int>{98});
    }
}

// Showing the window again clears both the stored characters and the feedback.
TEST_F(EntryWindowTest, ShowingWipesTheStore) {
    press(&form, Qt::Key_B, "b");
    form.hide();
    form.show();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(feedback(), " ");
}

// Each press enters one character, whatever the button. The six codes come from the first left
// press, the right click, the left click and the double click on 'a', then 'Q' by the middle
// button and the space bar. A key is drawn lowered, in a lighter colour, only while it is held.
TEST_F(EntryWindowTest, EveryMousePressOnAKeyEntersItsCharacter) {
    KeyPanel* a = key('a');
    ASSERT_NE(a, nullptr);
    QTest::mousePress(a, Qt::LeftButton);
    EXPECT_TRUE(a->lowered());
    EXPECT_EQ(a->color(), QColor(208, 208, 255));
    QTest::mouseRelease(a, Qt::LeftButton);
    EXPECT_FALSE(a->lowered());
    EXPECT_EQ(a->color(), QColor(160, 160, 255));
    QTest::mouseClick(a, Qt::RightButton);
    QTest::mouseClick(a, Qt::LeftButton);  // a double click: press, release, double, release
    QTest::mouseDClick(a, Qt::LeftButton);
    QTest::mouseRelease(a, Qt::LeftButton);
    QTest::mouseClick(key('Q'), Qt::MiddleButton);
    QTest::mouseClick(key(' '), Qt::LeftButton);
    EXPECT_EQ(stored(store), (std::vector<int>{97, 97, 97, 97, 81, 32}));
    EXPECT_EQ(feedback().size(), 9);
    EXPECT_TRUE(form.isVisible());
}

// "&&" makes a single ampersand key. The € key shows its Unicode caption but enters its
// Windows-1252 byte 128.
TEST(EntryWindowKeys, AKeyEntersTheWindows1252CodeOfItsCaption) {
    TPassword store;
    EntryWindow form(store);
    form.buildKeys("&&\xA7\x80");
    form.show();
    for (KeyPanel* panel : form.keyPanels()) QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(form.keyPanels().at(0)->caption(), "&");
    EXPECT_EQ(form.keyPanels().at(2)->caption(), QString::fromUtf8("€"));
    EXPECT_EQ(stored(store), (std::vector<int>{38, 167, 128}));
}

// Clicks at 29 and 179 pick from the first dial, whose hand at 6.2 rounds back to '0'. Clicks at
// 180 and 329 pick 'B' from the second dial at 0.40, 330 picks 'I' and 629 picks 'R', while 630
// gives '?'. A right click low in the window still picks from the first dial, so eight characters
// give two letters in the last feedback group.
TEST_F(EntryWindowTest, PressesOnTheSurfacePickFromTheDialOfTheirColumn) {
    form.setDialAngles({6.2f, 0.40f, 6.2f, 6.2f});
    for (int x : {29, 179, 180, 329, 330, 629, 630})
        QTest::mouseClick(&form, Qt::LeftButton, {}, {x, 200});
    QTest::mouseClick(&form, Qt::RightButton, {}, {100, 860});
    EXPECT_EQ(stored(store), (std::vector<int>{'0', '0', 'B', 'B', 'I', 'R', '?', '0'}));
    EXPECT_TRUE(QRegularExpression("^ [A-Z]{3} [A-Z]{3} [A-Z]{2}$").match(feedback()).hasMatch())
        << feedback().toStdString();
}

// Presses that land on the title or feedback labels do not reach the dial surface.
TEST_F(EntryWindowTest, PressesOnTheLabelsPickNothing) {
    QTest::mouseClick(form.findChild<QLabel*>("titleLabel"), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QLabel*>("feedbackLabel"), Qt::LeftButton);
    EXPECT_EQ(store.Count(), 0);
}

// An 800 ms pause before the space and a 100 ms one after it shift the 'b' from 98 to 226, an
// added 128. The letters typed before the space keep their codes.
TEST_F(EntryWindowTest, ThePauseAroundASpaceShiftsWhatFollows) {
    press(&form, Qt::Key_A, "a");
    clock.now += 800;
    press(&form, Qt::Key_Space, " ");
    clock.now += 100;
    press(&form, Qt::Key_B, "b");
    EXPECT_EQ(stored(store), (std::vector<int>{97, 32, 226}));
}

TEST_F(EntryWindowTest, TicksTurnTheHands) {
    const DialAngles before = form.dialAngles();
    form.turnDials();
    for (int d = 0; d < 4; ++d) EXPECT_GT(form.dialAngles()[d], before[d]) << d;
    // The dial timer ticks every 40 ms.
    EXPECT_EQ(form.findChild<QTimer*>("dialTimer")->interval(), 40);
}

// Runs the entry window modally and acts on it once its event loop runs; a stuck window is
// closed after a while so that a failing test cannot hang.
void runEntryWindowWith(TPassword& store, const std::function<void(QWidget*)>& act) {
    // RunEntryWindow blocks in the modal loop, so the test acts from a zero-delay timer, which
    // runs only once that loop runs.
    QTimer::singleShot(0, [&act] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        act(window);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // After 10 seconds the guard closes any modal window that is still open and fails the test.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        ADD_FAILURE() << "the entry window did not close";
    });
    guard.start(10000);
    RunEntryWindow(store);
}

TEST(EntryWindowModal, SetsUpTheWindowAndTakesInputUntilEnter) {
    TPassword store;
    // The 'z' already stored is wiped when the window shows, so only the keys typed in the window
    // remain.
    store.AddChar('z');
    runEntryWindowWith(store, [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(),
                  QString::fromUtf8("Eingabe des Zugangscodes - Am Ende Eingabetaste drücken"));
        EXPECT_EQ(w->findChild<QLabel*>("titleLabel")->text(), "Zugangscode:");
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        EXPECT_EQ(w->minimumSize(), QSize(758, 881));
        EXPECT_EQ(w->maximumSize(), QSize(758, 881));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The window is centred on the primary screen, and clamped to 0 on a screen smaller than
        // the window.
        EXPECT_EQ(w->x(), std::max(0, (screen.width() - 758) / 2));
        EXPECT_EQ(w->y(), std::max(0, (screen.height() - 881) / 2));
        QTest::keyClicks(w, "ab");
        // Escape is stored as 27 and does not close the window; the Return after it ends the
        // input.
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(stored(store), (std::vector<int>{97, 98, 27}));
}

// Closing the window keeps what was typed and returns from RunEntryWindow, as Enter would.
TEST(EntryWindowModal, ACloseRequestEndsTheInputAsEnterWould) {
    TPassword store;
    runEntryWindowWith(store, [](QWidget* w) {
        QTest::keyClicks(w, "q");
        w->close();
    });
    EXPECT_EQ(stored(store), std::vector<int>{'q'});
}

}  // namespace
}  // namespace velumo::ui
