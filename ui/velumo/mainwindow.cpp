#include "mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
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
#include "core/containerformat.h"
#include "core/random.h"
#include "core/replacefile.h"
#include "helptext.h"
#include "scatteredlayout.h"
#include "ui/keyboard/entrywindow.h"
#include "ui/platform/errorbox.h"
#include "ui/platform/ownclipboard.h"
#include "ui/platform/screenfit.h"

namespace velumo::ui {
namespace {

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 4, 106, 25);
    // A focused button takes Enter itself; elsewhere Enter goes to the window.
    button->setAutoDefault(true);
    button->hide();
    button->installEventFilter(parent);
    return button;
}

// The client size the window is laid out for, and the sizes of its memos in it.
constexpr QSize kDesignSize(765, 947);
constexpr QSize kTextEditSize(674, 785);
constexpr QSize kMessageSize(650, 102);
// The status memo's top, where it is not the warning at the bottom.
constexpr int kMessageTop = 35;
// The least sizes at which the memos still show some lines and their own scroll bars.
constexpr QSize kLeastTextEdit(160, 100);
constexpr QSize kLeastMessage(240, 102);
// The least space between a control and the window's right or bottom edge.
constexpr int kGap = 8;

// A memo's width or height: as designed in the window of the designed size, with all that a
// larger window gains, and in a smaller one as designed where that ends kGap short of the
// edge, so its own scroll bars stay in view, else up to there.
int memoExtent(int designed, int start, int windowExtent, int designedWindowExtent) {
    if (windowExtent >= designedWindowExtent) return designed + windowExtent - designedWindowExtent;
    return std::max(1, std::min(designed, windowExtent - start - kGap));
}

