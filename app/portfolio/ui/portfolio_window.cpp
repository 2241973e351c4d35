/*
 * Builds and drives the portfolio window: an account selector with add and delete buttons, tabs
 * for movements, composition and chart, and a status bar with the account totals. Each change of
 * account, or of the lists held by PortfolioRequests, goes through Ricalcola or RebuildAccount.
 * These rebuild the shared PortfolioAccountView first and then reset both models, the chart, the
 * status texts and the buttons. Between rebuilds the view's row callback refreshes only the
 * changed composition rows and the totals. User actions open non-blocking dialogs whose accepted
 * signal builds a movement or a request, and each request reports back through Outcome, which
 * always ends in a full Ricalcola.
 */
#include "portfolio/ui/portfolio_window.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/ole_date.h"
#include "charts/ui/grouped_bar_painter.h"
#include "portfolio/ui/portfolio_dialogs.h"
#include "portfolio/ui/portfolio_models.h"
#include "qtext/cp1252_qstring.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace velq {

namespace {

double OleOf(const QDate& date) {
    // A date that cannot be encoded falls back to the current local time rather than to an empty
    // date.
    return EncodeOleDate({date.year(), date.month(), date.day()}).value_or(LocalNowOle());
}

// A page's list: whole rows, one at a time, one line each.
QTableView* MakeListView(QAbstractItemModel* model, QWidget* page) {
    auto* view = new QTableView(page);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    // A fixed row height of one text line plus a little padding, since word wrap is off.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

} // namespace

PortfolioWindow::PortfolioWindow(Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("FormPortafoglio"));
    setWindowTitle(QStringLiteral("Gestione Portafoglio"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Codice conto:"), this);
    selector_ = new QComboBox(this);
    selector_->setMinimumContentsLength(20);
    label->setBuddy(selector_);
    auto tool = [this](const QString& tip, const QString& text) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        return b;
    };
    add_account_ = tool(QStringLiteral("Aggiunge un nuovo conto"), QStringLiteral("+"));
    delete_account_ = tool(QStringLiteral("Elimina questo conto"), QStringLiteral("\u2212"));
    print_ = tool(QStringLiteral("Stampa la tabella"), QStringLiteral("Stampa"));
    help_ = tool(QString(), QStringLiteral("&?"));
    top->addWidget(label);
    top->addWidget(selector_);
    top->addWidget(add_account_);
    top->addWidget(delete_account_);
    top->addStretch(1);
    top->addWidget(print_);
    top->addWidget(help_);
    layout->addLayout(top);

    pages_ = new QTabWidget(this);
    layout->addWidget(pages_, 1);
    // Both models read the view given in the setup, which must outlive this window.
    movements_ = new MovementsModel(*setup_.view, setup_.style, this);
    composition_ = new CompositionModel(*setup_.view, setup_.style, this);

    auto* mov_page = new QWidget(pages_);
    auto* mov_layout = new QVBoxLayout(mov_page);
    movements_view_ = MakeListView(movements_, mov_page);
    mov_layout->addWidget(movements_view_, 1);
    auto* mov_buttons = new QHBoxLayout;
    delete_movement_ = new QPushButton(QStringLiteral("&Elimina movimento"), mov_page);
    banking_ = new QPushButton(QStringLiteral("&Banking"), mov_page);
    mov_buttons->addWidget(delete_movement_);
    mov_buttons->addWidget(banking_);
    mov_buttons->addStretch(1);
    mov_layout->addLayout(mov_buttons);
    pages_->addTab(mov_page, QStringLiteral("Movimenti"));
    // A widget shortcut fires only while the movements list has focus.
    auto* del =
        new QShortcut(QKeySequence::Delete, movements_view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] {
        // Going through the button's enabled state applies the same rules as the button: not busy,
        // an account chosen, and movements present.
        if (delete_movement_->isEnabled())
            EliminaMovimento();
    });

