// The program velumo1: hardens the process, claims its container, shows the main window and runs
// the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/hardening.h"
#include "core/containerformat.h"
#include "core/instancelock.h"
#include "core/password.h"
#include "ui/platform/errorbox.h"
#include "ui/velumo/mainwindow.h"

int main(int argc, char** argv) {
    velumo::HardenProcess();
    QApplication application(argc, argv);
    // The name, not the display name: X11 appends a display name to every window title, and
    // the main window's title bar is meant to show nothing.
    QApplication::setApplicationName(QString::fromUtf8(velumo::ui::kApplicationTitle));
    // Qt's own dialogs (the file dialog) speak the interface's language.
    QTranslator qtTranslations;
    // The Windows program carries the translation inside, as a resource.
    const QLocale german(QLocale::German);
    if (qtTranslations.load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtTranslations.load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QStringLiteral(":/translations"))) {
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
    if (!velumo::TPassword::PrepareLockedMemory()) {
        velumo::ui::showErrorBox(
            nullptr, QString::fromUtf8("Das System gibt keinen gesperrten Arbeitsspeicher für den "
                                       "Zugangscode her; er könnte sonst in die Auslagerungsdatei "
                                       "geschrieben werden. Das Programm wird beendet."));
        return 1;
    }
    velumo::ui::MainWindow form;
    form.show();
    return QApplication::exec();
}
