// Renders the program's windows offscreen into PNG pictures, one function per picture, with a
// fixed random stream so that a picture changes only when the window does.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

#include "support/fakes.h"
#include "ui/keyboard/formkeyboard.h"
#include "ui/keyboard/keylayout.h"

namespace {

using velumo::TPassword;
using velumo::ui::KeyLayout;
using velumo::ui::TFormKeyboard;

// The entry window a moment into typing: a few letters echoed, one key held down, the hands
// some ticks on from their start.
QImage entryWindow() {
    TPassword store;
    TFormKeyboard form(store);
    form.BuildKeys(KeyLayout);
    form.SetTitle(QStringLiteral("Zugangscode:"));
    form.setWindowTitle(QStringLiteral("Eingabe des Zugangscodes - Am Ende Eingabetaste drücken"));
    form.show();
    for (const char c : {'s', 'e', 'c', 'r', 'e', 't'}) form.FormKeyPress(static_cast<uint8_t>(c));
    for (velumo::ui::KeyPanel* panel : form.keyPanels()) {
        if (panel->caption() == QStringLiteral("g")) form.PanelMouseDown(panel);
    }
    for (int tick = 0; tick < 12; ++tick) form.Timer1Timer();
    return form.grab().toImage();
}

struct Picture {
    const char* file;
    QImage (*render)();
};

const Picture kPictures[] = {
    {"entry-window.png", entryWindow},
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    int failures = 0;
    for (const Picture& picture : kPictures) {
        const velumo::testing::ScopedSeededRandom seeded(1);
        const QString path = out.filePath(QLatin1String(picture.file));
        if (picture.render().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
