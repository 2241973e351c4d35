#pragma once
// "Gestione Portafoglio": one account at a time, its movements, its composition valued live and
// a bar chart of historical against current value; where accounts are made and deleted and
// purchases, sales, deposits and withdrawals registered. Every change goes through the request
// queue; its buttons are disabled while a command is in flight.
#include "charts/model/grouped_bar_layout.h"
#include "portfolio/portfolio_format.h"
#include "portfolio/portfolio_requests.h"
#include "portfolio/portfolio_view.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTextDocument;
class QToolButton;

namespace velq {

class CompositionModel;
class MovementsModel;
class TradeDialog;
class BankingDialog;
class NewAccountDialog;

// The chart page's drawing surface.
class BarChartView final : public QWidget {
public:
    explicit BarChartView(QWidget* parent) : QWidget(parent) {}
    void SetInput(GroupedBarInput input, bool background);
    const GroupedBarInput& Input() const { return input_; }
    bool Background() const { return background_; }
    // The same painting on any device (a page, an image).
    void PaintOn(QPainter& painter, const QRectF& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GroupedBarInput input_;
    bool background_ = true;
};

class PortfolioWindow final : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        PortfolioRequests* requests = nullptr;
        PortfolioAccountView* view = nullptr;
        PortfolioStyle style;
        // The codes of the account changed (a full active-set cycle follows).
        std::function<void()> codes_changed;
        // "Imposta alert" for an instrument at its last price.
        std::function<void(const std::string& code, const std::string& description, double last)>
            set_alert;
        std::function<void(const std::string& text)> status;
    };
    enum Page { kMovimenti = 0, kComposizione = 1, kDiagramma = 2 };

    PortfolioWindow(Setup setup, QWidget* parent);
    ~PortfolioWindow() override;

    // Selector, lists and chart again from the book (after a reload or a change).
    void Ricalcola();
    void SelectAccount(const QString& name);
    QString CurrentAccount() const;

    // The operations behind the buttons (tests call them directly).
    void NuovoConto();
    // `confirmed` skips the question.
    void EliminaConto(bool confirmed = false);
    void EliminaMovimento(bool confirmed = false);
    void Banking();
    void RegistraVendita();
    // "Registra Acquisto" of a table row: code, description, the row's ask price.
    void RegistraAcquisto(const std::string& code, const std::string& description, double ask);
    void ImpostaAlert();
    // The visible page to a printer: the lists as a table, the chart as a chart.
    void Stampa();
    // The same pages in Qt's print preview.
    void Anteprima();
    bool PrintPage(int page, QPrinter& printer);
    // The list of a page as the document that is printed (escaped text).
    std::unique_ptr<QTextDocument> ListDocument(int page) const;

    // Bounds and column widths (the [Portfolio] settings): read before the first show.
    QList<int> MovementColumnWidths() const;
    void SetMovementColumnWidths(const QList<int>& widths);

    QComboBox* Selector() const { return selector_; }
    QTabWidget* Pages() const { return pages_; }
    QTableView* Movements() const { return movements_view_; }
    QTableView* Composition() const { return composition_view_; }
    BarChartView* Chart() const { return chart_; }
    QLabel* StatusPanel(int i) const { return panels_[i]; }
    QWidget* OpenDialog() const { return dialog_; }
    QRadioButton* TypeMode() const { return by_type_; }
    QPushButton* RefreshChart() const { return refresh_chart_; }
    // The last message the window showed (a refusal, a check), for tests and the status line.
    QString LastMessage() const { return last_message_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildChartPage(QWidget* page);
    void FillSelector();
    void RebuildAccount();
    void RecomputeChart();
    void UpdateStatus();
    void UpdateButtons();
    void RowsChanged(const std::vector<int>& rows);
    void Registra(TPortafMov movement);
    void Outcome(PortfolioOutcome outcome, const std::string& message);
    void Message(const QString& text, bool error = false);
    TPortafMov NewMovement(char tipo) const;

    Setup setup_;
    QComboBox* selector_;
    QToolButton* add_account_;
    QToolButton* delete_account_;
    QToolButton* print_;
    QToolButton* help_;
    QTabWidget* pages_;
    QTableView* movements_view_;
    QTableView* composition_view_;
    QPushButton* delete_movement_;
    QPushButton* banking_;
    QPushButton* sell_;
    BarChartView* chart_ = nullptr;
    QRadioButton* by_title_ = nullptr;
    QRadioButton* by_type_ = nullptr;
    QCheckBox* background_ = nullptr;
    QCheckBox* depth_ = nullptr;
    QCheckBox* legend_ = nullptr;
    QCheckBox* rotate_ = nullptr;
    QCheckBox* values_ = nullptr;
    QPushButton* refresh_chart_ = nullptr;
    QLabel* panels_[4];
    MovementsModel* movements_;
    CompositionModel* composition_;
    QPointer<QWidget> dialog_;
    QString last_message_;
    bool filling_ = false;
    bool widths_set_ = false; // the movement columns have the saved widths
    // The chart was drawn before every holding had its first price: it is drawn again as the
    // snapshot brings them, then only on "&Aggiorna" and recomputations.
    bool chart_awaits_prices_ = false;
};

} // namespace velq