    auto* comp_page = new QWidget(pages_);
    auto* comp_layout = new QVBoxLayout(comp_page);
    composition_view_ = MakeListView(composition_, comp_page);
    composition_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    comp_layout->addWidget(composition_view_, 1);
    sell_ = new QPushButton(QStringLiteral("Registra &vendita"), comp_page);
    auto* comp_buttons = new QHBoxLayout;
    comp_buttons->addWidget(sell_);
    comp_buttons->addStretch(1);
    comp_layout->addLayout(comp_buttons);
    pages_->addTab(comp_page, QStringLiteral("Composizione portafogli"));
    connect(composition_view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                if (!composition_view_->indexAt(at).isValid())
                    return;
                // Selects the clicked row before the menu opens, since ImpostaAlert acts on the
                // view's current row.
                composition_view_->selectRow(composition_view_->indexAt(at).row());
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(QStringLiteral("Imposta alert"), this, [this] { ImpostaAlert(); });
                menu->popup(composition_view_->viewport()->mapToGlobal(at));
            });

    auto* chart_page = new QWidget(pages_);
    BuildChartPage(chart_page);
    pages_->addTab(chart_page, QStringLiteral("Diagramma composizione"));

    auto* status = new QStatusBar(this);
    // One stretching label per panel; UpdateStatus fills the first four.
    for (QLabel*& panel : panels_) {
        panel = new QLabel(this);
        status->addWidget(panel, 1);
    }
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    // While FillSelector refills the combo, the index changes are ignored; Ricalcola rebuilds once
    // afterwards.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            RebuildAccount();
    });
    connect(add_account_, &QToolButton::clicked, this, [this] { NuovoConto(); });
    connect(delete_account_, &QToolButton::clicked, this, [this] { EliminaConto(); });
    // "Stampa la tabella" prints; its menu also offers the preview.
    auto* print_menu = new QMenu(print_);
    print_menu->addAction(QStringLiteral("&Stampa..."), this, [this] { Stampa(); });
    print_menu->addAction(QStringLiteral("&Anteprima di stampa..."), this, [this] { Anteprima(); });
    print_->setMenu(print_menu);
    print_->setPopupMode(QToolButton::MenuButtonPopup);
    connect(print_, &QToolButton::clicked, this, [this] { Stampa(); });
    connect(help_, &QToolButton::clicked, this, [this] {
        Message(QStringLiteral("Selezionare un conto. \"Movimenti\": acquisti, vendite, "
                               "versamenti e prelievi; \"Composizione portafogli\": i titoli "
                               "posseduti valorizzati all'ultimo prezzo; \"Diagramma "
                               "composizione\": controvalore storico e attuale."));
    });
    connect(delete_movement_, &QPushButton::clicked, this, [this] { EliminaMovimento(); });
    connect(banking_, &QPushButton::clicked, this, [this] { Banking(); });
    connect(sell_, &QPushButton::clicked, this, [this] { RegistraVendita(); });
    // Buttons follow the request state, and a change of the stored lists rebuilds everything.
    connect(setup_.requests, &PortfolioRequests::busyChanged, this, [this] { UpdateButtons(); });
    connect(setup_.requests, &PortfolioRequests::listsChanged, this, [this] { Ricalcola(); });
    // The view calls back here when quotes revalue rows; the destructor removes this callback.
    setup_.view->SetRowsChanged([this](const std::vector<int>& rows) { RowsChanged(rows); });
    resize(900, 520);
    // The first fill and build happen here, so the window is complete before it is first shown.
    Ricalcola();
}

PortfolioWindow::~PortfolioWindow() {
    // The view keeps the callback, which captures this window, so it is cleared before the window
    // goes away.
    setup_.view->SetRowsChanged(nullptr);
}

QString PortfolioWindow::CurrentAccount() const {
    return selector_->currentText();
}

void PortfolioWindow::SelectAccount(const QString& name) {
    // Qt::MatchFixedString matches without regard to case, as FillSelector does.
    const int i = selector_->findText(name, Qt::MatchFixedString);
    if (i >= 0)
        selector_->setCurrentIndex(i);
}

void PortfolioWindow::FillSelector() {
    const QString current = CurrentAccount();
    // Clearing and refilling the combo changes its index more than once; the flag keeps each
    // change from starting a rebuild.
    filling_ = true;
    selector_->clear();
    for (const TPortafAcct& a : setup_.requests->Book().Conti())
        selector_->addItem(FromCp(a.Nome));
    const int at = selector_->findText(current, Qt::MatchFixedString);
    // Keeps the account that was shown if it still exists; otherwise falls to the first account,
    // or to none when the book has no accounts.
    selector_->setCurrentIndex(at >= 0 ? at : (selector_->count() > 0 ? 0 : -1));
    filling_ = false;
}

