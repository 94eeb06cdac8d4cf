/*
 * Implements a modal dialog for typing an access code that never shows the code itself. Each
 * keyboard key, key-panel press or dial click adds a character to the caller's TPassword store. In
 * place of that character, a random capital letter is echoed, in groups of four. buildKeys creates
 * the panels and records every direct child's geometry at scale 1, and applyScale later scales
 * those records to fit the screen, so buildKeys runs before the first show. A timer turns the four
 * dial hands and retries a refused keyboard grab. Enter, Return and reject all end the dialog as
 * accepted, and the store is wiped each time the window appears.
 */
#include "entrywindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "core/cp1252.h"
#include "core/random.h"
#include "ui/keyboard/keylayout.h"
#include "ui/platform/screenfit.h"
#include "ui/platform/typedchars.h"

namespace velumo::ui {
namespace {

// turnDials switches the timer to kTick after the first tick.
constexpr int kFirstTick = 20;  // ms after creation
constexpr int kTick = 40;       // ms between later ticks
// Ticks on which a refused keyboard grab is asked for again (the window may not have been
// mapped yet when it was first shown).
constexpr int kGrabRetries = 50;
// Added to the design height only while the window has a frame; see prepareToShow.
constexpr int kBorderHeight = 32;
constexpr int kFontPixels = 19;
constexpr int kKeyFontPixels = 24;  // 18 points on the 96-dpi grid the window is laid out on

// Sized in pixels, so the pixel layout does not depend on the screen's dpi.
QFont windowFont(int pixelSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    return font;
}

// Plain text format means a label shows its text literally, never as markup.
QLabel* makeLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The labels take a press and do nothing with it; it must not reach the dials.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

}  // namespace

EntryWindow::EntryWindow(TPassword& store, QWidget* parent) : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("EntryWindow"));
    setFont(windowFont(kFontPixels));
    QPalette pal = palette();
    // The window background takes the button colour, and the dial faces are filled with that same
    // colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setContextMenuPolicy(Qt::PreventContextMenu);

    // Width 0 for now; buildKeys widens the title to the window's width.
    titleLabel_ = makeLabel(this, "titleLabel", QRect(16, 8, 0, 25));
    feedbackLabel_ = makeLabel(this, "feedbackLabel", QRect(16, 40, 713, 25));
    QPalette blue = feedbackLabel_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    feedbackLabel_->setPalette(blue);

    dialTimer_ = new QTimer(this);
    dialTimer_->setObjectName(QStringLiteral("dialTimer"));
    connect(dialTimer_, &QTimer::timeout, this, &EntryWindow::turnDials);
    // initialise sets group_, which buildKeys passes to LayoutKeys.
    initialise();
}

// Releases the keyboard grab, so a destroyed window never leaves the keyboard held.
EntryWindow::~EntryWindow() { grab_.release(); }

void EntryWindow::initialise() {
    setGroupColours('A', qRgb(255, 224, 128), qRgb(255, 255, 224));
    setGroupColours('B', qRgb(160, 160, 255), qRgb(208, 208, 255));
    setGroupColours('C', qRgb(255, 160, 160), qRgb(255, 208, 208));
    setGroupColours('D', qRgb(255, 160, 255), qRgb(255, 208, 255));
    // Colours are indexed by group letter minus 'A', so every panel tag used must be one of
    // 'A'..'Z'.
    for (char g = 'E'; g <= 'Z'; ++g) setGroupColours(g, qRgb(160, 160, 160), qRgb(255, 255, 255));
    group_ = 'A';
    // The generator is rekeyed before it draws the hands' starting angles and the echoed letters.
    rng().rekey();
    for (float& angle : dialAngles_) angle = initialDialAngle(RandomInt(40));
    dialTimer_->start(kFirstTick);
}

