// MainWindow: the main window, its commands and the scattered view of the container's text.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/password.h"
#include "core/secret.h"
#include "core/shuffle.h"
#include "ui/platform/opendialog.h"
#include "ui/platform/progressbarsink.h"
#include "ui/platform/retainedcanvas.h"
#include "ui/velumo/textfile.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace velumo::ui {

// What the main window takes from its surroundings; tests replace any part, the rest keeps
// the program's own behaviour.
struct MainWindowOptions {
    // The program file's full path; the container's name and place follow from it.
    std::function<QString()> programPath;
    // Shows the entry window, which wipes the store and puts every character entered into it.
    std::function<void(TPassword&)> askAccessCode;
    // Shows the entry window with the given caption above its feedback line, for a new code.
    std::function<void(TPassword&, const QString& caption)> askNewAccessCode;
    // The file dialog that loading and exporting share.
    std::shared_ptr<OpenDialog> openDialog;
    // Shows the error box with the text of an error that escaped a handler.
    std::function<void(const QString&)> showError;
    // Asks a yes-or-no question, "no" preselected; true for "yes".
    std::function<bool(const QString&)> askQuestion;
    // Pauses the user-interface thread for the given number of milliseconds.
    std::function<void(int)> sleep;
    // Runs just before each processing of pending messages (tests close the window there).
    std::function<void()> beforeProcessing;
    // Runs after each save with the container written and the code it was written under.
    std::function<void(const std::string& savePath, const TPassword& code)> saved;
    // Milliseconds from a clock that never goes backwards; paces a drawing pass's message
    // processing.
    std::function<int64_t()> now;
};