void setColours(QWidget* widget, QColor background, QColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      canvas_(this, Qt::white),
      brushColour_(Qt::white),
      positions_(newSecret<TDynamicArray>()),
      scrambled_(newSecret<std::string>()) {
    if (!options_.programPath) options_.programPath = &QCoreApplication::applicationFilePath;
    if (!options_.askAccessCode) {
        options_.askAccessCode = [](TPassword& password) { RunEntryWindow(password); };
    }
    if (!options_.askNewAccessCode) {
        options_.askNewAccessCode = [](TPassword& password, const QString& caption) {
            RunEntryWindow(password, caption);
        };
    }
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
        options_.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    }

    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("   "));
    if (!windowSystemPlacesWindows()) move(198, 175);
    resize(kDesignSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    createControls();
    fitIntoScreen();
    runGuarded([this] { initialise(); });
    accessCodeTimer_->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    versionLabel_ = new QLabel(QStringLiteral("V1.0"), this);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->adjustSize();
    versionLabel_->setGeometry(584, 0, versionLabel_->width(), 13);

    messageView_ = new QPlainTextEdit(this);
    messageView_->setObjectName(QStringLiteral("messageView"));
    messageView_->setGeometry(47, 35, 650, 102);
    messageView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    messageView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageView_->setTabChangesFocus(true);
    setColours(messageView_, QColor(255, 0, 0), Qt::white);

    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("scrollBar"));
    scrollBar_->setGeometry(8, 8, 16, 713);
    scrollBar_->setRange(0, 100);
    scrollBar_->setValue(0);
    scrollBar_->setSingleStep(1);
    scrollBar_->setPageStep(1);
    scrollBar_->setFocusPolicy(Qt::StrongFocus);
    scrollBar_->hide();
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { scrollView(); });
    scrollBar_->installEventFilter(this);

    textEdit_ = new QPlainTextEdit(this);
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    textEdit_->setGeometry(47, 32, 674, 785);
    textEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit_->setTabChangesFocus(true);
    textEdit_->setPlainText(helpTextLines().join(u'\n'));
    textEdit_->hide();

    saveButton_ = newButton(this, "saveButton", QStringLiteral("&Speichern"), 431);
    viewButton_ = newButton(this, "viewButton", QStringLiteral("&Ansehen"), 47);
    editButton_ = newButton(this, "editButton", QStringLiteral("&Editieren"), 175);
    loadButton_ = newButton(this, "loadButton", QStringLiteral("&Textdatei laden"), 303);
    fileDialog_ = options_.openDialog;

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setGeometry(48, 16, 489, 17);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    progress_ = std::make_unique<ProgressBarSink>(progressBar_);

    exportButton_ = newButton(this, "exportButton", QStringLiteral("&Klartext speichern"), 559);
    // Shown only while editing, in the place of "Textdatei laden"; a little wider than the
    // others for its longer caption.
    newCodeButton_ = newButton(this, "newCodeButton", QStringLiteral("&Neuer Zugangscode"), 303);
    newCodeButton_->resize(120, newCodeButton_->height());

    columnScrollBar_ = new QScrollBar(Qt::Horizontal, this);
    columnScrollBar_->setObjectName(QStringLiteral("columnScrollBar_"));
    columnScrollBar_->setRange(0, 0);
    columnScrollBar_->setFocusPolicy(Qt::NoFocus);
    columnScrollBar_->hide();
    connect(columnScrollBar_, &QScrollBar::valueChanged, this, [this] { columnScrollChange(); });

    connect(saveButton_, &QPushButton::clicked, this, [this] { saveEncrypted(); });
    connect(viewButton_, &QPushButton::clicked, this, [this] { viewContainer(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { editContainer(); });
    connect(loadButton_, &QPushButton::clicked, this, [this] { loadTextFile(); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportPlainText(); });
    connect(newCodeButton_, &QPushButton::clicked, this, [this] { saveUnderNewCode(); });

    accessCodeTimer_ = new QTimer(this);
    accessCodeTimer_->setObjectName(QStringLiteral("accessCodeTimer"));
    accessCodeTimer_->setInterval(333);
    connect(accessCodeTimer_, &QTimer::timeout, this, [this] { askAccessCodeOnce(); });

    // The window's least size follows the controls it shows.
    for (QWidget* control : std::initializer_list<QWidget*>{versionLabel_, messageView_, textEdit_,
                                                            progressBar_, columnScrollBar_}) {
        control->installEventFilter(this);
    }
    fitMinimumSize();

    const QWidget* order[] = {messageView_, scrollBar_,  textEdit_,   newCodeButton_, saveButton_,
                              viewButton_,  editButton_, loadButton_, exportButton_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void MainWindow::fitIntoScreen() {
    resize(fittedToScreen(*this, size()));
    keepInsideScreen(*this);
}

void MainWindow::layoutControls() {
    const int messageWidth =
        memoExtent(kMessageSize.width(), messageView_->x(), width(), kDesignSize.width());
    int textHeight =
        memoExtent(kTextEditSize.height(), textEdit_->y(), height(), kDesignSize.height());
    if (codeWarningShown_) {
        // At the bottom, above the view's horizontal scroll bar, the warning covers no line
        // for good: the text above it shows in full, and the view scrolls every row up.
        const QString warning = messageView_->toPlainText();
        constexpr int kMargins = 14;
        const int needed = QFontMetrics(messageView_->font())
                               .boundingRect(QRect(0, 0, messageWidth - kMargins, height()),
                                             Qt::TextWordWrap, warning)
                               .height() +
                           kMargins;
        const int messageHeight = std::min(std::max(needed, 40), std::max(40, height() / 2));
        const int top =
            std::max(textEdit_->y() + kGap,
                     height() - messageHeight - kGap -
                         (columnScrollBar_->isVisible() ? columnScrollBar_->height() : 0));
        messageView_->setGeometry(messageView_->x(), top, messageWidth, messageHeight);
        textHeight = std::max(1, std::min(textHeight, top - kGap - textEdit_->y()));
    } else {
        messageView_->setGeometry(
            messageView_->x(), kMessageTop, messageWidth,
            std::max(1, std::min(kMessageSize.height(), height() - kMessageTop - kGap)));
    }
    textEdit_->resize(
        memoExtent(kTextEditSize.width(), textEdit_->x(), width(), kDesignSize.width()),
        textHeight);
}

void MainWindow::fitMinimumSize() {
    QSize least(1, 1);
    const auto reach = [&](QRect area) {
        least = least.expandedTo(QSize(area.right() + 1 + kGap, area.bottom() + 1 + kGap));
    };
    for (const QWidget* fixed : std::initializer_list<const QWidget*>{
             versionLabel_, saveButton_, viewButton_, editButton_, loadButton_, exportButton_,
             newCodeButton_, progressBar_}) {
        if (!fixed->isHidden()) reach(fixed->geometry());
    }
    if (!textEdit_->isHidden()) reach(QRect(textEdit_->pos(), kLeastTextEdit));
    if (!messageView_->isHidden()) {
        reach(QRect(QPoint(messageView_->x(), kMessageTop), kLeastMessage));
    }
    // The view's scroll bars follow the window's right and bottom edges.
    if (!scrollBar_->isHidden()) {
        least = least.expandedTo(QSize(windowWidthFor(1), scrollBar_->minimumSizeHint().height()));
    }
    if (!columnScrollBar_->isHidden()) {
        const QSize hint = columnScrollBar_->minimumSizeHint();
        // It ends where the vertical one begins.
        least = least.expandedTo(QSize(hint.width() - scrollBarLeftFor(0),
                                       scrollBar_->minimumSizeHint().height() + hint.height()));
    }
    setMinimumSize(least);
}

void MainWindow::initialise() {
    rng().rekey();
    RemoveReplacementLeftovers(containerSavePath());
    password_ = std::make_unique<TPassword>();
    messageView_->hide();
    textEdit_->show();
    closing_ = false;
}

void MainWindow::askAccessCodeOnce() {
    guarded([this] {
        accessCodeTimer_->stop();
        askAccessCode();
    });
}

void MainWindow::askAccessCode() {
    options_.askAccessCode(*password_);
    if (closing_) return;
    canvasFill(Qt::white);
    viewButton_->show();
    editButton_->show();
    loadButton_->show();
    versionLabel_->hide();
}

void MainWindow::closeDown() {
    closing_ = true;
    processMessages();
    std::fill(positions_->begin(), positions_->end(), 0);
    // The store is released once the handlers that may still hold it have returned (see
    // runGuarded); the code itself goes at once.
    password_->Wipe();
    // The text must not outlive the program on the clipboard either, where a clipboard manager
    // would take it over at the end.
    clearOwnClipboard();
    releasePending_ = true;
}

void MainWindow::guarded(const std::function<void()>& handler) {
    if (closing_) return;
    runGuarded(handler);
}

void MainWindow::runGuarded(const std::function<void()>& handler) {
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
    if (handlerDepth_ == 0 && releasePending_) {
        releasePending_ = false;
        password_.reset();
    }
}

bool MainWindow::processMessages() {
    if (options_.beforeProcessing) options_.beforeProcessing();
    QCoreApplication::processEvents();
    processedAt_ = options_.now();
    return !closing_;
}

bool MainWindow::messagesDue() const { return options_.now() - processedAt_ >= 1; }

void MainWindow::canvasFill(QColor colour, bool repaint) {
    brushColour_ = colour;
    ++fillCount_;
    QPainter painter = repaint ? canvas_.begin() : canvas_.begin(QRegion());
    painter.fillRect(rect(), colour);
    // The outline's right and bottom edges lie outside the client area.
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
}

void MainWindow::showMessage(QColor background, const QStringList& lines) {
    if (codeWarningShown_) {
        codeWarningShown_ = false;
        layoutControls();
    }
    messageView_->clear();
    setColours(messageView_, background, Qt::white);
    for (const QString& line : lines) messageView_->appendPlainText(line);
    messageView_->show();
}

void MainWindow::showCodeWarning(const std::string& fileName) {
    showMessage(QColor(255, 0, 0),
                {u" Datei "_qs + QString::fromStdString(fileName) +
                 u" wurde höchstwahrscheinlich mit einem anderen Zugangscode gespeichert: ein "
                 u"Zeichen oder die Pause an einem Leerzeichen war wohl anders. Was hier steht, "
                 u"ist nicht der gespeicherte Text. Für einen neuen Versuch das Programm neu "
                 u"starten."_qs});
    codeWarningShown_ = true;
    layoutControls();
}

std::string MainWindow::containerSavePath() const {
    return ContainerSavePath(options_.programPath().toStdString());
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_.paintOn(painter);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // X without a window manager makes a window as small as it is asked to.
    const QSize least = event->size().expandedTo(minimumSize());
    if (least != event->size()) {
        resize(least);
        return;
    }
    canvas_.resize(event->size());
    layoutControls();
    // What the window gains takes the colour of the last fill, as the rest of the canvas has
    // it; in the view the pass fills it.
    if (fillCount_ > 0 && !viewShown_) canvasFill(brushColour_);
    adaptToSize();
}

bool MainWindow::hasUnsavedText() const {
    return !saveButton_->isHidden() && (!textFromContainer_ || textEdit_->document()->isModified());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown, the window may sit on another screen and know its real frame.
    if (!event->spontaneous()) fitIntoScreen();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window system reports the real frame only once the window is on the screen, and
    // moves the window as it puts the frame around it.
    if (!fittedToRealFrame_ && isVisible() && frameGeometry() != geometry()) {
        fittedToRealFrame_ = true;
        fitIntoScreen();
    }
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    if (!scrollBar_->isVisible()) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    // Three rows (or columns) a notch of 120, as text views scroll.
    constexpr int kNotch = 120;
    wheelRemainder_ += event->angleDelta();
    const QPoint notches(wheelRemainder_.x() / kNotch, wheelRemainder_.y() / kNotch);
    wheelRemainder_ -= notches * kNotch;
    if (notches.y() != 0) scrollBar_->setValue(scrollBar_->value() - 3 * notches.y());
    if (notches.x() != 0 && columnScrollBar_->isVisible()) {
        columnScrollBar_->setValue(columnScrollBar_->value() - 3 * notches.x());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close while a command lets messages through ends the command at once, unasked.
    if (!closing_ && handlerDepth_ == 0 && hasUnsavedText() &&
        !options_.askQuestion(QStringLiteral("Der Text ist noch nicht gespeichert. "
                                             "Das Fenster ohne Speichern schließen?"))) {
        event->ignore();
        return;
    }
    event->accept();
    if (!closing_) runGuarded([this] { closeDown(); });
}

namespace {

// An Enter that the keyboard repeats because the key is held. The Enter that ends the entry
// window is often held a moment too long, and its repeats reach this window.
bool isHeldEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        fitMinimumSize();
    }
    // A command button would take the held Enter as a click.
    if (isHeldEnter(event)) return true;
    // The vertical scroll bar has the focus in the view; Left and Right move the columns.
    if (watched == scrollBar_ && event->type() == QEvent::KeyPress &&
        columnScrollBar_->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            columnScrollBar_->triggerAction(key == Qt::Key_Left
                                                ? QAbstractSlider::SliderSingleStepSub
                                                : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (isHeldEnter(event)) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && viewButton_->isVisible() && viewButton_->isEnabled()) {
        viewButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace velumo::ui