void PortfolioWindow::Ricalcola() {
    FillSelector();
    RebuildAccount();
}

void PortfolioWindow::RebuildAccount() {
    // Rows are built at once from the quote holders and then follow the quotes: no waiting for
    // the snapshot of the new codes.
    setup_.view->Rebuild(setup_.requests->Book(), ToCp(CurrentAccount()));
    // The models are reset only after the view is rebuilt, since they read its rows directly.
    movements_->Reload();
    composition_->Reload();
    // Columns fit their contents until the user (or the saved widths) set them.
    if (!widths_set_)
        movements_view_->resizeColumnsToContents();
    // The composition columns always refit, since prices and quantities change their widths.
    composition_view_->resizeColumnsToContents();
    RecomputeChart();
    UpdateStatus();
    UpdateButtons();
    // Runs after every rebuild, once the view holds the new account's quote holders.
    if (setup_.codes_changed)
        setup_.codes_changed();
}

void PortfolioWindow::RowsChanged(const std::vector<int>& rows) {
    composition_->RowsChanged(rows);
    // The chart is recomputed on quote updates only while it still waits for prices; otherwise
    // updates touch just the rows and totals.
    if (chart_awaits_prices_)
        RecomputeChart();
    UpdateStatus();
}

void PortfolioWindow::UpdateStatus() {
    const StatusTexts s = StatusBarTexts(setup_.view->Totals(), setup_.style);
    panels_[0]->setText(FromCp(s.capitale));
    panels_[1]->setText(FromCp(s.liquidita));
    panels_[2]->setText(FromCp(s.profitti));
    panels_[3]->setText(FromCp(s.plus_minus));
}

void PortfolioWindow::UpdateButtons() {
    // While a request is pending every action that changes the book is off; Registra and the
    // request callbacks call UpdateButtons again.
    const bool idle = !setup_.requests->Busy();
    const bool account = !CurrentAccount().isEmpty();
    add_account_->setEnabled(idle);
    delete_account_->setEnabled(idle && account);
    delete_movement_->setEnabled(idle && account && !setup_.view->Walk().rows.empty());
    banking_->setEnabled(idle && account);
    // Selling needs a held instrument, not just a chosen account.
    sell_->setEnabled(idle && !setup_.view->Rows().empty());
}

void PortfolioWindow::Message(const QString& text, bool error) {
    last_message_ = text;
    ShowPortfolioMessage(this, text, error);
}

void PortfolioWindow::Outcome(PortfolioOutcome outcome, const std::string& message) {
    switch (outcome) {
    case PortfolioOutcome::Accepted:
        break;
    case PortfolioOutcome::Refused:
        // The service's message box shows the text itself; the status line keeps it.
        last_message_ = FromCp(message);
        if (setup_.status)
            setup_.status(message);
        break;
    case PortfolioOutcome::NoAnswer:
    case PortfolioOutcome::NotSent:
        Message(FromCp(message));
        break;
    }
    // Every outcome, including a refusal or no answer, rebuilds from the book, so the window shows
    // what the book holds.
    Ricalcola();
}

TPortafMov PortfolioWindow::NewMovement(char tipo) const {
    TPortafMov m;
    // The id comes from the book's next movement number; the date is the current time until the
    // caller sets the dialog's date.
    m.Id = MovementId(setup_.requests->Book().NextMovementNumber());
    m.Tipo = tipo;
    m.Conto = ToCp(CurrentAccount());
    m.Data = LocalNowOle();
    return m;
}

void PortfolioWindow::Registra(TPortafMov movement) {
    setup_.requests->AggiungiMovimento(
        std::move(movement),
        [self = QPointer<PortfolioWindow>(this)](PortfolioOutcome o, const std::string& m) {
            if (self)
                self->Outcome(o, m);
        });
    // The request may now be pending, which disables the buttons until it is answered.
    UpdateButtons();
}

