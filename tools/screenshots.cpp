// Renders the program's windows offscreen into PNG pictures, one function per picture, with a
// fixed random stream so that a picture changes only when the window does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "support/fakes.h"
#include "ui/keyboard/formkeyboard.h"
#include "ui/keyboard/keylayout.h"
#include "ui/velumo/tformmain.h"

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

// The main window's pictures work in a folder of a fixed name, so the path that the saved
// message shows stays the same from run to run.
const QString kFolder = QDir::temp().filePath(QStringLiteral("velumo1-bilder"));

// A short letter in Windows-1252, its umlauts included.
const char kLetter[] =
    "Liebe Anna,\r\n"
    "\r\n"
    "die Zugangsdaten f\xFCr das Gartenhaus liegen wie besprochen im blauen Ordner.\r\n"
    "Der Schl\xFCssel h\xE4ngt hinter der T\xFCr, der Code f\xFCr das Schloss ist 4711.\r\n"
    "Bitte gie\xDF die Tomaten am Freitag und schlie\xDF danach das Fenster.\r\n"
    "\r\n"
    "Viele Gr\xFC\xDF"
    "e, Jonas\r\n";

// Answers every run of the file dialog with the letter.
class LetterDialog final : public velumo::ui::OpenDialog {
public:
    bool execute(QWidget*) override {
        fileName = QDir(kFolder).filePath(QStringLiteral("brief.txt"));
        return true;
    }
};

// A main window in its folder, shown, and past the entry window with a code of some letters.
std::unique_ptr<velumo::ui::TFormMain> readyMainWindow() {
    QDir().mkpath(kFolder);
    QDir::setCurrent(kFolder);
    QFile letter(QDir(kFolder).filePath(QStringLiteral("brief.txt")));
    letter.open(QIODevice::WriteOnly);
    letter.write(kLetter);
    letter.close();
    velumo::ui::TFormMainOptions options;
    options.programPath = [] { return QDir(kFolder).filePath(QStringLiteral("velumo1")); };
    options.askAccessCode = [](TPassword& password) {
        password.Wipe();
        for (const char c : {'G', 'a', 'r', 't', 'e', 'n'}) password.AddChar(c);
    };
    options.openDialog = std::make_shared<LetterDialog>();
    options.sleep = [](int) {};
    auto form = std::make_unique<velumo::ui::TFormMain>(std::move(options));
    form->show();
    form->Timer1Timer();
    return form;
}

void click(velumo::ui::TFormMain& form, const char* button) {
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// The picture of a window after the given buttons were clicked in turn.
QImage mainWindowAfter(std::initializer_list<const char*> buttons) {
    auto form = readyMainWindow();
    for (const char* button : buttons) click(*form, button);
    QCoreApplication::processEvents();
    return form->grab().toImage();
}

// The main window in Ready: the guide and the three command buttons.
QImage mainReady() { return mainWindowAfter({}); }

// The letter loaded into the text memo.
QImage mainTextLoaded() { return mainWindowAfter({"Button3"}); }

// The letter saved: the blue message on the saving tint.
QImage mainSaved() { return mainWindowAfter({"Button3", "ButtonSave"}); }

// A later run's view of the saved letter, drawn scattered on the canvas.
QImage mainViewed() {
    mainWindowAfter({"Button3", "ButtonSave"});
    QImage picture = mainWindowAfter({"Button1"});
    QDir(kFolder).removeRecursively();
    return picture;
}

struct Picture {
    const char* file;
    QImage (*render)();
};

const Picture kPictures[] = {
    {"entry-window.png", entryWindow},        {"main-ready.png", mainReady},
    {"main-text-loaded.png", mainTextLoaded}, {"main-saved.png", mainSaved},
    {"main-viewed.png", mainViewed},
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Absolute, since the main window's pictures change the current folder.
    const QDir out(
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs")).absolutePath());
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
