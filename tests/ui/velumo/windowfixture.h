// A main window in a temporary folder, with its entry window, file dialog and error box
// answered by the test; and a look at the cells of its canvas.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/password.h"
#include "core/pipeline.h"
#include "support/checkedsave.h"
#include "ui/velumo/mainwindow.h"
#include "ui/velumo/scatteredlayout.h"

namespace velumo::ui::testing {

// True when some pixel of rect is dark, as a drawn character's are.
inline bool inkIn(const QImage& image, QRect rect) {
    rect &= image.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) return true;
        }
    }
    return false;
}

// The cell of a column in a screen row of the scattered view.
inline QRect cellRect(int column, int screenRow) {
    return {cellOrigin(column, screenRow), QSize(kCellWidth, kCellHeight)};
}

// Answers each run of the dialog from a queue: a file name, or nothing for Cancel.
class FakeOpenDialog final : public OpenDialog {
public:
    std::deque<std::optional<QString>> answers;
    // What each run found set: filter, default extension, the name it started with, and whether
    // it was a dialog for saving.
    std::vector<QString> filters, defaultExts, startNames;
    std::vector<bool> savings;
    // The filter that the next chosen file comes with.
    int nextFilterIndex = 0;

    bool execute(QWidget*) override {
        filters.push_back(filter);
        defaultExts.push_back(defaultExt);
        startNames.push_back(fileName);
        savings.push_back(saving);
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer) return false;
        fileName = *answer;
        filterIndex = nextFilterIndex;
        return true;
    }
};

class WindowTest : public ::testing::Test {
public:
    static constexpr const char* kCode = "Melonen";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        savedDirectory = QDir::currentPath();
        QDir::setCurrent(dir.path());
        programPath = dir.filePath(QStringLiteral("velumo1"));
    }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(savedDirectory);
    }

    // A shown window whose entry window enters code, and laterCodes' first one when it has any.
    MainWindow& makeForm(std::string code = kCode) {
        MainWindowOptions options;
        options.programPath = [this] { return programPath; };
        options.askAccessCode = [this, code](TPassword& password) {
            ++codeRequests;
            password.Wipe();
            std::string entered = code;
            if (codeRequests > 1 && !laterCodes.empty()) {
                entered = laterCodes.front();
                laterCodes.pop_front();
            }
            for (char c : entered) password.AddChar(static_cast<uint8_t>(c));
        };
        options.askNewAccessCode = [this](TPassword& password, const QString& caption) {
            newCodeCaptions << caption;
            password.Wipe();
            std::string entered;
            if (!newCodes.empty()) {
                entered = newCodes.front();
                newCodes.pop_front();
            }
            for (char c : entered) password.AddChar(static_cast<uint8_t>(c));
        };
        // Every container a window saves must open as saved under its code.
        options.saved = [](const std::string& path, const TPassword& code) {
            velumo::testing::expectFitsItsCode(path, code);
        };
        options.openDialog = dialog;
        options.showError = [this](const QString& text) { errors << text; };
        options.askQuestion = [this](const QString& question) {
            questions << question;
            if (answers.empty()) return true;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        };
        options.sleep = [this](int ms) { sleeps.push_back(ms); };
        options.beforeProcessing = [this] {
            if (beforeProcessing) beforeProcessing();
        };
        options.now = [this] { return clock += clockStep; };
        form = std::make_unique<MainWindow>(std::move(options));
        form->show();
        return *form;
    }

    // A window that has asked for the code: the state Ready.
    MainWindow& readyForm(std::string code = kCode) {
        MainWindow& window = makeForm(std::move(code));
        window.askAccessCodeOnce();
        return window;
    }

    template <typename T = QWidget>
    T* control(const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* memo(const char* name) { return control<QPlainTextEdit>(name); }
    void click(const char* name) { control<QPushButton>(name)->click(); }

    // Writes bytes to a file of the temporary folder and returns its path.
    QString writeFile(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    static std::string readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }

    // Saves lines with the core alone into the container the window reads, beside the program.
    void writeContainer(const std::vector<std::string>& lines, const std::string& code = kCode) {
        TPassword password;
        for (char c : code) password.AddChar(static_cast<uint8_t>(c));
        TDynamicArray table;
        velumo::testing::saveChecked(lines, password, (programPath + u".txt"_qs).toStdString(),
                                     table);
    }

    // A window in Ready whose file dialog loads a file holding bytes.
    MainWindow& loadedForm(const std::string& bytes, std::string code = kCode) {
        MainWindow& window = readyForm(std::move(code));
        dialog->answers.push_back(writeFile(QStringLiteral("plain.txt"), bytes));
        click("loadButton");
        return window;
    }

    QTemporaryDir dir;
    QString savedDirectory;
    QString programPath;
    std::shared_ptr<FakeOpenDialog> dialog = std::make_shared<FakeOpenDialog>();
    QStringList errors;
    // The questions asked, and the answers to give them in turn ("yes" once none are left).
    QStringList questions;
    std::deque<bool> answers;
    std::vector<int> sleeps;
    int codeRequests = 0;
    // What the entry window enters when it is shown again, one code a time.
    std::deque<std::string> laterCodes;
    // What the entry window enters when it asks for a new code, one code a time, and the
    // captions it showed.
    std::deque<std::string> newCodes;
    QStringList newCodeCaptions;
    std::function<void()> beforeProcessing;
    // The window's clock in milliseconds, moved on by clockStep at each reading.
    int64_t clock = 0;
    int64_t clockStep = 1;
    std::unique_ptr<MainWindow> form;
};

}  // namespace velumo::ui::testing
