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
#include "ui/platform/cp1252text.h"
#include "ui/platform/ownclipboard.h"

namespace velumo::ui {
namespace {

// Pairs of description and pattern separated by '|'; filterIndex counts these pairs from 0.
const QString kFilter = QStringLiteral("Textdateien (*.txt)|*.TXT|Alle Dateien |*");
// The export offers UTF-8 as a second choice beside the encoding the text came in.
const QString kExportFilter =
    QStringLiteral("Textdateien (*.txt)|*.TXT|Textdateien in UTF-8 (*.txt)|*.TXT|Alle Dateien |*");
// Index 1 is the second pair of kExportFilter, the UTF-8 entry.
constexpr int kUtf8Choice = 1;
// Passed to overwriteAndEmptyMemo in this order; the second string is 10 characters repeated 13
// times, 130 in all.
const QString kFirstOverwrite = QStringLiteral("123456789 ");
const QString kSecondOverwrite = QStringLiteral("********* ").repeated(13);
// A container above this size is saved only when the user confirms it.
constexpr uint64_t kAskAbove = 1'000'000'000;

bool fileExists(const std::string& name) {
    return QFileInfo(QString::fromStdString(name)).isFile();
}

}  // namespace

// Checks, in order, the code, the memo, the room and then the code a second time, all before
// anything on screen changes. It then saves under a new position table, overwrites the memo and
// wipes the code.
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
        // Throws when the folder lacks room, and returns false when the user declines a very large
        // container.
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
            // Shows the buttons again so the user can retry or export; the rethrow reaches
            // runGuarded, which shows the error.
            restoreAfterFailedSave();
            throw;
        }

        Memo2->hide();
        const bool closed = !processMessages();
        // Even when the window is closing, the text does not stay behind in the memo.
        overwriteAndEmptyMemo(*Memo2, {kFirstOverwrite, kSecondOverwrite});
        clearOwnClipboard();
        if (closed) return;

        showMessage(QColor(0, 0, 255),
                    {u" Datei "_qs + QString::fromStdString(savePath) + u" gespeichert."_qs,
                     QStringLiteral(" Original könnte noch im Speicher sein - zum löschen den "
                                    "Rechner stromlos machen.")});
        // Once the container holds the text, the code is wiped from the store.
        Password->Wipe();
        unsetCursor();
    });
}

// Asks for the code a second time and compares the two entries. It returns false if the window
// began closing during entry, and throws on a mismatch, so nothing is saved and the error box says
// why.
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

// Skipped while closing, since the window is going.
void TFormMain::restoreAfterFailedSave() {
    if (Closing) return;
    ButtonSave->show();
    Button4->show();
}

// Links are followed so that room is checked in the folder where the real file lies. A container
// of exactly 1,000,000,000 bytes saves without asking; one byte more asks first.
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

// A missing container is reported in the message memo; otherwise the buttons are hidden, the
// container is decoded into Memo2, and save and export are offered.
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
        // Rebuilds the lines from the scrambled block, the position table and LineWidth, all
        // filled by openContainer.
        std::vector<std::string> lines = RebuildLines(*Scrambled, *Positions, LineWidth);
        WipeOnExit wipeLines(lines);
        setMemoLines(*Memo2, lines, true);
        textFromContainer_ = true;
        // A container's text counts as Windows-1252, so an export writes that encoding unless
        // UTF-8 is chosen.
        memoEncoding_ = TextEncoding::Windows1252;

        canvasFill(brushColour_);
        unsetCursor();
        Memo2->show();
        Button4->show();
        ButtonSave->show();
    });
}

// Fills fresh buffers, and on any exit the destructor of adopt moves them into Scrambled and
// Positions, so partial results replace the old ones.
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

// Canonical paths catch a link or another spelling of either container path; the check applies
// only when both files exist.
void TFormMain::refuseContainer(const std::string& fileName) const {
    const QFileInfo chosen(QString::fromStdString(fileName));
    for (const std::string& container : {containerFileName(), containerSavePath()}) {
        const QFileInfo info(QString::fromStdString(container));
        if (info.isFile() && chosen.isFile() &&
            info.canonicalFilePath() == chosen.canonicalFilePath()) {
            throw Error("Die Datei " + fileName +
                        " ist der verschlüsselte Container dieses Programms, kein Klartext; "
                        "sie wird mit „Editieren“ oder „Ansehen“ geöffnet");
        }
    }
}

// Refuses the program's own container, checks the room for a regular file against the save folder,
// then decodes the file into Memo2 in pieces.
void TFormMain::MenuUnverschlsselteTextdateiladenClick() {
    guarded([this] {
        OpenDialog1->filter = kFilter;
        if (!OpenDialog1->execute(this)) return;
        const std::string fileName = OpenDialog1->fileName.toStdString();
        refuseContainer(fileName);
        const QFileInfo chosen(OpenDialog1->fileName);
        if (chosen.isFile()) {
            const QString program = QString::fromStdString(FollowLinks(containerSavePath()));
            // Checks the file's size against the code and the folder of the save target.
            CheckLoadFits(static_cast<uint64_t>(chosen.size()), *Password, fileName,
                          QFileInfo(program).absolutePath().toStdString());
        }
        std::string bytes = ReadWholeFile(fileName);
        WipeOnExit wipeBytes(bytes);
        const TextEncoding encoding = detectTextEncoding(bytes, fileName);
        setMemoPieces(*Memo2,
                      [&](const TextPieces& take) { decodeTextFile(bytes, encoding, take); });
        // Wiped as soon as the memo holds the text; wipeBytes still covers the paths that throw.
        wipe(bytes);
        memoEncoding_ = encoding;
        // Marked as not from a container, so a later save asks for the code twice.
        textFromContainer_ = false;

        ButtonSave->show();
        Button1->hide();
        Button2->hide();
        Button4->show();
        Button3->hide();
        Memo2->show();
    });
}

// Writes the memo text in the encoding it came in, or in UTF-8 when that entry is chosen. The file
// is replaced atomically.
void TFormMain::Button4Click() {
    guarded([this] {
        OpenDialog1->defaultExt = QStringLiteral("txt");
        OpenDialog1->filter = kExportFilter;
        if (!OpenDialog1->execute(this)) return;
        const bool utf8 = OpenDialog1->filterIndex == kUtf8Choice;
        QString text = memoPlainText(*Memo2);
        std::string bytes;
        WipeOnExit wipeBytes(bytes);
        try {
            // Throws for a character that Windows-1252 lacks; the copy of the text is wiped before
            // the error goes on, and choosing UTF-8 avoids it.
            bytes = encodeTextFile(text, utf8 ? TextEncoding::Utf8 : memoEncoding_);
        } catch (...) {
            wipe(text);
            throw;
        }
        wipe(text);
        ReplaceFileAtomically(OpenDialog1->fileName.toStdString(), bytes);
    });
}

}  // namespace velumo::ui