void PortfolioWindow::NuovoConto() {
    std::vector<std::string> existing;
    // The names already in the selector let the dialog refuse a duplicate.
    for (int i = 0; i < selector_->count(); ++i)
        existing.push_back(ToCp(selector_->itemText(i)));
    auto* dialog = new NewAccountDialog(std::move(existing), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const AccountCheck& c = dialog->Result();
        // The dialog accepts only with a name set, so dereferencing `name` here relies on
        // TryAccept.
        const QString name = FromCp(*c.name);
        setup_.requests->AggiungiConto({*c.name, c.commission},
                                       [self = QPointer<PortfolioWindow>(this),
                                        name](PortfolioOutcome o, const std::string& m) {
                                           if (!self)
                                               return;
                                           self->Outcome(o, m);
                                           // Outcome has already refilled the selector, so the new
                                           // account can now be found and shown.
                                           if (o == PortfolioOutcome::Accepted)
                                               self->SelectAccount(name);
                                       });
        UpdateButtons();
    });
    dialog_ = dialog;
    dialog->open();
}

void PortfolioWindow::EliminaConto(bool confirmed) {
    const QString name = CurrentAccount();
    if (name.isEmpty())
        return;
    // `name` is taken when the action starts, so the request names the account that was shown when
    // the question was asked.
    auto go = [this, name] {
        setup_.requests->EliminaConto(ToCp(name), [self = QPointer<PortfolioWindow>(this)](
                                                      PortfolioOutcome o, const std::string& m) {
            if (self)
                self->Outcome(o, m);
        });
        UpdateButtons();
    };
    // With `confirmed` the question is skipped and the request is sent at once.
    if (confirmed) {
        go();
        return;
    }
    dialog_ = AskPortfolioQuestion(
        this,
        QStringLiteral("Attenzione: eliminando il conto \"") + name +
            QStringLiteral("\" verranno eliminati anche i suoi eventuali movimenti. Continuare?"),
        go);
}

void PortfolioWindow::EliminaMovimento(bool confirmed) {
    const QModelIndex at = movements_view_->currentIndex();
    const TPortafMov* m = movements_->MovementAt(at.isValid() ? at.row() : -1);
    if (m == nullptr)
        return;
    // Account and id are copied because `m` points into the view's walk, which the next rebuild
    // replaces before the question may be answered.
    auto go = [this, conto = m->Conto, id = m->Id] {
        setup_.requests->EliminaMovimenti(
            conto, id,
            [self = QPointer<PortfolioWindow>(this)](PortfolioOutcome o, const std::string& msg) {
                if (self)
                    self->Outcome(o, msg);
            });
        UpdateButtons();
    };
    if (confirmed) {
        go();
        return;
    }
    dialog_ =
        AskPortfolioQuestion(this, QStringLiteral("Si desidera eliminare questo movimento?"), go);
}

void PortfolioWindow::Banking() {
    if (CurrentAccount().isEmpty())
        return;
    // The dialog gets the liquidity computed by the current walk for its withdrawal check.
    auto* dialog = new BankingDialog(setup_.view->Walk().liquidita, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        TPortafMov m = NewMovement(dialog->Tipo());
        m.Data = OleOf(dialog->Date()->date());
        // For a banking movement the amount is stored in Prezzo; Tipo from the dialog says deposit
        // or withdrawal.
        m.Prezzo = dialog->Result().price;
        Registra(std::move(m));
    });
    dialog_ = dialog;
    dialog->open();
}

void PortfolioWindow::RegistraVendita() {
    const QModelIndex at = composition_view_->currentIndex();
    // With no current row and exactly one holding, that holding is the one sold; otherwise a row
    // must be chosen.
    const int row = at.isValid() ? at.row() : (setup_.view->Rows().size() == 1 ? 0 : -1);
    if (row < 0 || static_cast<std::size_t>(row) >= setup_.view->Rows().size()) {
        Message(QStringLiteral("Selezionare il titolo da vendere."));
        return;
    }
    // A copy, since the lambda below keeps it and quote updates or a rebuild can change the view's
    // rows before the dialog is accepted.
    const CompositionRow r = setup_.view->Rows()[static_cast<std::size_t>(row)];
    TradeDialog::Setup s;
    s.sale = true;
    s.title = FromCp(r.descrizione);
    s.accounts = {CurrentAccount()};
    s.selected = 0;
    // A sale is always on the shown account, so the dialog's account combo is fixed and the
    // commission stays the view's Commissioni.
    s.account_fixed = true;
    s.price = r.ultimo;
    s.commission = setup_.view->Commissioni();
    // The quantity that may be sold is the row's holding, whichever account name the dialog
    // passes.
    s.available = [q = r.qta](const QString&) { return q; };
    s.decimal = QLatin1Char(setup_.style.decimal);
    auto* dialog = new TradeDialog(std::move(s), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, r] {
        TPortafMov m = NewMovement('V');
        m.Data = OleOf(dialog->Date()->date());
        m.Titolo = r.codice;
        m.Descrizione = CleanDescription(r.descrizione);
        m.Prezzo = dialog->Result().price;
        m.Quantita = dialog->Result().quantity;
        m.Commissione = dialog->Result().commission;
        Registra(std::move(m));
    });
    dialog_ = dialog;
    dialog->open();
}

