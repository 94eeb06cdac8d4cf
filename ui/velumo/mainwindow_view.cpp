// The scattered view of the main window: the container's text drawn straight onto the canvas.
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

#include "cellbatch.h"
#include "core/containerformat.h"
#include "core/error.h"
#include "core/pipeline.h"
#include "mainwindow.h"
#include "scatteredlayout.h"
#include "ui/platform/errorbox.h"
#include "ui/platform/screenfit.h"

namespace velumo::ui {
namespace {

const QColor kViewBackground(250, 250, 255);
// A pass looks whether messages are due at every multiple of this many characters. At full
// speed it meets such a point every few microseconds, and a turn of the message loop costs
// about as long; once a millisecond is as quick to answer any input and leaves the pass its
// speed.
constexpr int64_t kMessageStep = 512;

}  // namespace

void MainWindow::viewContainer() {
    guarded([this] {
        if (reportMissingContainer(containerSavePath())) return;
        requireUsableCode();
        textEdit_->clear();
        textEdit_->hide();
        viewButton_->hide();
        editButton_->hide();
        loadButton_->hide();
        setCursor(Qt::WaitCursor);
        if (!processMessages()) return;
        showScattered();
        unsetCursor();
    });
}

void MainWindow::showScattered() {
    const std::string fileName = containerSavePath();
    const QString shownName = QString::fromStdString(fileName);
    // Checked once more: the file may have gone while the window let messages through.
    if (!QFileInfo(shownName).isFile()) {
        showMessage(QColor(255, 0, 0), {u" Datei "_qs + shownName + u" nicht gefunden."_qs});
    } else {
        canvasFill(kViewBackground);
        if (!processMessages()) return;
        if (password_->Count() > 1) {
            try {
                openContainer(fileName);
                if (lineWidth_ == 0) throw Error("Zeilenbreite 0");
                const int64_t maximum = static_cast<int64_t>(scrambled_->size()) / lineWidth_;
                if (maximum < 0) throw Error("Zeilenbreite negativ");
                // The pass sets the range, which depends on the window's height.
                scrollBar_->setValue(0);
                // What was decoded is drawn all the same, so the user can see for themselves.
                if (codeDoubtful_) showCodeWarning(fileName);
                viewShown_ = true;
                drawScattered(scrollBar_->value(), scrambled_, positions_, true);
                if (closing_) return;
                scrollBar_->show();
                // Up, Down, Page Up, Page Down, Home and End move the view from here on.
                scrollBar_->setFocus();
            } catch (const std::exception& error) {
                QString message = u" Datei "_qs + shownName + u" nicht decodierbar."_qs;
                if (dynamic_cast<const NotAContainerError*>(&error) != nullptr) {
                    message = u' ' + errorBoxText(QString::fromUtf8(error.what()));
                } else if (dynamic_cast<const EmptyContainerError*>(&error) != nullptr) {
                    message += u" Der Container ist leer."_qs;
                } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
                    message += u' ' + errorBoxText(QString::fromUtf8(kOutOfMemory));
                }
                showMessage(QColor(255, 0, 0), {message});
                password_->Wipe();
                return;
            }
        }
    }
    if (!closing_) password_->Wipe();
}

void MainWindow::scrollView() {
    guarded([this] { drawScattered(scrollBar_->value(), scrambled_, positions_, true); });
}

void MainWindow::adaptToSize() {
    // Drawn in any other state, the scattered text would land around the controls, and the
    // pass would narrow the window under them.
    if (!viewShown_) return;
    guarded([this] { drawScattered(scrollBar_->value(), scrambled_, positions_, false); });
}

void MainWindow::columnScrollChange() {
    // At full speed, as after a resize: the rows stay those already drawn, and at the top of a
    // long text every step sideways would otherwise pause for seconds.
    guarded([this] { drawScattered(scrollBar_->value(), scrambled_, positions_, false); });
}

int MainWindow::fitColumnScrollBar(int32_t lineWidth, int windowWidth) {
    constexpr int kThickness = 16;
    const int maximum = columnScrollMaximumFor(lineWidth, windowWidth);
    // The pass that sets the bar up draws at its new first column itself.
    const QSignalBlocker quiet(columnScrollBar_);
    columnScrollBar_->setRange(0, maximum);
    columnScrollBar_->setPageStep(visibleColumnsFor(windowWidth));
    columnScrollBar_->setSingleStep(1);
    columnScrollBar_->setGeometry(0, height() - kThickness, scrollBarLeftFor(windowWidth),
                                  kThickness);
    columnScrollBar_->setVisible(maximum > 0);
    return columnScrollBar_->value();
}

