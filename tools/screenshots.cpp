// Renders the program's windows offscreen into PNG pictures, one function per picture, with a
// fixed random stream so that a picture changes only when the window does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <memory>
#include <string>

#include "support/fakes.h"
#include "ui/keyboard/entrywindow.h"
#include "ui/keyboard/keylayout.h"
#include "ui/platform/screenfit.h"
#include "ui/velumo/mainwindow.h"

namespace {

using velumo::TPassword;
using velumo::ui::EntryWindow;
using velumo::ui::KeyLayout;

const QString kEntryTitle =
    QStringLiteral("Eingabe des Zugangscodes - Am Ende Eingabetaste drücken");

// The entry window as the program sets it up, shown, a moment into typing: a few letters
// echoed, one key held down, the hands some ticks on from their start.
std::unique_ptr<EntryWindow> typingEntryWindow(TPassword& store) {
    auto form = std::make_unique<EntryWindow>(store);
    form->buildKeys(KeyLayout);
    form->setTitle(QStringLiteral("Zugangscode:"));
    form->setWindowTitle(kEntryTitle);
    form->useFixedFrameCentred();
    form->show();
    for (const char c : {'s', 'e', 'c', 'r', 'e', 't'}) form->enterKey(static_cast<uint8_t>(c));
    for (velumo::ui::KeyPanel* panel : form->keyPanels()) {
        if (panel->caption() == QStringLiteral("g")) form->pressKey(panel);
    }
    for (int tick = 0; tick < 12; ++tick) form->turnDials();
    return form;
}

QImage entryWindow() {
    TPassword store;
    return typingEntryWindow(store)->grab().toImage();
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

// The letter with notes below it, more rows than a laptop's screen holds, and one line wider
// than any screen.
std::string longText() {
    std::string text = kLetter;
    text += "\r\nNotizen\r\n=======\r\n";
    const char* items[] = {"Gie\xDFkanne auff\xFCllen", "Schl\xFCssel beim Nachbarn",
                           "Z\xE4hlerstand notieren",
                           "Fensterl\xE4"
                           "den schlie\xDF"
                           "en",
                           "Regentonne leeren"};
    for (int n = 1; n <= 70; ++n) {
        text += std::to_string(n) + ") " + items[n % 5] + ", Woche " + std::to_string(n % 52 + 1) +
                "\r\n";
    }
    text += "Lange Zeile:";
    for (int n = 1; n <= 30; ++n) text += " Merkposten" + std::to_string(n);
    text += " - Ende\r\n";
    return text;
}

// A main window in its folder, shown, and past the entry window with a code of some letters;
// its file dialog loads text.
std::unique_ptr<velumo::ui::MainWindow> readyMainWindow(const std::string& text = kLetter) {
    QDir().mkpath(kFolder);
    QDir::setCurrent(kFolder);
    QFile letter(QDir(kFolder).filePath(QStringLiteral("brief.txt")));
    letter.open(QIODevice::WriteOnly);
    letter.write(text.data(), static_cast<qint64>(text.size()));
    letter.close();
    velumo::ui::MainWindowOptions options;
    options.programPath = [] { return QDir(kFolder).filePath(QStringLiteral("velumo1")); };
    options.askAccessCode = [](TPassword& password) {
        password.Wipe();
        for (const char c : {'G', 'a', 'r', 't', 'e', 'n'}) password.AddChar(c);
    };
    options.openDialog = std::make_shared<LetterDialog>();
    options.sleep = [](int) {};
    auto form = std::make_unique<velumo::ui::MainWindow>(std::move(options));
    form->show();
    form->askAccessCodeOnce();
    return form;
}

void click(velumo::ui::MainWindow& form, const char* button) {
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// A main window after the given buttons were clicked in turn.
std::unique_ptr<velumo::ui::MainWindow> mainWindowAfterClicks(
    std::initializer_list<const char*> buttons, const std::string& text = kLetter) {
    auto form = readyMainWindow(text);
    for (const char* button : buttons) click(*form, button);
    QCoreApplication::processEvents();
    return form;
}

// The picture of a window after the given buttons were clicked in turn.
QImage mainWindowAfter(std::initializer_list<const char*> buttons) {
    return mainWindowAfterClicks(buttons)->grab().toImage();
}

// The main window in Ready: the guide and the three command buttons.
QImage mainReady() { return mainWindowAfter({}); }

// The letter loaded into the text memo.
QImage mainTextLoaded() { return mainWindowAfter({"loadButton"}); }

// The letter saved: the blue message on the saving tint.
QImage mainSaved() { return mainWindowAfter({"loadButton", "saveButton"}); }

// A later run's view of the saved letter, drawn scattered on the canvas.
QImage mainViewed() {
    mainWindowAfter({"loadButton", "saveButton"});
    QImage picture = mainWindowAfter({"viewButton"});
    QDir(kFolder).removeRecursively();
    return picture;
}

// The whole screen with a window where it was placed, in a frame of the size the program
// assumes (a title bar and thin borders), at the screen's pixel density.
QImage onScreen(QWidget& window, const QString& title) {
    const QScreen* screen = window.screen();
    const qreal density = screen->devicePixelRatio();
    QImage picture((QSizeF(screen->geometry().size()) * density).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(density);
    picture.fill(QColor(40, 60, 80));
    QPainter painter(&picture);
    const QRect client(
        window.pos() + QPoint(velumo::ui::kAssumedFrame.left(), velumo::ui::kAssumedFrame.top()),
        window.size());
    const QRect frame = client.marginsAdded(velumo::ui::kAssumedFrame);
    painter.fillRect(frame, QColor(70, 70, 80));
    painter.setPen(Qt::white);
    painter.drawText(frame.adjusted(10, 0, -10, 0).topLeft() + QPoint(0, 21), title);
    painter.drawPixmap(client.topLeft(), window.grab());
    return picture;
}

// The entry window on the screen the program runs on.
QImage entryOnScreen() {
    TPassword store;
    auto form = typingEntryWindow(store);
    return onScreen(*form, kEntryTitle);
}

// The main window after a view of a long text, on the screen the program runs on.
QImage viewedOnScreen() {
    mainWindowAfterClicks({"loadButton", "saveButton"}, longText());
    auto form = mainWindowAfterClicks({"viewButton"});
    QImage picture = onScreen(*form, QString());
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

// The pictures of one screen, named after it.
const Picture kScreenPictures[] = {
    {"entry-window", entryOnScreen},
    {"main-viewed", viewedOnScreen},
};

}  // namespace

// velumo_screenshots FOLDER [SCREEN]: the program's pictures into FOLDER, or with SCREEN the
// pictures of the screen the offscreen platform was given, named FILE-SCREEN.png.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Absolute, since the main window's pictures change the current folder.
    const QDir out(
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs")).absolutePath());
    const QString screen = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int failures = 0;
    const auto render = [&](const Picture& picture, const QString& file) {
        const velumo::testing::ScopedSeededRandom seeded(1);
        const QString path = out.filePath(file);
        if (picture.render().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    if (screen.isEmpty()) {
        for (const Picture& picture : kPictures) render(picture, QLatin1String(picture.file));
    } else {
        for (const Picture& picture : kScreenPictures) {
            render(picture,
                   QString::fromLatin1(picture.file) + u'-' + screen + QStringLiteral(".png"));
        }
    }
    return failures == 0 ? 0 : 1;
}
