// The program velumo1: hardens the process, shows the main window and runs the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/hardening.h"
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
    velumo::ui::MainWindow form;
    form.show();
    return QApplication::exec();
}
