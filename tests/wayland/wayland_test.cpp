// The program's two windows on Qt's Wayland platform: both are shown and take keys, and the
// keyboard grab, an X11 matter, stays untouched. Run by weston.sh under a headless compositor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/keyboard/entrywindow.h"
#include "ui/velumo/mainwindow.h"

namespace velumo::ui {
namespace {

// Processes events until done() holds or the time is up; true when it holds.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    for (int waited = 0; !done() && waited < milliseconds; waited += 10) QTest::qWait(10);
    return done();
}

TEST(Wayland, BothWindowsAreShownAndTakeKeys) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir::setCurrent(dir.path());
    MainWindowOptions options;
    options.programPath = [&dir] { return dir.filePath(QStringLiteral("velumo1")); };
    MainWindow form(std::move(options));  // with the real entry window

    // The entry window opens modally a moment after the start, maybe while the main window is
    // still waiting to be shown; it is driven from inside its own event loop.
    bool entryTookKeys = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* entry = qobject_cast<EntryWindow*>(QApplication::activeModalWidget());
        if (entry == nullptr || !entry->isVisible()) return;
        poll.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(entry));
        EXPECT_FALSE(entry->holdsKeyboardGrab());
        QTest::keyClicks(entry, QStringLiteral("Ab c"));
        QTest::keyClick(entry, Qt::Key_Tab);
        entryTookKeys = form.password()->Count() == 5;
        QTest::keyClick(entry, Qt::Key_Return);
    });
    poll.start(20);
    // Should the entry window never be found, its loop still ends, and the test fails.
    QTimer::singleShot(30000, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* view = form.findChild<QPushButton*>(QStringLiteral("viewButton"));
    ASSERT_TRUE(waitFor([view] { return view->isVisible(); }));
    EXPECT_TRUE(entryTookKeys);

    // Enter in the main window clicks "Ansehen", which finds no container here.
    QTest::keyClick(&form, Qt::Key_Return);
    auto* message = form.findChild<QPlainTextEdit*>(QStringLiteral("messageView"));
    ASSERT_TRUE(waitFor([message] { return message->isVisible(); }));
    EXPECT_EQ(message->toPlainText(),
              u" Datei "_qs + dir.filePath(QStringLiteral("velumo1.txt")) + u" nicht gefunden."_qs);
}

}  // namespace
}  // namespace velumo::ui

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
