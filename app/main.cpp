// The program velumo1: hardens the process, shows the main window and runs the event loop.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QApplication>

#include "ui/platform/errorbox.h"
#include "ui/velumo/tformmain.h"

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
    QApplication::setApplicationDisplayName(QString::fromUtf8(velumo::ui::kApplicationTitle));
    velumo::ui::TFormMain form;
    form.show();
    return QApplication::exec();
}
