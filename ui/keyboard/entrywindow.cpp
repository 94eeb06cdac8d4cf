#include "entrywindow.h"

#include "ui/keyboard/formkeyboard.h"
#include "ui/keyboard/keylayout.h"

namespace velumo::ui {

void RunEntryWindow(TPassword& password) {
    TFormKeyboard form(password);
    form.BuildKeys(KeyLayout);
    form.SetTitle(QStringLiteral("Zugangscode:"));
    form.setWindowTitle(QStringLiteral("Eingabe des Zugangscodes - Am Ende Eingabetaste drücken"));
    form.UseFixedFrameCentred();
    form.exec();
}

}  // namespace velumo::ui
