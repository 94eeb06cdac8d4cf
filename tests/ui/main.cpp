// Runs the window tests inside one QApplication, on the offscreen platform with a desktop's
// screen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELUMO_SCREENS "/desktop.json");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
