// What of the text the window's commands leave in memory: this process's own memory, read
// through /proc after each command, with the wipe of freed memory linked in as in the program.
#include <QClipboard>
#include <QGuiApplication>

#include "app/wipeonfree.h"
#include "core/cp1252.h"
#include "core/random.h"
#include "core/secret.h"
#include "tools/memoryscan.h"
#include "ui/platform/cp1252text.h"
#include "ui/velumo/windowfixture.h"

namespace velumo::ui::testing {
namespace {

using tools::Encoding;
using tools::TextNeedles;

// A marker that nothing else in the process holds, with German letters, so that its Windows-1252,
// UTF-8 and UTF-16 forms all differ.
std::string newMarker() {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC\xDF\xC4\xD6\xDC";
    std::string marker(24, ' ');
    for (char& c : marker) c = letters[RandomInt(static_cast<uint32_t>(letters.size()))];
    return marker;
}

// The encodings in which this process's memory holds a line of needles somewhere.
std::string encodingsFound(const TextNeedles& needles) {
    const tools::ScanFindings findings = needles.scan();
    EXPECT_GT(findings.bytesRead, 0u);
    std::string names;
    for (const Encoding e : tools::kEncodings) {
        if (findings.count(e) == 0) continue;
        if (!names.empty()) names += ' ';
        names += tools::encodingName(e);
    }
    return names;
}

class TextInMemoryTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        if (!wipeOnFreeLinked()) GTEST_SKIP() << "this build keeps freed memory unwiped";
        std::string marker = newMarker();
        needles = std::make_unique<TextNeedles>(std::vector<std::string_view>{marker});
        // Enough lines for Qt to keep the text in several buffers, each line with the marker.
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            appendSecret(text, "Zeile " + std::to_string(i) + ": ");
            appendSecret(text, marker);
            appendSecret(text, " bleibt geheim.\r\n");
        }
        textPath = writeFile(QStringLiteral("plain.txt"), text);
        wipe(text);
        wipe(marker);
    }

    // The encodings in which the marker is somewhere in this process's memory, once the objects
    // that Qt frees later are gone.
    std::string found() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return encodingsFound(*needles);
    }

    void load() {
        dialog->answers.push_back(textPath);
        click("loadButton");
    }
    void exportText() {
        dialog->answers.push_back(dir.filePath(QStringLiteral("export.txt")));
        click("exportButton");
    }

    std::unique_ptr<TextNeedles> needles;
    QString textPath;
};

// The scan itself: it finds a line in each encoding in which memory holds it, and no more.
TEST_F(TextInMemoryTest, ScanFindsEachEncodingThatMemoryHolds) {
    std::string line = newMarker();
    const TextNeedles lineNeedles({line});
    EXPECT_EQ(encodingsFound(lineNeedles), "windows-1252");
    std::string utf8 = cp1252ToUtf8(line);
    QString utf16 = cp1252ToQString(line);
    EXPECT_EQ(encodingsFound(lineNeedles), "windows-1252 utf-8 utf-16");
    wipe(line);
    wipe(utf8);
    wipe(utf16);
    EXPECT_EQ(encodingsFound(lineNeedles), "");
}

TEST_F(TextInMemoryTest, SaveLeavesNoCopyAfterALoadNorAfterAnEditAndExport) {
    readyForm();
    load();
    // The memo shows it, and the scan sees it there.
    EXPECT_EQ(found(), "utf-16");
    click("saveButton");
    EXPECT_EQ(found(), "");

    readyForm();
    click("editButton");
    EXPECT_EQ(found(), "utf-16");
    exportText();
    EXPECT_EQ(found(), "utf-16");
    click("saveButton");
    EXPECT_EQ(found(), "");
}

TEST_F(TextInMemoryTest, ExportLeavesOnlyTheMemosCopyAndClosingNoneOnTheClipboardEither) {
    readyForm();
    load();
    exportText();
    EXPECT_EQ(found(), "utf-16");
    memo("textEdit")->selectAll();
    memo("textEdit")->copy();
    ASSERT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    form->close();
    form.reset();
    EXPECT_EQ(found(), "");
}

}  // namespace
}  // namespace velumo::ui::testing
