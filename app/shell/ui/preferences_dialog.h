#pragma once
// "Preferenze": the general switches of the main window.
#include <QCheckBox>
#include <QDialog>

namespace velq {

struct GeneralPreferences {
    bool status_bar = true;
    bool snap_windows = false;
    bool hide_banner = false;
    bool bottom_tabs = true;
};

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(const GeneralPreferences& current, QWidget* parent = nullptr);
    GeneralPreferences Values() const;
    // A subsystem's page, shown above the buttons; it reads its values once accepted.
    void AddPage(QWidget* page);

private:
    QCheckBox* status_bar_;
    QCheckBox* snap_;
    QCheckBox* hide_banner_;
    QCheckBox* bottom_tabs_;
};

} // namespace velq
