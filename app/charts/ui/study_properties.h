#pragma once
// "&Proprietà...": the property editor of one study. Every parameter the user may edit with
// the editor of its type (bounded spin or number, text, source series then data field,
// choice, date with "not set", check box, link with "Nessuno", placement), the lines'
// visibility and colour, and the study's axis settings. Window-modal, never exec(): OK
// validates and applies through the callback the chart window gives.
#include "charts/studies/studio_manager.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QFormLayout;
class QWidget;
class QLabel;

namespace velq {

class StudyPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // `applied` runs after OK has changed the study (the window recomputes and repaints).
    StudyPropertiesDialog(TStudioManager& manager, TStudio& study, std::function<void()> applied,
                          QWidget* parent);
    // The editor of a parameter (object name "Param" + its name), null when not shown.
    QWidget* Editor(const std::string& param) const;
    // Validates and applies; false (and the reason shown in the dialog) when refused.
    bool Apply();
    const QString& Problem() const { return problem_; }

private:
    struct Row {
        std::string name;
        int type = 0;
        QWidget* editor = nullptr;
        QWidget* second = nullptr; // the data-field choice of a source, "not set" of a date
    };
    void AddParam(QFormLayout* form, const TRegParam& p);
    std::vector<std::string> SeriesFor(const TRegParam& p) const;

    TStudioManager& manager_;
    std::string study_name_;
    std::function<void()> applied_;
    std::vector<Row> rows_;
    std::vector<std::pair<std::string, QWidget*>> line_rows_; // series key, visible box
    QWidget* combine_ = nullptr;
    QWidget* other_axis_ = nullptr;
    QLabel* problem_label_ = nullptr;
    QString problem_;
};

} // namespace velq