void EntryWindow::buildKeys(std::string_view layout) {
    // LayoutKeys can hand back a different current group, and that group is kept.
    const KeyGeometry geometry = LayoutKeys(layout, group_);
    group_ = geometry.group;
    QFont keyFont = font();
    keyFont.setPixelSize(kKeyFontPixels);
    for (const KeySpec& key : geometry.keys) {
        auto* panel = new KeyPanel(this);
        panel->hide();
        connect(panel, &KeyPanel::mouseDown, this, &EntryWindow::pressKey);
        connect(panel, &KeyPanel::mouseUp, this, &EntryWindow::releaseKey);
        // Key characters are Windows-1252, and the caption holds their Unicode form; pressKey
        // converts it back.
        panel->setCaption(QString(QChar(static_cast<char16_t>(cp1252ToUnicode(key.character)))));
        panel->setTag(key.group);
        paintKeyUp(panel);
        panel->setFont(keyFont);
        panel->setGeometry(key.left, key.top, key.width, kKeyHeight);
        panel->show();
        keys_.push_back(panel);
    }
    baseHeight_ = (geometry.rows + 1) * kKeyPitch + kFirstKeyTop;
    resize(geometry.maxRight + 30, baseHeight_ + kBorderHeight);
    titleLabel_->resize(width(), titleLabel_->height());
    // The design size and every direct child's geometry recorded here are the scale-1 originals
    // that applyScale scales. A child added after this call keeps its own geometry.
    designSize_ = size();
    designGeometry_.clear();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        designGeometry_.emplace_back(child, child->geometry());
    }
    // The children now match the design, so the scale starts again at 1.
    scale_ = 1.0;
}

void EntryWindow::setTitle(const QString& text) { titleLabel_->setText(text); }

void EntryWindow::setGroupColours(char group, QRgb up, QRgb down) {
    upColours_[group - 'A'] = up;
    downColours_[group - 'A'] = down;
}

void EntryWindow::paintKeyUp(KeyPanel* panel) {
    panel->setColor(QColor(upColours_[panel->tag() - 'A']));
}

void EntryWindow::paintKeyDown(KeyPanel* panel) {
    panel->setColor(QColor(downColours_[panel->tag() - 'A']));
}

// Set before showing: applyScale then fixes the size instead of resizing, and setVisible centres
// the window.
void EntryWindow::useFixedFrameCentred() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    fixedFrameCentred_ = true;
}

void EntryWindow::prepareToShow() {
    // The echo starts as a single space, which applySpaceRule counts.
    feedbackLabel_->setText(QStringLiteral(" "));
    store_.Wipe();
    const bool borderless = windowFlags().testFlag(Qt::FramelessWindowHint);
    // A frameless window has no title bar, so its design height leaves out kBorderHeight.
    designSize_.setHeight(borderless ? baseHeight_ : baseHeight_ + kBorderHeight);
    // Reapplies the current scale so the changed design height takes effect.
    applyScale(scale_);
}

void EntryWindow::fitToScreen() {
    const QRect area = availableAreaOf(*this);
    // An empty area means the screen gave no usable size, and the current scale stays.
    if (area.isEmpty()) return;
    const double scale = fitScale(designSize_, frameMarginsOf(*this), area.size());
    // Rescales only when the fit changed, so repeated fits at the same scale do no layout work.
    if (scale != scale_) applyScale(scale);
}

void EntryWindow::applyScale(double scale) {
    scale_ = scale;
    const auto pixels = [scale](int size) {
        // Every size becomes at least 1 pixel, for example 19 at scale 0.8 gives 15.2, which
        // rounds to 15.
        return std::max(1, static_cast<int>(std::lround(size * scale)));
    };
    setFont(windowFont(pixels(kFontPixels)));
    QFont keyFont = font();
    keyFont.setPixelSize(pixels(kKeyFontPixels));
    for (const auto& [child, rect] : designGeometry_) child->setGeometry(scaledRect(rect, scale));
    for (KeyPanel* panel : keys_) panel->setFont(keyFont);
    const QSize size = scaledRect(QRect(QPoint(), designSize_), scale).size();
    if (fixedFrameCentred_) {
        // A fixed size also keeps the user from resizing the window.
        setFixedSize(size);
    } else {
        resize(size);
    }
}