void PortfolioWindow::RegistraAcquisto(const std::string& code, const std::string& description,
                                       double ask) {
    if (selector_->count() == 0)
        FillSelector();
    if (selector_->count() == 0) {
        Message(QStringLiteral("Nessun conto disponibile."));
        return;
    }
    // The code becomes the movement's Titolo, so an unsafe code is refused before any dialog
    // opens.
    if (!IsSafeCode(code)) {
        Message(QStringLiteral("Codice del titolo non valido."));
        return;
    }
    const PortfolioBook& book = setup_.requests->Book();
    const PortfolioStyle style = setup_.style;
    TradeDialog::Setup s;
    s.title = FromCp(code) + QStringLiteral(" - ") + FromCp(description);
    for (int i = 0; i < selector_->count(); ++i)
        s.accounts << selector_->itemText(i);
    s.selected = std::max(0, selector_->currentIndex());
    s.price = ask;
    // The liquidity is walked again from the book for each account the dialog asks about; `book`
    // is held by reference and must outlive the dialog.
    auto liquidity = [&book](const QString& account) {
        return WalkAccount(book.MovementsOf(ToCp(account))).liquidita;
    };
    s.available = liquidity;
    s.available_text = [liquidity, style](const QString& account) {
        return QStringLiteral("Liquidit\u00E0 disponibile: ") +
               FromCp(FormatAmount(liquidity(account), 2, style));
    };
    s.default_commission = [&book](const QString& account) {
        const TPortafAcct* a = book.FindAccount(ToCp(account));
        return a != nullptr ? a->Commissioni : 0.0;
    };
    // The first commission shown is the default of the account selected at start; AccountChanged
    // replaces it whenever the account changes.
    s.commission = s.default_commission(s.accounts.value(s.selected));
    s.decimal = QLatin1Char(style.decimal);
    auto* dialog = new TradeDialog(std::move(s), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, code, description] {
        // Shows the chosen account in the window before the movement is built; Conto is still set
        // from the dialog rather than from the selector.
        SelectAccount(dialog->ChosenAccount());
        TPortafMov m = NewMovement('A');
        m.Conto = ToCp(dialog->ChosenAccount());
        m.Data = OleOf(dialog->Date()->date());
        m.Titolo = code;
        m.Descrizione = CleanDescription(description);
        m.Prezzo = dialog->Result().price;
        m.Quantita = dialog->Result().quantity;
        m.Commissione = dialog->Result().commission;
        Registra(std::move(m));
    });
    dialog_ = dialog;
    dialog->open();
}

void PortfolioWindow::ImpostaAlert() {
    const QModelIndex at = composition_view_->currentIndex();
    if (!at.isValid() || static_cast<std::size_t>(at.row()) >= setup_.view->Rows().size())
        return;
    const CompositionRow& r = setup_.view->Rows()[static_cast<std::size_t>(at.row())];
    // Nothing happens when no alert callback was given; the alert starts from the row's code,
    // description and last price.
    if (setup_.set_alert)
        setup_.set_alert(r.codice, r.descrizione, r.ultimo);
}

QList<int> PortfolioWindow::MovementColumnWidths() const {
    QList<int> widths;
    for (int c = 0; c < movements_->columnCount(); ++c)
        widths << movements_view_->columnWidth(c);
    return widths;
}

void PortfolioWindow::SetMovementColumnWidths(const QList<int>& widths) {
    for (int c = 0; c < widths.size() && c < movements_->columnCount(); ++c)
        if (widths[c] > 0) {
            movements_view_->setColumnWidth(c, widths[c]);
            widths_set_ = true;
        }
}

void PortfolioWindow::closeEvent(QCloseEvent* event) {
    // The window lives for the whole session: closing hides it.
    event->ignore();
    hide();
    emit closed();
}

} // namespace velq
