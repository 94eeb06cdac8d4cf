// EntryWindow: the modal window in which the access code is typed, clicked or picked, and the
// one way the main window asks for the code.
#pragma once

#include <QDialog>
#include <QRgb>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/password.h"
#include "ui/keyboard/dials.h"
#include "ui/platform/keyboardgrab.h"
#include "ui/platform/keypanel.h"

class QLabel;
class QPainter;
class QTimer;

namespace velumo::ui {

// The entry window: on-screen key panels, four rotating dials and the real keyboard all feed
// the store; the window shows only a feedback line of random capital letters. Each character
// goes from its event straight into the store and is never kept anywhere else.
class EntryWindow : public QDialog {
    Q_OBJECT

public:
    // Creates the window (labels, colours, dial angles, running timer) for entering into store.
    explicit EntryWindow(TPassword& store, QWidget* parent = nullptr);
    ~EntryWindow() override;

    // Creates the key panels of a layout (see KeyLayout) and sizes the window to them.
    void buildKeys(std::string_view layout);
    // Makes text the caption of titleLabel_.
    void setTitle(const QString& text);
    // Sets the released and pressed colours of the keys of one colour group 'A'..'Z'.
    void setGroupColours(char group, QRgb up, QRgb down);
    // Gives a panel its colour group's released colour.
    void paintKeyUp(KeyPanel* panel);
    // Gives a panel its colour group's pressed colour.
    void paintKeyDown(KeyPanel* panel);
    // Gives the window a single fixed-size border and a title bar without buttons, and has it
    // centred on the screen each time it is shown.
    void useFixedFrameCentred();

    // A typed character as its Windows-1252 code: carriage return ends the input, anything
    // else is entered.
    void enterKey(uint8_t key);
    // A mouse button went down over a key panel: enters its character.
    void pressKey(KeyPanel* panel);
    // A mouse button went up after a press on a key panel.
    void releaseKey(KeyPanel* panel);
    // A mouse button went down on the bare surface at window x: enters a dial's pick.
    void pickFromDial(int x);
    // One tick of the dials: each hand turns a little.
    void turnDials();

    // The key panels, in layout order.
    const std::vector<KeyPanel*>& keyPanels() const { return keys_; }
    // The window's height without a border, as the keys need it.
    int baseHeight() const { return baseHeight_; }
    // True while the display has granted this window the keyboard grab.
    bool holdsKeyboardGrab() const { return grab_.held(); }
    // The scale at which the window is drawn: 1, or less where the screen cannot hold it.
    double scale() const { return scale_; }

    // The angles of the dial hands, dial 1 at index 0.
    const DialAngles& dialAngles() const { return dialAngles_; }
    // Turns the dial hands to the given angles (for tests and pictures; the timer turns them).
    void setDialAngles(const DialAngles& angles);

    // Showing the window runs prepareToShow first; hiding gives the keyboard grab back.
    void setVisible(bool visible) override;
    // A close request (window manager, Escape through any Qt path) ends the input as Enter does.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initialise();
    void prepareToShow();
    void drawDialFaces(QPainter& painter) const;
    void drawHands(QPainter& painter) const;
    void appendFeedbackLetter();
    void applySpaceRule();
    void endInput();
    void centreOnScreen();
    // Draws the whole window at the largest scale, at most 1, at which its screen's available
    // area holds it.
    void fitToScreen();
    // Lays out the labels and keys, and sizes the window, at scale.
    void applyScale(double scale);

    TPassword& store_;
    QLabel* titleLabel_;
    QLabel* feedbackLabel_;
    QTimer* dialTimer_;
    int baseHeight_ = 0;
    char group_ = 'A';
    std::array<QRgb, 26> upColours_{};
    std::array<QRgb, 26> downColours_{};
    std::vector<KeyPanel*> keys_;
    KeyboardGrab grab_;
    int grabRetries_ = 0;
    bool fixedFrameCentred_ = false;
    DialAngles dialAngles_{};
    // The client size and the children's places at scale 1; the window shows them at scale_.
    QSize designSize_;
    std::vector<std::pair<QWidget*, QRect>> designGeometry_;
    double scale_ = 1.0;
    // Set once the window was fitted with the frame the window system reported.
    bool fittedToRealFrame_ = false;
};

// Creates the entry window, sets it up with KeyLayout, shows it modally until Enter, and frees
// it; every character entered goes straight into password, which showing the window wipes.
void RunEntryWindow(TPassword& password);
// RunEntryWindow with caption above the feedback line instead of "Zugangscode:".
void RunEntryWindow(TPassword& password, const QString& caption);

}  // namespace velumo::ui
