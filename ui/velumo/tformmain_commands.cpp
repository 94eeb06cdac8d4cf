// The commands of the main window: save, edit, load and export.
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/container.h"
#include "core/error.h"
#include "core/pipeline.h"
#include "core/replacefile.h"
#include "core/savecost.h"
#include "core/secret.h"
#include "core/textblock.h"
#include "memotext.h"
#include "tformmain.h"

namespace velumo::ui {
namespace {

const QString kFilter = QStringLiteral("Textdateien (*.txt)|*.TXT|Alle Dateien |*");
const QString kFirstOverwrite = QStringLiteral("123456789 ");
const QString kSecondOverwrite = QStringLiteral("********* ").repeated(13);
// A container above this size is saved only when the user confirms it.
constexpr uint64_t kAskAbove = 1'000'000'000;

bool fileExists(const std::string& name) {
    return QFileInfo(QString::fromStdString(name)).isFile();
}

}  // namespace

void TFormMain::extverschlsseltspeichern1Click() {
    guarded([this] {
        // Refused before anything changes, so the text can still be exported.
        if (Password->Count() == 0) {
            throw Error(
                "Es wurde kein Zugangscode eingegeben, daher wird nichts gespeichert; "
                "der Text bleibt im Fenster");
        }
        checkMemoText(*Memo2);
        const std::string savePath = containerSavePath();
        std::vector<std::string> lines = memoLines(*Memo2);
        WipeOnExit wipeLines(lines);
        if (!saveFits(lines, savePath)) return;
        // A text that was never decoded under this code gives no proof that the code was
        // entered as meant: a slip would lock the text away for good.
        if (!textFromContainer_ && !confirmAccessCode()) return;

        setCursor(Qt::WaitCursor);
        canvasFill(QColor(250, 255, 250));
        ButtonSave->hide();
        Button4->hide();
        if (!processMessages()) return;

        try {
            auto table = newSecret<TDynamicArray>();
            // The window's table is the new one from the shuffle on, even when a later step
            // fails.
            struct Adopt {
                Shared<TDynamicArray>& field;
                Shared<TDynamicArray>& table;
                ~Adopt() { field = table; }
            } adopt{Positions, table};
            SaveLinesToContainer(lines, *Password, savePath, *table, progress_.get());
        } catch (...) {
            restoreAfterFailedSave();
            throw;
        }

        Memo2->hide();
        const bool closed = !processMessages();
        // Even when the window is closing, the text does not stay behind in the memo.
        overwriteAndEmptyMemo(*Memo2, {kFirstOverwrite, kSecondOverwrite});
        if (closed) return;

        showMessage(QColor(0, 0, 255),
                    {u" Datei "_qs + QString::fromStdString(savePath) + u" gespeichert."_qs,
                     QStringLiteral(" Original könnte noch im Speicher sein - zum löschen den "
                                    "Rechner stromlos machen.")});
        Password->Wipe();
        unsetCursor();
    });
}

bool TFormMain::confirmAccessCode() {
    // Lives only until compared; its destructor wipes and releases it.
    TPassword again;
    options_.askAccessCode(again);
    if (Closing) return false;
    if (!SameCode(*Password, again)) {
        throw Error(
            "Die zweite Eingabe des Zugangscodes stimmt nicht mit der ersten überein "
            "(die Zeichen oder die Pausen an den Leerzeichen); es wurde nichts gespeichert, "
            "der Text bleibt im Fenster");
    }
    return true;
}

void TFormMain::restoreAfterFailedSave() {
    if (Closing) return;
    ButtonSave->show();
    Button4->show();
}

bool TFormMain::saveFits(const std::vector<std::string>& lines, const std::string& savePath) {
    const SaveCost cost = EstimateSaveCost(lines, *Password);
    const QString target = QString::fromStdString(FollowLinks(savePath));
    const std::string folder = QFileInfo(target).absolutePath().toStdString();
    CheckSaveFits(cost, QuerySaveRoom(folder), folder);
    if (cost.containerBytes <= kAskAbove) return true;
    return options_.askQuestion(
        QString::fromStdString("Der Container wird bis zu " + SizeText(cost.containerBytes, true) +
                               " groß. Soll er trotzdem gespeichert werden?"));
}

void TFormMain::MenuCodierteDateieditierenClick() {
    guarded([this] {
        const std::string fileName = containerFileName();
        if (!fileExists(fileName)) {
            // As the view says it: otherwise the button would seem to do nothing.
            Memo2->hide();
            showMessage(QColor(255, 0, 0), {u" Datei "_qs + QString::fromStdString(fileName) +
                                            u" nicht gefunden."_qs});
            return;
        }
        Button1->hide();
        Button2->hide();
        Button3->hide();
        Memo2->clear();
        canvasFill(QColor(255, 64, 64));
        if (!processMessages()) return;
        if (Password->Count() <= 1) return;
        setCursor(Qt::WaitCursor);
        if (!processMessages()) return;

        openContainer(fileName);
        std::vector<std::string> lines = RebuildLines(*Scrambled, *Positions, LineWidth);
        WipeOnExit wipeLines(lines);
        setMemoLines(*Memo2, lines, true);
        textFromContainer_ = true;

        canvasFill(brushColour_);
        unsetCursor();
        Memo2->show();
        Button4->show();
        ButtonSave->show();
    });
}

void TFormMain::openContainer(const std::string& fileName) {
    auto scrambled = newSecret<std::string>();
    auto table = newSecret<TDynamicArray>();
    // What a step set stays set when a later one fails, as the window's fields would.
    struct Adopt {
        TFormMain& form;
        Shared<std::string>& scrambled;
        Shared<TDynamicArray>& table;
        ~Adopt() {
            form.Scrambled = scrambled;
            form.Positions = table;
        }
    } adopt{*this, scrambled, table};
    OpenContainer(fileName, *Password, LineWidth, *scrambled, *table, progress_.get());
}

void TFormMain::MenuUnverschlsselteTextdateiladenClick() {
    guarded([this] {
        OpenDialog1->filter = kFilter;
        if (!OpenDialog1->execute(this)) return;
        std::string bytes = ReadWholeFile(OpenDialog1->fileName.toStdString());
        WipeOnExit wipeBytes(bytes);
        const size_t end = std::min(bytes.find('\0'), bytes.size());
        const bool breakAfterLast = end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n');
        std::vector<std::string> lines = SplitLines(bytes);
        WipeOnExit wipeLines(lines);
        setMemoLines(*Memo2, lines, breakAfterLast);
        textFromContainer_ = false;

        ButtonSave->show();
        Button1->hide();
        Button2->hide();
        Button4->show();
        Button3->hide();
        Memo2->show();
    });
}

void TFormMain::Button4Click() {
    guarded([this] {
        OpenDialog1->defaultExt = QStringLiteral("txt");
        OpenDialog1->filter = kFilter;
        if (!OpenDialog1->execute(this)) return;
        std::string bytes = memoText(*Memo2);
        WipeOnExit wipeBytes(bytes);
        ReplaceFileAtomically(OpenDialog1->fileName.toStdString(), bytes);
    });
}

}  // namespace velumo::ui
