// The file dialog that loading and exporting share, behind an interface tests can answer.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velumo::ui {

// A file dialog that keeps its settings and the last chosen name between runs.
class OpenDialog {
public:
    virtual ~OpenDialog() = default;

    // Pairs of description and pattern, "Text (*.txt)|*.TXT|All |*"; the first is preselected.
    QString filter;
    // Added, without its dot, to a name chosen without an extension; empty for none.
    QString defaultExt;
    // The name chosen in the last run; the next run starts with it.
    QString fileName;
    // The pair of the filter that was chosen in the last run, counted from 0.
    int filterIndex = 0;
    // Runs as a dialog for saving a file, whose title and button say so; otherwise for opening.
    bool saving = false;

    // Runs the dialog modally over parent; true with fileName set when a file was chosen.
    virtual bool execute(QWidget* parent) = 0;
};

// The filter in Qt's form: one "description (pattern)" entry per pair.
QStringList qtNameFilters(const QString& filter);

// The platform's dialog: accepts names of files that do not exist yet, and leaves the question
// before a file is replaced to its caller.
class QtOpenDialog final : public OpenDialog {
public:
    bool execute(QWidget* parent) override;
};

}  // namespace velumo::ui
