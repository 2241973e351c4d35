/*
 * Builds the ticker preferences dialog from stored TickerSettings and adds a web preview when a
 * WebContext is given. Every control change runs UpdateEnabled and then RefreshPreview, which
 * passes Values() to the caller's address function and loads the address it returns. Values()
 * starts from the settings the dialog opened with and overwrites only the fields the controls
 * hold. The preview view and its page exist only with a WebContext, and the destructor deletes the
 * view itself.
 */
#include "ticker/ui/ticker_preferences.h"

#include "web/ui/service_page.h"
#include "web/ui/web_context.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace velq {

// There are always four rows, and a fifth when world_indices is true; a stored row1 or row2 is a
// position in this list, so its order gives those numbers their meaning.
QStringList TickerPreferencesDialog::RowNames(bool world_indices) {
    QStringList rows = {QStringLiteral("FTSE Mib"), QStringLiteral("FTSE It Star"),
                        QStringLiteral("FTSE It Mid Cap"), QStringLiteral("Ftse It All-Share")};
    if (world_indices)
        rows << QStringLiteral("Indici Mondiali");
    return rows;
}

TickerPreferencesDialog::TickerPreferencesDialog(
    const TickerSettings& current, bool world_indices, WebContext* web,
    std::function<std::string(const TickerSettings&)> preview_address, QWidget* parent)
    : QDialog(parent), initial_(current), web_(web),
      preview_address_(std::move(preview_address)) {
    setObjectName(QStringLiteral("DlgTicker"));
    setWindowTitle(QStringLiteral("Preferenze Ticker"));
    auto* layout = new QVBoxLayout(this);
    show_ = new QCheckBox(QStringLiteral("&Mostra Ticker scorrevole con le quotazioni"), this);
    show_->setChecked(current.show_ticker);
    layout->addWidget(show_);

    auto* look = new QGroupBox(QStringLiteral(" &Aspetto "), this);
    auto* look_layout = new QHBoxLayout(look);
    dark_ = new QRadioButton(QStringLiteral("Tema cromatico scuro"), look);
    light_ = new QRadioButton(QStringLiteral("Tema cromatico chiaro"), look);
    (current.theme == 0 ? dark_ : light_)->setChecked(true);
    look_layout->addWidget(dark_);
    look_layout->addWidget(light_);
    auto* detail = new QGroupBox(QStringLiteral(" &Livello di dettaglio "), this);
    auto* detail_layout = new QHBoxLayout(detail);
    full_name_ = new QRadioButton(QStringLiteral("Nome completo dei titoli"), detail);
    code_only_ = new QRadioButton(QStringLiteral("Solo codice ticker"), detail);
    (current.full_name == 1 ? code_only_ : full_name_)->setChecked(true);
    detail_layout->addWidget(full_name_);
    detail_layout->addWidget(code_only_);
    auto* looks = new QHBoxLayout;
    looks->addWidget(look);
    looks->addWidget(detail);
    layout->addLayout(looks);

    auto* content = new QGroupBox(QStringLiteral(" Contenuto "), this);
    auto* grid = new QGridLayout(content);
    const QStringList rows = RowNames(world_indices);
    row1_ = new QComboBox(content);
    row2_ = new QComboBox(content);
    row1_->setObjectName(QStringLiteral("cbPrimaRiga"));
    row2_->setObjectName(QStringLiteral("cbSecondaRiga"));
    for (QComboBox* box : {row1_, row2_})
        box->addItems(rows);
    // A stored row the lists no longer hold shows the first.
    const auto pick = [&rows](int index) { return index >= 0 && index < rows.size() ? index : 0; };
    // Worked case: with world_indices false the lists hold indices 0 to 3, so a stored row of 4 or
    // -1 selects index 0.
    row1_->setCurrentIndex(pick(current.row1));
    row2_->setCurrentIndex(pick(current.row2));
    auto* first = new QLabel(QStringLiteral("&Prima riga:"), content);
    first->setBuddy(row1_);
    auto* second = new QLabel(QStringLiteral("&Seconda riga:"), content);
    second->setBuddy(row2_);
    grid->addWidget(first, 0, 0);
    grid->addWidget(row1_, 0, 1);
    grid->addWidget(second, 1, 0);
    grid->addWidget(row2_, 1, 1);
    time_ = new QCheckBox(QStringLiteral("&Visualizza ora quotazione"), content);
    time_->setChecked(current.time);
    logo_ = new QCheckBox(QStringLiteral("&Logo titoli se disponibile"), content);
    logo_->setChecked(current.logo);
    grid->addWidget(time_, 0, 2);
    grid->addWidget(logo_, 1, 2);
    layout->addWidget(content);

    auto* preview_head = new QHBoxLayout;
    preview_head->addWidget(new QLabel(QStringLiteral("Anteprima:"), this));
    preview_head->addStretch(1);
    auto* refresh = new QLabel(QStringLiteral("<a href=\"#\">Aggiorna</a>"), this);
    refresh->setObjectName(QStringLiteral("LinkAggiorna"));
    // The link's target is ignored; clicking it only reloads the preview with the current values.
    connect(refresh, &QLabel::linkActivated, this, [this] { RefreshPreview(); });
    preview_head->addWidget(refresh);
    layout->addLayout(preview_head);
    // Without a WebContext, preview_ stays null; RefreshPreview checks for this, and deleting a
    // null pointer does nothing.
    if (web_ != nullptr) {
        preview_ = new QWebEngineView(this);
        preview_->setObjectName(QStringLiteral("WebAnteprima"));
        preview_->setContextMenuPolicy(Qt::NoContextMenu);
        preview_page_ = new ServicePage(web_->Profile(), web_->Origins(), preview_);
        // The preview only shows: no link is followed in it.
        preview_page_->SetNavigationFilter(
            [](const QUrl&, QWebEnginePage::NavigationType type, bool main_frame) {
                // Returns true for every subframe load and for main-frame loads that are typed,
                // reloads or redirects; a main-frame link click, form post or back/forward move
                // gets false.
                return !main_frame || type == QWebEnginePage::NavigationTypeTyped ||
                       type == QWebEnginePage::NavigationTypeReload ||
                       type == QWebEnginePage::NavigationTypeRedirect;
            });
        preview_->setPage(preview_page_);
        // BannerHeight sets the height from this widget's vertical logical DPI, and the height
        // stays fixed when the dialog is resized.
        preview_->setFixedHeight(BannerHeight(logicalDpiY()));
        layout->addWidget(preview_);
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    // The help button is shown disabled, with no handler connected.
    buttons->addButton(QStringLiteral("&?"), QDialogButtonBox::HelpRole)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The signals are connected only after every control holds its stored value, so the setChecked
    // and setCurrentIndex calls above trigger nothing; the two explicit calls at the end do the
    // first update.
    const auto changed = [this] {
        UpdateEnabled();
        RefreshPreview();
    };
    for (QCheckBox* box : {show_, time_, logo_})
        connect(box, &QCheckBox::toggled, this, changed);
    for (QRadioButton* radio : {dark_, light_, full_name_, code_only_})
        connect(radio, &QRadioButton::toggled, this, [changed](bool on) {
            // Switching an exclusive pair emits toggled twice, false for one button and true for
            // the other, so reacting only to true refreshes once per switch.
            if (on)
                changed();
        });
    for (QComboBox* box : {row1_, row2_})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    UpdateEnabled();
    RefreshPreview();
}

TickerPreferencesDialog::~TickerPreferencesDialog() {
    delete preview_; // the page before the profile it uses
}

TickerSettings TickerPreferencesDialog::Values() const {
    // Starting from initial_ keeps every settings field the dialog has no control for.
    TickerSettings s = initial_;
    s.show_ticker = show_->isChecked();
    // Any stored theme other than 0 checked the light button, so a stored 2 comes back as 1; in
    // the same way, a full_name other than 1 comes back as 0.
    s.theme = dark_->isChecked() ? 0 : 1;
    s.full_name = code_only_->isChecked() ? 1 : 0;
    s.row1 = row1_->currentIndex();
    s.row2 = row2_->currentIndex();
    s.time = time_->isChecked();
    s.logo = logo_->isChecked();
    return s;
}

void TickerPreferencesDialog::UpdateEnabled() {
    // The show box itself stays enabled, so the ticker can always be turned back on.
    const bool on = show_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{dark_, light_, full_name_, code_only_, row1_,
                                                      row2_, time_})
        w->setEnabled(on);
    // Logos can be chosen only while the first row is index 0; any other first row greys the box
    // but keeps its checked state, which Values() still returns.
    logo_->setEnabled(on && row1_->currentIndex() == 0);
}

void TickerPreferencesDialog::RefreshPreview() {
    // With no address function set, the address is empty.
    const std::string url = preview_address_ ? preview_address_(Values()) : std::string();
    preview_url_ = QString::fromStdString(url);
    // An empty address leaves the page already in the view unchanged, but PreviewAddress() then
    // returns empty.
    if (preview_ != nullptr && !url.empty())
        preview_->load(QUrl(preview_url_));
}

} // namespace velq
