#pragma once
// "Preferenze Ticker": whether the banner shows the web ticker, its look, its two rows, the
// quote time and the logos, with a preview that reloads at every change. Opened with open();
// the values go to `accepted` on OK.
#include "ticker/banner_rules.h"

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QWebEngineView;

namespace velq {

class ServicePage;
class WebContext;

class TickerPreferencesDialog final : public QDialog {
    Q_OBJECT
public:
    // The rows the lists offer; "Indici Mondiali" only when the session says so (_TickerIx).
    static QStringList RowNames(bool world_indices);

    // `preview_address` turns the dialog's values into the address the preview loads (the
    // ticker's, or the banner's when the first box is cleared; empty: no preview).
    TickerPreferencesDialog(const TickerSettings& current, bool world_indices, WebContext* web,
                            std::function<std::string(const TickerSettings&)> preview_address,
                            QWidget* parent);
    ~TickerPreferencesDialog() override;

    TickerSettings Values() const;
    // Loads the preview for the values shown ("Aggiorna" and every change).
    void RefreshPreview();
    QString PreviewAddress() const { return preview_url_; }

private:
    void UpdateEnabled();

    TickerSettings initial_;
    WebContext* web_;
    std::function<std::string(const TickerSettings&)> preview_address_;
    QCheckBox* show_ = nullptr;
    QRadioButton* dark_ = nullptr;
    QRadioButton* light_ = nullptr;
    QRadioButton* full_name_ = nullptr;
    QRadioButton* code_only_ = nullptr;
    QComboBox* row1_ = nullptr;
    QComboBox* row2_ = nullptr;
    QCheckBox* time_ = nullptr;
    QCheckBox* logo_ = nullptr;
    QWebEngineView* preview_ = nullptr;
    ServicePage* preview_page_ = nullptr;
    QString preview_url_;
};

} // namespace velq