std::optional<int> MainWindow::prepareView(int32_t lineWidth, int64_t textLength) {
    // Lines wider than the screen are scrolled sideways instead; the canvas, as large as the
    // window, never grows with the text.
    // A window narrowed to short lines would leave the warning of a doubtful code no room to
    // be read; it keeps its designed width then.
    const int wanted = codeWarningShown_ ? std::max(windowWidthFor(lineWidth), kDesignedWidth)
                                         : windowWidthFor(lineWidth);
    const int width = fittedToScreen(*this, QSize(wanted, height())).width();
    resize(width, height());
    // A new width runs the resize handler at once, and the window may close in its pass.
    if (closing_) return std::nullopt;
    keepInsideScreen(*this);
    scrollBar_->move(scrollBarLeftFor(width), scrollBar_->y());
    scrollBar_->setPageStep(pageStepFor(height()));
    if (!processMessages()) return std::nullopt;
    // The fill shows together with the first characters drawn on it, which spares a pass at
    // full speed one repaint of the whole window.
    canvasFill(kViewBackground, false);
    const int leftColumn = fitColumnScrollBar(lineWidth, width);
    // Rows under the horizontal scroll bar, or under the warning about the code, are not in
    // view: the range lets the last row scroll up above them.
    int textHeight = height() - (columnScrollBar_->isHidden() ? 0 : columnScrollBar_->height());
    if (codeWarningShown_ && !messageView_->isHidden()) {
        textHeight = std::min(textHeight, messageView_->y());
    }
    {
        // The pass draws from the top row that a smaller range leaves; a pass of its own would
        // be drawn over.
        const QSignalBlocker quiet(scrollBar_);
        scrollBar_->setMaximum(rowScrollMaximumFor(textLength / lineWidth, textHeight));
    }
    scrollBar_->setGeometry(scrollBar_->x(), 0, scrollBar_->width(), height());
    return leftColumn;
}

void MainWindow::drawScattered(int32_t topRow, Shared<const std::string> text,
                               Shared<const TDynamicArray> positions, bool slow) {
    // The pass keeps the width it started with, so nothing run meanwhile can make it divide
    // by a width of 0.
    const int32_t lineWidth = lineWidth_;
    if (lineWidth < 1 || closing_) return;
    const std::string& block = *text;
    const TDynamicArray& table = *positions;
    const auto length = static_cast<int64_t>(block.size());
    const std::optional<int> leftColumn = prepareView(lineWidth, length);
    if (!leftColumn) return;
    topRow = std::min(topRow, scrollBar_->maximum());
    // Entries the table lacks are not drawn: a block decoded for editing can be longer than
    // the table of a later save.
    const int64_t drawable = std::min<int64_t>(length, static_cast<int64_t>(table.size()));
    // Rows topRow to topRow + extraRows are drawn.
    const int64_t extraRows = extraRowsFor(height());

    PauseSchedule pauses;
    int64_t drawn = 0;
    const auto atTop = [&] { return slow && scrollBar_->value() == 0; };
    // Characters wait in the batch until a pause or the end of the pass draws them, so that a
    // pass at full speed draws at once and processes its messages without a repaint each time.
    CellBatch batch(canvas_, brushColour_);
    const auto letMessagesThrough = [&] {
        const uint64_t fills = fillCount_;
        const bool open = processMessages();
        // A nested pass filled the canvas meanwhile, which would have erased them.
        if (fillCount_ != fills) batch.drop();
        return open;
    };
    // Nothing changes for the pass between the points where it may let messages through, so
    // up to the next such point it passes over the positions whose entries lie outside the
    // drawn rows: nearly all of a long text. A slow pass pauses only before characters it
    // draws, which lie in those rows, so it passes over them as fast.
    const DrawnRows rows(table.data(), drawable, int64_t{topRow} * lineWidth,
                         static_cast<uint64_t>((extraRows + 1) * lineWidth));
    const auto nextStop = [](int64_t k) { return (k / kMessageStep + 1) * kMessageStep; };

    // Every position k of the block in order, but those passed over.
    for (int64_t k = 0; k < length; k = rows.nextAfter(k, nextStop(k))) {
        if (closing_) return;
        if (k % kMessageStep == 0 && messagesDue() && !letMessagesThrough()) return;
        const auto ch = static_cast<uint8_t>(block[k]);
        if (ch <= 32 || k >= drawable) continue;
        const BlockCell cell = cellOfPosition(table[k], lineWidth);
        const int64_t screenRow = cell.row - topRow;
        const int64_t screenColumn = cell.column - *leftColumn;
        // Columns beyond the scroll bar would show in the strip right of it.
        if (screenRow < 0 || screenRow > extraRows || screenColumn < -1 ||
            screenColumn >= visibleColumnsFor(width())) {
            continue;
        }
        if (atTop() && pauses.due(drawn)) {
            batch.flush();
            options_.sleep(8);
            if (!letMessagesThrough()) return;
        }
        ++drawn;
        batch.draw(cellOrigin(static_cast<int>(screenColumn), static_cast<int>(screenRow)), ch);
    }
    batch.flush();
}

}  // namespace velumo::ui