void EntryWindow::setVisible(bool visible) {
    // Only the hidden-to-shown change prepares, fits and centres, and it does so before QDialog
    // shows the window, so it appears at its final size.
    if (visible && !isVisible()) {
        prepareToShow();
        fitToScreen();
        if (fixedFrameCentred_) centreOnScreen();
    }
    QDialog::setVisible(visible);
    if (visible) {
        grabRetries_ = 0;
        // Each show resets the retry count that turnDials uses.
        grab_.tryGrab(this);
    } else {
        grab_.release();
    }
}

void EntryWindow::centreOnScreen() {
    const QScreen* screen = this->screen();
    // When the window system places windows itself, a move request would be ignored, so none is
    // made.
    if (screen == nullptr || windowSystemPlacesWindows()) return;
    const QRect area = screen->geometry();
    // max(0, …) pins a window larger than the screen to its top-left corner.
    const QPoint centred(area.left() + std::max(0, (area.width() - width()) / 2),
                         area.top() + std::max(0, (area.height() - height()) / 2));
    // Panels at the screen's edges may leave less room than its middle suggests.
    const QRect frame(centred, size().grownBy(frameMarginsOf(*this)));
    move(placeInside(frame, screen->availableGeometry()).topLeft());
}

// Every way out is an acceptance; callers read what was typed from the store.
void EntryWindow::endInput() { QDialog::done(QDialog::Accepted); }

// Closing or rejecting therefore ends the input just like Enter does.
void EntryWindow::reject() { endInput(); }

bool EntryWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claiming every key keeps shortcuts of any window from firing on it.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // Handled here, before QWidget::event turns Tab into a focus move.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            event->accept();
            return true;
        case QEvent::WindowActivate:
            // Each activation asks for the keyboard again.
            grab_.tryGrab(this);
            break;
        case QEvent::Move:
            // The window system reports the real frame only once the window is on the screen,
            // and moves the window as it puts the frame around it.
            if (!fittedToRealFrame_ && isVisible() && frameGeometry() != geometry()) {
                // Set first, so the refit and centring run only once.
                fittedToRealFrame_ = true;
                fitToScreen();
                if (fixedFrameCentred_) centreOnScreen();
            }
            break;
        default:
            break;
    }
    return QDialog::event(event);
}

// Held keys repeat into this handler like fresh presses; nothing is passed on to the dialog's
// own handling (Escape rejecting, Enter pressing a default button).
void EntryWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // 13 is the code enterKey treats as the end of input.
        enterKey(13);
        return;
    }
    // A carriage return typed by another key (Ctrl+M) must not end the input.
    forEachTypedCode(*event, [this](uint8_t code) {
        if (code != 13) enterKey(code);
    });
}

// Returning false keeps Tab and Backtab from moving focus between the key panels.
bool EntryWindow::focusNextPrevChild(bool) { return false; }

void EntryWindow::enterKey(uint8_t key) {
    if (key == 13) {
        endInput();
        return;
    }
    // Every key other than 13 is stored, echoed once and spaced.
    store_.AddChar(key);
    appendFeedbackLetter();
    applySpaceRule();
}

void EntryWindow::pressKey(KeyPanel* panel) {
    paintKeyDown(panel);
    panel->setLowered(true);
    const QString caption = panel->caption();
    // An empty caption, or one with no Windows-1252 form, stores nothing but still echoes a
    // letter.
    if (const auto code = unicodeToCp1252(caption.isEmpty() ? 0 : caption.front().unicode())) {
        store_.AddChar(*code);
    }
    appendFeedbackLetter();
    applySpaceRule();
}

void EntryWindow::releaseKey(KeyPanel* panel) {
    paintKeyUp(panel);
    panel->setLowered(false);
}

void EntryWindow::pickFromDial(int x) {
    // A press right of the last dial picks and stores '?'.
    const uint8_t pick = dialPick(dialAngles_, x);
    appendFeedbackLetter();
    store_.AddChar(pick);
    applySpaceRule();
}

void EntryWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The dials' columns are measured at scale 1.
    pickFromDial(static_cast<int>(std::floor(event->position().x() / scale_)));
}

// A double click's second press arrives as this event; it picks again.
void EntryWindow::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void EntryWindow::appendFeedbackLetter() {
    // The echoed letter is drawn at random, independent of the key that was typed.
    feedbackLabel_->setText(feedbackLabel_->text() + QChar(u'A' + RandomInt(26)));
}

