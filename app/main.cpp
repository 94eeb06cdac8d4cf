// The program velumo1: hardens the process, claims its container, shows the main window and runs
// the event loop.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/containerformat.h"
#include "core/instancelock.h"
#include "ui/platform/errorbox.h"
#include "ui/velumo/mainwindow.h"

namespace {

// No core dump and no debugger attachment may reveal the access code or the text.
void hardenProcess() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    hardenProcess();
    QApplication application(argc, argv);
    // The name, not the display name: X11 appends a display name to every window title, and
    // the main window's title bar is meant to show nothing.
    QApplication::setApplicationName(QString::fromUtf8(velumo::ui::kApplicationTitle));
    // Qt's own dialogs (the file dialog) speak the interface's language.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslations);
    }
    // A second program on the same container would lose the keyboard to the first one, and the
    // one that saved last would silently undo the other's save.
    const std::string container =
        velumo::ContainerSavePath(QCoreApplication::applicationFilePath().toStdString());
    const velumo::InstanceLock lock(container);
    if (lock.heldByAnother()) {
        velumo::ui::showErrorBox(
            nullptr, QString::fromUtf8("Das Programm läuft bereits mit dem Container " + container +
                                       ". Bitte dort weiterarbeiten; dieser zweite Start "
                                       "wird beendet."));
        return 1;
    }
    velumo::ui::MainWindow form;
    form.show();
    return QApplication::exec();
}
