#include "opendialog.h"

#include <QFileDialog>
#include <algorithm>

namespace velumo::ui {

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1];
        // Qt reads the patterns from the last parentheses and matches them without regard to
        // case, so a description that already shows its pattern stays as it is.
        const QString shown = QStringLiteral(" (") + pattern + u')';
        if (description.endsWith(shown, Qt::CaseInsensitive)) {
            filters << description;
        } else {
            filters << description + shown;
        }
    }
    return filters;
}

bool QtOpenDialog::execute(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first();
    filterIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return true;
}

}  // namespace velumo::ui
