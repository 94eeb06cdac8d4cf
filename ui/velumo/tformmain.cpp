/*
 * Builds the main window's controls at fixed positions, fills each option the caller left empty
 * with a platform default, and starts a timer that asks for the access code once the event loop
 * runs; the command buttons appear only after that. Every Qt handler runs through guarded or
 * runGuarded, which track nesting depth, turn any exception into an error box, and release the
 * password store only when the outermost handler returns after a close. Long commands call
 * processMessages to let events through, and must return as soon as it reports false, because a
 * close has begun. paintEvent copies the canvas that canvasFill and the drawing commands paint
 * into.
 */
#include "tformmain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "core/clock.h"
#include "core/container.h"
#include "core/random.h"
#include "core/replacefile.h"
#include "helptext.h"
#include "ui/keyboard/entrywindow.h"
#include "ui/platform/errorbox.h"
#include "ui/platform/ownclipboard.h"
#include "ui/platform/screenfit.h"

namespace velumo::ui {
namespace {

// Buttons start hidden, 106 by 25 pixels, on the top row at y 4; only the left edge differs
// between them.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 4, 106, 25);
    // A focused button takes Enter itself; elsewhere Enter goes to the window.
    button->setAutoDefault(true);
    button->hide();
    // With the window as filter, eventFilter drops a held Enter before the button can turn it into
    // a click.
    button->installEventFilter(parent);
    return button;
}

// Only the Base and Text roles change, so a memo's editing area takes the colours while the window
// background stays as it is.
void setColours(QWidget* widget, QColor background, QColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

}  // namespace

// A caller can replace any of the defaults below by passing its own option; an empty one gets the
// real program path, entry window, Qt open dialog, message boxes, monotonic clock or thread sleep.
TFormMain::TFormMain(TFormMainOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      canvas_(this, Qt::white),
      brushColour_(Qt::white),
      Positions(newSecret<TDynamicArray>()),
      Scrambled(newSecret<std::string>()) {
    if (!options_.programPath) options_.programPath = &QCoreApplication::applicationFilePath;
    if (!options_.askAccessCode) options_.askAccessCode = &RunEntryWindow;
    if (!options_.openDialog) options_.openDialog = std::make_shared<QtOpenDialog>();
    if (!options_.showError) {
        options_.showError = [this](const QString& message) { showErrorBox(this, message); };
    }
    if (!options_.askQuestion) {
        options_.askQuestion = [this](const QString& question) {
            return askQuestionBox(this, question);
        };
    }
    if (!options_.now) options_.now = &monotonicMillis;
    if (!options_.sleep) {
        // The sleep blocks the calling thread, which here is the GUI thread.
        options_.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    }

    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("   "));
    // Where the window system places windows itself, the position is left to it.
    if (!windowSystemPlacesWindows()) move(198, 175);
    resize(765, 947);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    createControls();
    // FormCreate runs through runGuarded, so a failure shows an error box instead of throwing out
    // of the constructor; the timer starts last, so the access code is asked only once the event
    // loop is running.
    fitIntoScreen();
    runGuarded([this] { FormCreate(); });
    Timer1->start();
}

TFormMain::~TFormMain() = default;

void TFormMain::createControls() {
    Label1 = new QLabel(QStringLiteral("V1.0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->adjustSize();
    // The width comes from adjustSize to fit the caption; the height stays fixed at 13.
    Label1->setGeometry(584, 0, Label1->width(), 13);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(47, 35, 650, 102);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    // This red memo with white text is the message area, and showMessage recolours it for each
    // message.
    setColours(Memo1, QColor(255, 0, 0), Qt::white);

    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(8, 8, 16, 713);
    ScrollBar1->setRange(0, 100);
    ScrollBar1->setValue(0);
    ScrollBar1->setSingleStep(1);
    // DrawScattered later sets the page step from the window height.
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    ScrollBar1->hide();
    // Each change of value redraws the view through ScrollBar1Change, which goes through guarded.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    // The filter turns Left and Right on this bar into column steps.
    ScrollBar1->installEventFilter(this);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(47, 32, 674, 785);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setTabChangesFocus(true);
    // The help text stays in view until a text is loaded or a container opened.
    Memo2->setPlainText(helpTextLines().join(u'\n'));
    Memo2->hide();

    ButtonSave = newButton(this, "ButtonSave", QStringLiteral("&Speichern"), 431);
    Button1 = newButton(this, "Button1", QStringLiteral("&Ansehen"), 47);
    Button2 = newButton(this, "Button2", QStringLiteral("&Editieren"), 175);
    Button3 = newButton(this, "Button3", QStringLiteral("&Textdatei laden"), 303);
    // The commands use the same dialog object the options hold, so a dialog passed in by the
    // caller is the one that opens.
    OpenDialog1 = options_.openDialog;

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(48, 16, 489, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    // The sink wraps the bar and is handed to the container's load and save.
    progress_ = std::make_unique<ProgressBarSink>(ProgressBar1);

    Button4 = newButton(this, "Button4", QStringLiteral("&Klartext speichern"), 559);

    columnScrollBar = new QScrollBar(Qt::Horizontal, this);
    columnScrollBar->setObjectName(QStringLiteral("columnScrollBar"));
    columnScrollBar->setRange(0, 0);
    columnScrollBar->setFocusPolicy(Qt::NoFocus);
    columnScrollBar->hide();
    connect(columnScrollBar, &QScrollBar::valueChanged, this, [this] { columnScrollChange(); });

    connect(ButtonSave, &QPushButton::clicked, this, [this] { extverschlsseltspeichern1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Ansehen1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { MenuCodierteDateieditierenClick(); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { MenuUnverschlsselteTextdateiladenClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(333);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Links neighbouring pairs: for these 8 widgets, i runs from 0 to 6, which makes seven
    // setTabOrder calls. The const_cast is needed because setTabOrder takes non-const pointers.
    const QWidget* order[] = {Memo1,   ScrollBar1, Memo2,   ButtonSave,
                              Button1, Button2,    Button3, Button4};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void TFormMain::fitIntoScreen() {
    resize(fittedToScreen(*this, size()));
    keepInsideScreen(*this);
}

// With the designed width of 765, Memo2 gets min(674, 765 - 47 - 8 = 710) = 674; at a width of 600
// it gets 545. The max with 1 keeps a memo at least one pixel in size when the window is narrower
// than the memo's left edge.
void TFormMain::layoutControls() {
    // The memos keep their designed sizes where the window holds them, and otherwise end a
    // little short of its edges, so their own scroll bars stay in view.
    constexpr int kGap = 8;
    Memo2->resize(std::max(1, std::min(674, width() - Memo2->x() - kGap)),
                  std::max(1, std::min(785, height() - Memo2->y() - kGap)));
    Memo1->resize(std::max(1, std::min(650, width() - Memo1->x() - kGap)), Memo1->height());
}

// Rekeys the random generator and removes leftovers of an interrupted file replacement beside the
// save path. It then creates an empty password store and shows the help memo.
void TFormMain::FormCreate() {
    rng().rekey();
    RemoveReplacementLeftovers(containerSavePath());
    Password = std::make_unique<TPassword>();
    Memo1->hide();
    Memo2->show();
    Closing = false;
}

// The timer repeats unless stopped, so it is stopped first; otherwise it would fire again while
// the entry window is open.
void TFormMain::Timer1Timer() {
    guarded([this] {
        Timer1->stop();
        AskAccessCode();
    });
}

// If the window began closing during entry, the buttons stay hidden; otherwise the canvas is
// cleared and view, edit and load are offered.
void TFormMain::AskAccessCode() {
    options_.askAccessCode(*Password);
    if (Closing) return;
    canvasFill(Qt::white);
    Button1->show();
    Button2->show();
    Button3->show();
    Label1->hide();
}

// Closing is set before events are processed, so handlers dispatched now return at once through
// guarded, and loops waiting in processMessages see false.
void TFormMain::FormClose() {
    Closing = true;
    processMessages();
    std::fill(Positions->begin(), Positions->end(), 0);
    // The store is released once the handlers that may still hold it have returned (see
    // runGuarded); the code itself goes at once.
    Password->Wipe();
    // The text must not outlive the program on the clipboard either, where a clipboard manager
    // would take it over at the end.
    clearOwnClipboard();
    // FormClose itself runs inside runGuarded, so the store is released at the latest when this
    // call returns, provided no other handler is still on the stack.
    releasePending_ = true;
}

// Does nothing once the window is closing; the constructor and FormClose call runGuarded directly.
void TFormMain::guarded(const std::function<void()>& handler) {
    if (Closing) return;
    runGuarded(handler);
}

// The depth counts nested handlers, since processMessages can dispatch another handler inside one.
// bad_alloc is caught before std::exception, which it derives from, so it shows a fixed message
// instead of its what() text.
void TFormMain::runGuarded(const std::function<void()>& handler) {
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::bad_alloc&) {
        unsetCursor();
        options_.showError(errorBoxText(QString::fromUtf8(kOutOfMemory)));
    } catch (const std::exception& error) {
        unsetCursor();
        options_.showError(errorBoxText(QString::fromUtf8(error.what())));
    } catch (...) {
        // Nothing may leave a handler into Qt's event loop.
        unsetCursor();
        options_.showError(errorBoxText(QStringLiteral("Unbekannter Fehler")));
    }
    --handlerDepth_;
    // The store is reset only at depth 0, because an outer handler may still be using *Password
    // after an inner one returns.
    if (handlerDepth_ == 0 && releasePending_) {
        releasePending_ = false;
        Password.reset();
    }
}

// Records when events were last processed, for messagesDue. It returns false once a close has
// begun, and the caller must then stop.
bool TFormMain::processMessages() {
    if (options_.beforeProcessing) options_.beforeProcessing();
    QCoreApplication::processEvents();
    processedAt_ = options_.now();
    return !Closing;
}

// True once at least one unit of options_.now has passed since the last processMessages.
bool TFormMain::messagesDue() const { return options_.now() - processedAt_ >= 1; }

// brushColour_ is kept for later cell drawing and refills, for example the refill at the end of
// the edit command.
void TFormMain::canvasFill(QColor colour, bool repaint) {
    brushColour_ = colour;
    ++fillCount_;
    QPainter painter = repaint ? canvas_.begin() : canvas_.begin(QRegion());
    painter.fillRect(rect(), colour);
    // The outline's right and bottom edges lie outside the client area.
    painter.setPen(Qt::black);
    // Outlines the top and left edges only, from 0 to width - 1 and height - 1.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
}

// Each entry of lines becomes its own paragraph in a cleared memo.
void TFormMain::showMessage(QColor background, const QStringList& lines) {
    Memo1->clear();
    setColours(Memo1, background, Qt::white);
    for (const QString& line : lines) Memo1->appendPlainText(line);
    Memo1->show();
}

// Both paths derive from the program path: this one is opened for view and edit, containerSavePath
// is the one a save writes, and they can differ.
std::string TFormMain::containerFileName() const {
    return ContainerFileName(options_.programPath().toStdString());
}

std::string TFormMain::containerSavePath() const {
    return ContainerSavePath(options_.programPath().toStdString());
}

void TFormMain::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_.paintOn(painter);
}

// The canvas is resized first, so the relayout and the redraw in FormResize paint onto a canvas of
// the new size.
void TFormMain::resizeEvent(QResizeEvent* event) {
    canvas_.resize(event->size());
    layoutControls();
    FormResize();
}

// Counts only while the save button is shown. A loaded plain text counts as unsaved even when
// unedited; a container's text counts only once modified.
bool TFormMain::hasUnsavedText() const {
    return !ButtonSave->isHidden() && (!textFromContainer_ || Memo2->document()->isModified());
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown, the window may sit on another screen and know its real frame.
    if (!event->spontaneous()) fitIntoScreen();
}

void TFormMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window system reports the real frame only once the window is on the screen, and
    // moves the window as it puts the frame around it.
    if (!fittedToRealFrame_ && isVisible() && frameGeometry() != geometry()) {
        fittedToRealFrame_ = true;
        fitIntoScreen();
    }
}

// Scrolls only in the view, where ScrollBar1 is visible; otherwise the event goes to QWidget.
void TFormMain::wheelEvent(QWheelEvent* event) {
    if (!ScrollBar1->isVisible()) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    // Three rows (or columns) a notch of 120, as text views scroll.
    constexpr int kNotch = 120;
    wheelRemainder_ += event->angleDelta();
    // Small deltas add up: three touchpad deltas of 40 make one notch of 120 and scroll 3 rows.
    // Division truncates toward zero, so -150 gives one notch back and keeps -30.
    const QPoint notches(wheelRemainder_.x() / kNotch, wheelRemainder_.y() / kNotch);
    wheelRemainder_ -= notches * kNotch;
    // A positive delta, which is wheel up, lowers the value toward the top row.
    if (notches.y() != 0) ScrollBar1->setValue(ScrollBar1->value() - 3 * notches.y());
    if (notches.x() != 0 && columnScrollBar->isVisible()) {
        columnScrollBar->setValue(columnScrollBar->value() - 3 * notches.x());
    }
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A close while a command lets messages through ends the command at once, unasked.
    if (!Closing && handlerDepth_ == 0 && hasUnsavedText() &&
        !options_.askQuestion(QStringLiteral("Der Text ist noch nicht gespeichert. "
                                             "Das Fenster ohne Speichern schließen?"))) {
        event->ignore();
        return;
    }
    // A close that arrives after Closing was set is accepted without running FormClose again.
    event->accept();
    if (!Closing) runGuarded([this] { FormClose(); });
}

namespace {

// An Enter that the keyboard repeats because the key is held. The Enter that ends the entry
// window is often held a moment too long, and its repeats reach this window.
bool isHeldEnter(const QEvent* event) {
    // Return is the main key and Enter the keypad one; both count.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

// Installed on the command buttons and on ScrollBar1; returning true discards the event.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // A command button would take the held Enter as a click.
    if (isHeldEnter(event)) return true;
    // The vertical scroll bar has the focus in the view; Left and Right move the columns.
    if (watched == ScrollBar1 && event->type() == QEvent::KeyPress &&
        columnScrollBar->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Steps by the column bar's single step, and its valueChanged then runs
            // columnScrollChange.
            columnScrollBar->triggerAction(key == Qt::Key_Left
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter that reaches the window itself, not a focused button, clicks the view button while that
// button is shown and enabled.
void TFormMain::keyPressEvent(QKeyEvent* event) {
    if (isHeldEnter(event)) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && Button1->isVisible() && Button1->isEnabled()) {
        Button1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace velumo::ui