void EntryWindow::applySpaceRule() {
    const QString text = feedbackLabel_->text();
    // Starting from " ", after three letters the text has size 4, so a space follows; from then on
    // each group holds four letters.
    if (text.size() % 4 == 0) feedbackLabel_->setText(text + u' ');
}

void EntryWindow::turnDials() {
    for (int d = 1; d <= 4; ++d) dialAngles_[d - 1] = stepDialAngle(dialAngles_[d - 1], d);
    // Only the first tick changes the interval, from 20 ms to 40 ms.
    if (dialTimer_->interval() != kTick) dialTimer_->setInterval(kTick);
    // Repaints only the dial band, y from 70 to 190 at design scale, grown by one pixel to cover
    // rounding.
    update(scaledRect(QRect(0, kDialCentreY - 60, designSize_.width(), 120), scale_)
               .adjusted(-1, -1, 1, 1));
    // Grab retries stop after 50 ticks, about two seconds after a show, or once the grab is held.
    if (isVisible() && !grab_.held() && grabRetries_ < kGrabRetries) {
        ++grabRetries_;
        grab_.tryGrab(this);
    }
}

// The faces and hands are drawn from the angles on every paint, so a repaint of the window
// never loses them between ticks.
void EntryWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // All drawing uses design coordinates, and the painter scales them to the window.
    painter.scale(scale_, scale_);
    drawDialFaces(painter);
    drawHands(painter);
}

void EntryWindow::drawDialFaces(QPainter& painter) const {
    const QColor face = palette().color(QPalette::Window);
    const QColor blue(0, 0, 255);
    // The faces are cleared first; the dots sit at radius 38 and the labels at radius 48.
    for (int d = 1; d <= 4; ++d) painter.fillRect(dialCentreX(d) - 60, 70, 120, 120, face);
    painter.setFont(windowFont(11));  // 8 points on the 96-dpi grid
    painter.setPen(QColor(255, 0, 0));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(face);
    for (int d = 1; d <= 4; ++d) {
        const int cx = dialCentreX(d);
        const DialFace& dial = kDials[d - 1];
        for (int k = 0; k < dial.positions; ++k) {
            const auto phi = static_cast<float>(k * dial.step);
            const QPoint dot = dialPoint(cx, kDialCentreY, 38, phi);
            painter.fillRect(dot.x() - 3, dot.y() - 3, 6, 6, blue);
            const QPoint at = dialPoint(cx, kDialCentreY, 48, phi);
            const QString label =
                d == 1 ? QString::number(k) : QString(QChar(char16_t(dial.firstChar + k)));
            painter.drawText(QRect(at.x() - 3, at.y() - 7, 30, 30),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, label);
        }
    }
    // Later drawing goes back to a transparent background, so text no longer fills its box.
    painter.setBackgroundMode(Qt::TransparentMode);
}

void EntryWindow::drawHands(QPainter& painter) const {
    painter.setPen(QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    for (int d = 1; d <= 4; ++d) {
        const QPoint centre(dialCentreX(d), kDialCentreY);
        // Hands are 30 long, so they end inside the ring of dots at 38.
        painter.drawLine(centre, dialPoint(centre.x(), centre.y(), 30, dialAngles_[d - 1]));
    }
}

void EntryWindow::setDialAngles(const DialAngles& angles) {
    dialAngles_ = angles;
    // Repaints the whole window, not just the dial band as turnDials does.
    update();
}

void RunEntryWindow(TPassword& password) {
    RunEntryWindow(password, QStringLiteral("Zugangscode:"));
}

void RunEntryWindow(TPassword& password, const QString& caption) {
    EntryWindow form(password);
    form.buildKeys(KeyLayout);
    form.setTitle(caption);
    form.setWindowTitle(QStringLiteral("Eingabe des Zugangscodes - Am Ende Eingabetaste drücken"));
    form.useFixedFrameCentred();
    // exec blocks until the input ends; the dialog is destroyed on return, which releases the
    // grab.
    form.exec();
}

}  // namespace velumo::ui
