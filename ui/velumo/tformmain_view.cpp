// The scattered view of the main window: the container's text drawn straight onto the canvas.
#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "cellpainter.h"
#include "core/container.h"
#include "core/error.h"
#include "core/pipeline.h"
#include "scatteredlayout.h"
#include "tformmain.h"

namespace velumo::ui {
namespace {

const QColor kViewBackground(250, 250, 255);

}  // namespace

void TFormMain::Ansehen1Click() {
    guarded([this] {
        Memo2->clear();
        Memo2->hide();
        Button1->hide();
        Button2->hide();
        Button3->hide();
        setCursor(Qt::WaitCursor);
        if (!processMessages()) return;
        secureDisplay();
        unsetCursor();
    });
}

void TFormMain::secureDisplay() {
    const std::string fileName = containerFileName();
    const QString shownName = QString::fromStdString(fileName);
    if (!QFileInfo(shownName).isFile()) {
        showMessage(QColor(255, 0, 0), {u" Datei "_qs + shownName + u" nicht gefunden."_qs});
    } else {
        canvasFill(kViewBackground);
        if (!processMessages()) return;
        if (Password->Count() > 1) {
            try {
                openContainer(fileName);
                if (LineWidth == 0) throw Error("Zeilenbreite 0");
                const int64_t maximum = static_cast<int64_t>(Scrambled->size()) / LineWidth;
                if (maximum < 0) throw Error("Zeilenbreite negativ");
                ScrollBar1->setMaximum(static_cast<int>(maximum));
                ScrollBar1->setValue(0);
                DrawScattered(ScrollBar1->value(), Scrambled, Positions, true);
                if (Closing) return;
                ScrollBar1->show();
            } catch (const std::exception&) {
                showMessage(QColor(255, 0, 0),
                            {u" Datei "_qs + shownName + u" nicht decodierbar."_qs});
                Password->Wipe();
                return;
            }
        }
    }
    if (!Closing) Password->Wipe();
}

void TFormMain::ScrollBar1Change() {
    guarded([this] { DrawScattered(ScrollBar1->value(), Scrambled, Positions, true); });
}

void TFormMain::FormResize() {
    guarded([this] { DrawScattered(ScrollBar1->value(), Scrambled, Positions, false); });
}

void TFormMain::DrawScattered(int32_t topRow, Shared<const std::string> text,
                              Shared<const TDynamicArray> positions, bool slow) {
    // The pass keeps the width it started with, so nothing run meanwhile can make it divide
    // by a width of 0.
    const int32_t lineWidth = LineWidth;
    if (lineWidth < 1 || Closing) return;
    const int width = windowWidthFor(lineWidth);
    resize(width, height());
    // A new width runs the resize handler at once, and the window may close in its pass.
    if (Closing) return;
    ScrollBar1->move(scrollBarLeftFor(width), ScrollBar1->y());
    ScrollBar1->setPageStep(pageStepFor(height()));
    if (!processMessages()) return;
    canvasFill(kViewBackground);
    ScrollBar1->setMaximum(static_cast<int>(static_cast<int64_t>(text->size()) / lineWidth));
    ScrollBar1->setGeometry(ScrollBar1->x(), 0, ScrollBar1->width(), height());

    const std::string& block = *text;
    const TDynamicArray& table = *positions;
    const int64_t length = static_cast<int64_t>(block.size());
    // Entries the table lacks are not drawn: a block decoded for editing can be longer than
    // the table of a later save.
    const int64_t drawable = std::min<int64_t>(length, static_cast<int64_t>(table.size()));
    const int64_t extraRows = extraRowsFor(height());
    PauseSchedule pauses;
    int64_t i = 0;
    while (i < length) {
        if (Closing) return;
        bool atTop = slow && ScrollBar1->value() == 0;
        if (atTop && pauses.due(i)) {
            options_.sleep(8);
            if (!processMessages()) return;
            atTop = slow && ScrollBar1->value() == 0;
        }
        if (i % 512 == 0) {
            if (!processMessages()) return;
            atTop = slow && ScrollBar1->value() == 0;
        }
        // Characters up to the next pause or message processing: nothing can change meanwhile,
        // and no painter stays open while other handlers may run.
        QPainter painter = canvas_.begin();
        CellPainter cells(painter, brushColour_);
        const int64_t lastColumn = (canvas_.image().width() - 2) / kCellWidth;
        do {
            if (i < drawable) {
                const BlockCell cell = cellOfPosition(table[i], lineWidth);
                const auto ch = static_cast<uint8_t>(block[i]);
                const int64_t screenRow = cell.row - topRow;
                if (screenRow >= 0 && screenRow <= extraRows && ch > 32 && cell.column >= -1 &&
                    cell.column <= lastColumn) {
                    cells.draw(
                        cellOrigin(static_cast<int>(cell.column), static_cast<int>(screenRow)), ch);
                }
            }
            ++i;
        } while (i < length && i % 512 != 0 && !(atTop && i % pauses.step() == 0));
    }
}

}  // namespace velumo::ui
