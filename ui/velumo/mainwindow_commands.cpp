// The commands of the main window: save, edit, load and export.
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/codecheck.h"
#include "core/error.h"
#include "core/fileidentity.h"
#include "core/pipeline.h"
#include "core/readfile.h"
#include "core/replacefile.h"
#include "core/savecost.h"
#include "core/secret.h"
#include "core/textblock.h"
#include "core/writefile.h"
#include "mainwindow.h"
#include "memotext.h"
#include "ui/platform/cp1252text.h"
#include "ui/platform/ownclipboard.h"

namespace velumo::ui {
namespace {

const QString kFilter = QStringLiteral("Textdateien (*.txt)|*.TXT|Alle Dateien |*");
// The export offers UTF-8 as a second choice beside the encoding the text came in.
const QString kExportFilter =
    QStringLiteral("Textdateien (*.txt)|*.TXT|Textdateien in UTF-8 (*.txt)|*.TXT|Alle Dateien |*");
constexpr int kUtf8Choice = 1;
const QString kFirstOverwrite = QStringLiteral("123456789 ");
const QString kSecondOverwrite = QStringLiteral("********* ").repeated(13);
// A container above this size is saved only when the user confirms it.
constexpr uint64_t kAskAbove = 1'000'000'000;

bool fileExists(const std::string& name) {
    return QFileInfo(QString::fromStdString(name)).isFile();
}

// Below two characters the code can neither open nor save a container (the decoding needs
// two); one start serves one code, so only a new start helps.
constexpr int kLeastCodeLength = 2;

}  // namespace

void MainWindow::saveEncrypted() {
    guarded([this] {
        // Refused before anything changes, so the text can still be exported.
        requireUsableCode();
        checkMemoText(*textEdit_);
        const std::string savePath = containerSavePath();
        std::vector<std::string> lines = memoLines(*textEdit_);
        WipeOnExit wipeLines(lines);
        if (!textFromContainer_ && !mayReplaceContainer(savePath)) return;
        if (!saveFits(lines, *password_, savePath)) return;
        if (!mayReplaceOtherCodesText()) return;
        // A text that was never decoded under this code gives no proof that the code was
        // entered as meant: a slip would lock the text away for good.
        if ((!textFromContainer_ || codeDoubtful_) && !confirmAccessCode()) return;
        saveUnder(lines, *password_, savePath, {});
    });
}

void MainWindow::saveUnderNewCode() {
    guarded([this] {
        checkMemoText(*textEdit_);
        if (!mayReplaceOtherCodesText()) return;
        // Lives only until the save is done; its destructor wipes and releases it.
        TPassword newCode;
        if (!askNewCode(newCode)) return;
        const std::string savePath = containerSavePath();
        std::vector<std::string> lines = memoLines(*textEdit_);
        WipeOnExit wipeLines(lines);
        if (!saveFits(lines, newCode, savePath)) return;
        saveUnder(lines, newCode, savePath,
                  QStringLiteral(" Der Text ist jetzt mit dem neuen Zugangscode verschlüsselt."));
    });
}

bool MainWindow::mayReplaceOtherCodesText() {
    if (!textFromContainer_ || !codeDoubtful_) return true;
    return options_.askQuestion(
        u"Der Zugangscode war höchstwahrscheinlich nicht der, mit dem die Datei "_qs +
        QString::fromStdString(containerSavePath()) +
        u" gespeichert wurde. Wird sie jetzt ersetzt, ist der Text, der unter dem anderen "
        u"Zugangscode darin gespeichert ist, für immer verloren. Trotzdem speichern?"_qs);
}

void MainWindow::saveUnder(const std::vector<std::string>& lines, const TPassword& code,
                           const std::string& savePath, const QString& note) {
    setCursor(Qt::WaitCursor);
    canvasFill(QColor(250, 255, 250));
    saveButton_->hide();
    exportButton_->hide();
    newCodeButton_->hide();
    if (!processMessages()) return;

    // The window's table is the new one from the shuffle on, even when a later step fails.
    auto table = newSecret<TDynamicArray>();
    try {
        SaveLinesToContainer(lines, code, savePath, *table, progress_.get());
    } catch (...) {
        positions_ = table;
        restoreAfterFailedSave();
        throw;
    }
    positions_ = table;
    if (options_.saved) options_.saved(savePath, code);

    textEdit_->hide();
    const bool closed = !processMessages();
    // Even when the window is closing, the text does not stay behind in the memo.
    overwriteAndEmptyMemo(*textEdit_, {kFirstOverwrite, kSecondOverwrite});
    clearOwnClipboard();
    if (closed) return;

    QStringList message = {u" Datei "_qs + QString::fromStdString(savePath) + u" gespeichert."_qs,
                           QStringLiteral(" Original könnte noch im Speicher sein - zum löschen "
                                          "den Rechner stromlos machen.")};
    if (!note.isEmpty()) message << note;
    showMessage(QColor(0, 0, 255), message);
    password_->Wipe();
    unsetCursor();
}

namespace {

// Throws Error when the second entry of a code differs from the first.
void requireSameCode(const TPassword& first, const TPassword& again) {
    if (!SameCode(first, again)) {
        throw Error(
            "Die zweite Eingabe des Zugangscodes stimmt nicht mit der ersten überein "
            "(die Zeichen oder die Pausen an den Leerzeichen); es wurde nichts gespeichert, "
            "der Text bleibt im Fenster");
    }
}

}  // namespace

bool MainWindow::confirmAccessCode() {
    // Lives only until compared; its destructor wipes and releases it.
    TPassword again;
    options_.askAccessCode(again);
    if (closing_) return false;
    requireSameCode(*password_, again);
    return true;
}

bool MainWindow::askNewCode(TPassword& newCode) {
    options_.askNewAccessCode(newCode, QStringLiteral("Neuer Zugangscode:"));
    if (closing_) return false;
    // Editing and viewing open a container only under a code of two characters or more.
    if (newCode.Count() < 2) {
        throw Error(
            "Der neue Zugangscode hat weniger als zwei Zeichen; es wurde nichts gespeichert, "
            "der Text bleibt im Fenster");
    }
    TPassword again;
    options_.askNewAccessCode(again, QStringLiteral("Neuer Zugangscode, noch einmal:"));
    if (closing_) return false;
    requireSameCode(newCode, again);
    return true;
}

void MainWindow::restoreAfterFailedSave() {
    if (closing_) return;
    saveButton_->show();
    exportButton_->show();
    newCodeButton_->setVisible(textFromContainer_);
}

void MainWindow::requireUsableCode() const {
    if (password_->Count() >= kLeastCodeLength) return;
    throw Error(
        "Der Zugangscode hat weniger als zwei Zeichen; damit lässt sich kein Container öffnen "
        "oder speichern, und es wurde nichts verändert. Für einen anderen Zugangscode das "
        "Programm neu starten");
}

bool MainWindow::mayReplaceContainer(const std::string& path) {
    const QFileInfo container(QString::fromStdString(path));
    if (!container.isFile()) return true;
    const QLocale german(QLocale::German);
    const QDateTime saved = container.lastModified();
    return options_.askQuestion(
        u"Neben dem Programm liegt schon der Container "_qs + container.filePath() + u" ("_qs +
        german.formattedDataSize(container.size(), 1, QLocale::DataSizeSIFormat) +
        u", zuletzt gespeichert am "_qs + german.toString(saved, u"dd.MM.yyyy"_qs) + u" um "_qs +
        german.toString(saved, u"HH:mm"_qs) +
        u" Uhr). Der geladene Text ersetzt ihn, und was er enthält, ist dann verloren. "
        u"Trotzdem speichern?"_qs);
}

bool MainWindow::saveFits(const std::vector<std::string>& lines, const TPassword& code,
                          const std::string& savePath) {
    const SaveCost cost = EstimateSaveCost(lines, code);
    const QString target = QString::fromStdString(FollowLinks(savePath));
    const std::string folder = QFileInfo(target).absolutePath().toStdString();
    CheckSaveFits(cost, QuerySaveRoom(folder), folder);
    if (cost.containerBytes <= kAskAbove) return true;
    return options_.askQuestion(
        QString::fromStdString("Der Container wird bis zu " + SizeText(cost.containerBytes, true) +
                               " groß. Soll er trotzdem gespeichert werden?"));
}

void MainWindow::editContainer() {
    guarded([this] {
        const std::string fileName = containerSavePath();
        if (reportMissingContainer(fileName)) return;
        requireUsableCode();
        viewButton_->hide();
        editButton_->hide();
        loadButton_->hide();
        textEdit_->clear();
        canvasFill(QColor(255, 64, 64));
        if (!processMessages()) return;
        setCursor(Qt::WaitCursor);
        if (!processMessages()) return;

        openContainer(fileName);
        std::vector<std::string> lines = RebuildLines(*scrambled_, *positions_, lineWidth_);
        WipeOnExit wipeLines(lines);
        setMemoLines(*textEdit_, lines, true);
        textFromContainer_ = true;
        memoEncoding_ = TextEncoding::Windows1252;

        canvasFill(brushColour_);
        unsetCursor();
        // What was decoded stays on view, so the user can see for themselves.
        if (codeDoubtful_) showCodeWarning(fileName);
        textEdit_->show();
        exportButton_->show();
        saveButton_->show();
        newCodeButton_->show();
    });
}

void MainWindow::openContainer(const std::string& fileName) {
    auto scrambled = newSecret<std::string>();
    auto table = newSecret<TDynamicArray>();
    // What a step set stays set when a later one fails, as the window's fields would.
    const auto adopt = [&] {
        scrambled_ = scrambled;
        positions_ = table;
    };
    RequireContainerHeader(fileName);
    try {
        OpenContainer(fileName, *password_, lineWidth_, *scrambled, *table, progress_.get());
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
    codeDoubtful_ = !DecodedBlockFitsCode(*scrambled_, *positions_, lineWidth_);
}

bool MainWindow::reportMissingContainer(const std::string& path) {
    if (fileExists(path)) return false;
    // Said on red, as the view says it: otherwise the button would seem to do nothing.
    textEdit_->hide();
    showMessage(QColor(255, 0, 0),
                {u" Datei "_qs + QString::fromStdString(path) + u" nicht gefunden."_qs});
    return true;
}

bool MainWindow::isContainer(const std::string& fileName) const {
    return SameFile(fileName, containerSavePath());
}

void MainWindow::loadTextFile() {
    guarded([this] {
        fileDialog_->filter = kFilter;
        fileDialog_->saving = false;
        if (!fileDialog_->execute(this)) return;
        const std::string fileName = fileDialog_->fileName.toStdString();
        const QFileInfo chosen(fileDialog_->fileName);
        if (chosen.isFile() && isContainer(fileName)) {
            throw Error("Die Datei " + fileName +
                        " ist der verschlüsselte Container dieses Programms, kein Klartext; "
                        "sie wird mit „Editieren“ oder „Ansehen“ geöffnet");
        }
        if (chosen.isFile()) {
            const QString program = QString::fromStdString(FollowLinks(containerSavePath()));
            CheckLoadFits(static_cast<uint64_t>(chosen.size()), *password_, fileName,
                          QFileInfo(program).absolutePath().toStdString());
        }
        std::string bytes = ReadWholeFile(fileName);
        WipeOnExit wipeBytes(bytes);
        const TextEncoding encoding = detectTextEncoding(bytes, fileName);
        setMemoPieces(*textEdit_,
                      [&](const TextPieces& take) { decodeTextFile(bytes, encoding, take); });
        wipe(bytes);
        memoEncoding_ = encoding;
        textFromContainer_ = false;

        saveButton_->show();
        viewButton_->hide();
        editButton_->hide();
        exportButton_->show();
        loadButton_->hide();
        textEdit_->show();
    });
}

void MainWindow::exportPlainText() {
    guarded([this] {
        fileDialog_->defaultExt = QStringLiteral("txt");
        fileDialog_->filter = kExportFilter;
        fileDialog_->saving = true;
        if (!fileDialog_->execute(this)) return;
        const std::string fileName = fileDialog_->fileName.toStdString();
        // The plain text over the container would leave nothing to decode.
        if (isContainer(fileName)) {
            throw Error("Die Datei " + fileName +
                        " ist der Container, in dem dieses Programm den verschlüsselten Text "
                        "aufbewahrt; der Klartext wird nicht darin gespeichert, sonst ginge der "
                        "verschlüsselte Text verloren. Bitte einen anderen Dateinamen wählen");
        }
        if (fileExists(fileName) &&
            !options_.askQuestion(
                u"Die Datei "_qs + fileDialog_->fileName +
                u" gibt es schon. Soll sie durch den Klartext ersetzt werden?"_qs)) {
            return;
        }
        const bool utf8 = fileDialog_->filterIndex == kUtf8Choice;
        QString text = memoPlainText(*textEdit_);
        std::string bytes;
        WipeOnExit wipeBytes(bytes);
        try {
            bytes = encodeTextFile(text, utf8 ? TextEncoding::Utf8 : memoEncoding_);
        } catch (...) {
            wipe(text);
            throw;
        }
        wipe(text);
        ReplaceFileAtomically(fileName, bytes);
    });
}

}  // namespace velumo::ui
