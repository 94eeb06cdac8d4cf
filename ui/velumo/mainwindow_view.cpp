// The scattered view of the main window: the container's text drawn straight onto the canvas.
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "cellbatch.h"
#include "core/container.h"
#include "core/error.h"
#include "core/pipeline.h"
#include "mainwindow.h"
#include "scatteredlayout.h"
#include "ui/platform/errorbox.h"
#include "ui/platform/screenfit.h"

namespace velumo::ui {
namespace {

const QColor kViewBackground(250, 250, 255);

}  // namespace

void MainWindow::viewContainer() {
    guarded([this] {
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
    const std::string fileName = containerFileName();
    const QString shownName = QString::fromStdString(fileName);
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
                scrollBar_->setMaximum(static_cast<int>(maximum));
                scrollBar_->setValue(0);
                viewShown_ = true;
                drawScattered(scrollBar_->value(), scrambled_, positions_, true);
                if (closing_) return;
                scrollBar_->show();
                // Up, Down, Page Up, Page Down, Home and End move the view from here on.
                scrollBar_->setFocus();
            } catch (const std::exception& error) {
                QString message = u" Datei "_qs + shownName + u" nicht decodierbar."_qs;
                if (dynamic_cast<const EmptyContainerError*>(&error) != nullptr) {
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

void MainWindow::drawScattered(int32_t topRow, Shared<const std::string> text,
                               Shared<const TDynamicArray> positions, bool slow) {
    // The pass keeps the width it started with, so nothing run meanwhile can make it divide
    // by a width of 0.
    const int32_t lineWidth = lineWidth_;
    if (lineWidth < 1 || closing_) return;
    // Lines wider than the screen are scrolled sideways instead; the canvas, as large as the
    // window, never grows with the text.
    const int width = fittedToScreen(*this, QSize(windowWidthFor(lineWidth), height())).width();
    resize(width, height());
    // A new width runs the resize handler at once, and the window may close in its pass.
    if (closing_) return;
    keepInsideScreen(*this);
    scrollBar_->move(scrollBarLeftFor(width), scrollBar_->y());
    scrollBar_->setPageStep(pageStepFor(height()));
    if (!processMessages()) return;
    // The fill shows together with the first characters drawn on it, which spares a pass at
    // full speed one repaint of the whole window.
    canvasFill(kViewBackground, false);
    scrollBar_->setMaximum(static_cast<int>(static_cast<int64_t>(text->size()) / lineWidth));
    scrollBar_->setGeometry(scrollBar_->x(), 0, scrollBar_->width(), height());
    const int leftColumn = fitColumnScrollBar(lineWidth, width);

    const std::string& block = *text;
    const TDynamicArray& table = *positions;
    const int64_t length = static_cast<int64_t>(block.size());
    // Entries the table lacks are not drawn: a block decoded for editing can be longer than
    // the table of a later save.
    const int64_t drawable = std::min<int64_t>(length, static_cast<int64_t>(table.size()));
    const int64_t extraRows = extraRowsFor(height());
    const int64_t firstVisible = int64_t{topRow} * lineWidth;
    const auto visibleSpan = static_cast<uint64_t>((extraRows + 1) * lineWidth);
    const char* bytes = block.data();
    const int32_t* entries = table.data();
    PauseSchedule pauses;
    // Characters wait in the batch until a pause or the end of the pass draws them, so that a
    // pass at full speed draws at once and processes its messages without a repaint each time.
    CellBatch batch(canvas_, brushColour_);
    const auto processKeepingPending = [&] {
        const uint64_t fills = fillCount_;
        const bool open = processMessages();
        // A nested pass filled the canvas meanwhile, which would have erased them.
        if (fillCount_ != fills) batch.drop();
        return open;
    };
    int64_t i = 0;
    while (i < length) {
        if (closing_) return;
        bool atTop = slow && scrollBar_->value() == 0;
        if (atTop && pauses.due(i)) {
            batch.flush();
            options_.sleep(8);
            if (!processKeepingPending()) return;
            atTop = slow && scrollBar_->value() == 0;
        }
        // At full speed a pass meets a point for messages every few microseconds, and a turn
        // of the message loop costs about as long; once a millisecond is as quick to answer
        // any input and leaves the pass its speed.
        if (i % 512 == 0 && messagesDue()) {
            if (!processKeepingPending()) return;
            atTop = slow && scrollBar_->value() == 0;
        }
        // The characters up to the next pause or message processing, where nothing can change
        // meanwhile. Rows TopRow to TopRow + extraRows hold exactly the block positions from
        // firstVisible on, so most characters are passed over by a comparison.
        int64_t end = std::min(length, (i / 512 + 1) * 512);
        if (atTop) end = std::min(end, (i / pauses.step() + 1) * pauses.step());
        // Columns beyond the scroll bar would show in the strip right of it.
        const int64_t lastColumn = visibleColumnsFor(this->width()) - 1;
        const int64_t walkEnd = std::min(end, drawable);
        forEachEntryInRows(entries, i, walkEnd, firstVisible, visibleSpan, [&](int64_t k) {
            const auto ch = static_cast<uint8_t>(bytes[k]);
            if (ch <= 32) return;
            const BlockCell cell = cellOfPosition(entries[k], lineWidth);
            const int64_t screenRow = cell.row - topRow;
            const int64_t screenColumn = cell.column - leftColumn;
            if (screenRow >= 0 && screenRow <= extraRows && screenColumn >= -1 &&
                screenColumn <= lastColumn) {
                batch.draw(cellOrigin(static_cast<int>(screenColumn), static_cast<int>(screenRow)),
                           ch);
            }
        });
        i = end;
    }
    batch.flush();
}

}  // namespace velumo::ui
