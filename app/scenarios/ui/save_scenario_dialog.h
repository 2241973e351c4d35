#pragma once
// "Memorizza scenario": the known scenarios (without "default") and the name to save under.
// "&Salva" is enabled only for a valid name; a listed name is confirmed before it is replaced.
// Never run modally: `chosen` gets the name once the user has confirmed it.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velq {

class SaveScenarioDialog final : public QDialog {
    Q_OBJECT
public:
    // `names`: cp1252 bytes, as the store lists them.
    SaveScenarioDialog(const std::vector<std::string>& names, QWidget* parent,
                       std::function<void(const std::string& name)> chosen);

    QLineEdit* NameEdit() const { return name_; }
    QPushButton* SaveButton() const { return save_; }
    QListWidget* List() const { return list_; }

private:
    void UpdateButton();
    void TrySave();

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    std::function<void(const std::string&)> chosen_;
};

} // namespace velq