// The main window: asks once for the access code, then saves, edits, loads, exports and views
// the container beside the program.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Creates the window with its controls and runs initialise; accessCodeTimer_ starts running.
    explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // First tick of accessCodeTimer_: stops it for good and asks for the access code.
    void askAccessCodeOnce();
    // Save: encrypts the lines of textEdit_ into the container beside the program.
    void saveEncrypted();
    // Save under a new code: asks for a new access code twice and encrypts the lines of
    // textEdit_ under it into the container.
    void saveUnderNewCode();
    // Edit: decrypts the container beside the program into textEdit_.
    void editContainer();
    // Load: puts a plain text file into textEdit_.
    void loadTextFile();
    // Export: writes the text of textEdit_ to a plain text file.
    void exportPlainText();
    // View: draws the container's text scattered onto the canvas.
    void viewContainer();
    // Redraws the view at the scroll bar's new position, slowly while at the top.
    void scrollView();
    // Redraws the view at full speed after a change of the window's size, once a view has
    // been shown; before that a resize only lays out the controls.
    void adaptToSize();
    // Redraws the view at full speed from the horizontal scroll bar's new first column.
    void columnScrollChange();

    // The window's drawing surface, as last drawn.
    RetainedCanvas& canvas() { return canvas_; }
    // The line width from the last container header read; 0 before any.
    int32_t lineWidth() const { return lineWidth_; }
    // The last decoded block, in scrambled order.
    const std::string& scrambled() const { return *scrambled_; }
    // The last position table.
    const TDynamicArray& positions() const { return *positions_; }
    // The access-code store; null once the window has closed and its handlers have returned.
    const TPassword* password() const { return password_.get(); }
    // True from the first step of closing on.
    bool closing() const { return closing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T>
    using Shared = std::shared_ptr<T>;

    // The window's outer width as designed.
    static constexpr int kDesignedWidth = 765;

    // A new empty secret whose memory is wiped when its last user lets it go.
    template <typename T>
    static Shared<T> newSecret() {
        return Shared<T>(new T(), [](T* secret) {
            wipe(*secret);
            delete secret;
        });
    }

    void createControls();
    // Shrinks the window to its screen's available area where it does not fit, and moves it
    // inside.
    void fitIntoScreen();
    // Fits the text memos into the window's client area.
    void layoutControls();
    // Keeps the window at least so large that every control it shows lies whole inside it.
    void fitMinimumSize();
    // Sets up the horizontal scroll bar for lines of lineWidth in a window of windowWidth and
    // returns the first column to show.
    int fitColumnScrollBar(int32_t lineWidth, int windowWidth);
    void initialise();
    void askAccessCode();
    void closeDown();
    // True while textEdit_ shows a text that a save would encrypt and that is not in the container
    // yet: a loaded text, or a decoded one the user changed.
    bool hasUnsavedText() const;
    // Asks for the access code a second time; throws Error when the two entries differ.
    // False when the window began closing meanwhile.
    bool confirmAccessCode();
    // Asks for a new access code and then for it once more; throws Error when it is shorter
    // than two characters or the two entries differ. False when the window began closing.
    bool askNewCode(TPassword& newCode);
    // After an edit whose code seemed not to be the container's, asks before the container is
    // replaced; true when it may be.
    bool mayReplaceOtherCodesText();
    // Encrypts lines under code into the container at savePath and reports it: the end of
    // every save, from the first change of the window on.
    void saveUnder(const std::vector<std::string>& lines, const TPassword& code,
                   const std::string& savePath, const QString& note);
    // Shows the buttons of the text again after a failed save, so the user can retry or export.
    void restoreAfterFailedSave();
    void showScattered();
    // Sizes the window and its scroll bars for a text of textLength in lines of lineWidth and
    // fills the canvas for a drawing pass, letting messages through on the way; the first
    // column to show, or nothing once the window began closing.
    std::optional<int> prepareView(int32_t lineWidth, int64_t textLength);
    // Draws the characters of text whose cells lie in the rows from topRow on, from the
    // horizontal scroll bar's first column; a slow pass pauses at the top of the text.
    void drawScattered(int32_t topRow, Shared<const std::string> text,
                       Shared<const TDynamicArray> positions, bool slow);

    // Runs a handler unless the window is closing: see runGuarded.
    void guarded(const std::function<void()>& handler);
    // Runs a handler as the platform's top level does: an escaping error goes to the error
    // box, and what closing frees is released once no handler runs any more, so a handler
    // that processed messages never finds its objects gone.
    void runGuarded(const std::function<void()>& handler);
    // Processes pending messages; false when the window began closing meanwhile.
    bool processMessages();
    // Whether a drawing pass, at one of its points for it, processes messages: when a
    // millisecond has passed since messages were last processed.
    bool messagesDue() const;
    // Colours the whole client area, with a black line along its top and left edges; shows
    // it at the next repaint, or only once the caller repaints when repaint is false.
    void canvasFill(QColor colour, bool repaint = true);
    // Shows lines in messageView_ on the given background.
    void showMessage(QColor background, const QStringList& lines);
    // Says in messageView_, below the text it shows, that the code that opened the container
    // fileName was most likely not the one it was saved with.
    void showCodeWarning(const std::string& fileName);
    // Throws Error when saving lines would not fit the disk or the memory; asks before a
    // container above a gigabyte and returns false when the user declines.
    bool saveFits(const std::vector<std::string>& lines, const TPassword& code,
                  const std::string& savePath);
    // Reads and decodes a container into new scrambled_ and positions_, setting lineWidth_,
    // and judges whether the code fits it; throws NotAContainerError for a file without a
    // container's header line.
    void openContainer(const std::string& fileName);
    // True when fileName names this program's container, under any of its names.
    bool isContainer(const std::string& fileName) const;
    // When there is no container, says so on red and returns true; the buttons stay.
    bool reportMissingContainer(const std::string& path);
    // Throws Error, before anything changes, when the access code is too short to open or save
    // a container.
    void requireUsableCode() const;
    // Asks before a text that was not decoded from the container replaces an existing
    // container, naming its size and age; true when there is none or the user agrees.
    bool mayReplaceContainer(const std::string& path);
    // The container: every command reads and writes this one file beside the program.
    std::string containerSavePath() const;

    MainWindowOptions options_;
    RetainedCanvas canvas_;
    QColor brushColour_;
    uint64_t fillCount_ = 0;
    // When messages were last processed, on the clock of options_.now.
    int64_t processedAt_ = 0;
    int handlerDepth_ = 0;
    bool releasePending_ = false;
    // Set once "Ansehen" draws: from then on a resize redraws the view.
    bool viewShown_ = false;
    // Set once the window was fitted with the frame the window system reported.
    bool fittedToRealFrame_ = false;
    // Wheel turns smaller than a notch, kept until they add up to one.
    QPoint wheelRemainder_;

    // Controls, in the order of their declaration.
    QPlainTextEdit* messageView_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QPlainTextEdit* textEdit_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* viewButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    std::shared_ptr<OpenDialog> fileDialog_;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* newCodeButton_ = nullptr;
    QTimer* accessCodeTimer_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    // Moves the view sideways through lines wider than the window.
    QScrollBar* columnScrollBar_ = nullptr;
    std::unique_ptr<ProgressBarSink> progress_;

    // A running pass keeps its own reference to the block and the table it draws, so a new
    // table or block meanwhile neither changes nor frees what it reads.
    Shared<TDynamicArray> positions_;
    Shared<std::string> scrambled_;
    bool closing_ = false;
    std::unique_ptr<TPassword> password_;
    int32_t lineWidth_ = 0;
    // textEdit_ holds the text decoded from the container under this start's code, which shows
    // that the code is right; a loaded text does not.
    bool textFromContainer_ = false;
    // The last container opened decoded into a block of another form than a save gives: most
    // likely the code is not the one it was saved with.
    bool codeDoubtful_ = false;
    // messageView_ shows the warning of showCodeWarning, at the bottom of the window.
    bool codeWarningShown_ = false;
    // How the text in textEdit_ was stored in the file it came from; the export keeps it.
    TextEncoding memoEncoding_ = TextEncoding::Windows1252;
};

}  // namespace velumo::ui
