/*
 * Edits a table's properties on four tabs, starting from an Input and read back through Subsets,
 * Columns and Appearance once accepted. The Titoli tab is driven by flow_, an AutoSelectionFlow:
 * the checkbox, the embedded selection page, the verify timer and the OK button each hand it their
 * events, and the Step it returns goes through Apply. Apply runs scripts on the page, brings the
 * checkbox and OK button in line, restarts or stops the timer, shows messages and may close the
 * dialog. OK therefore closes only when the flow returns close_with_ok. Appearance edits are held
 * in look_ and previewed on a sample label.
 */
#include "tables/ui/table_properties_dialog.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "qtext/cp1252_qstring.h"
#include "tables/tick_rules.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velq {
namespace {

// In the column lists this holds a catalogue index; in the basket list it holds the basket's raw
// name bytes.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kWidthRole = Qt::UserRole + 1;

QColor ColourOf(int windows_colour) {
    // The alpha byte is forced to 0xFF so the colour is opaque.
    return QColor::fromRgb(0xFF000000u | RgbFromWindowsColour(windows_colour));
}

QFont FontOf(const TableFont& f) {
    QFont font(FromCp(f.name));
    // The same 4–72 clamp the grid view applies, so the sample matches the grid.
    font.setPointSize(std::clamp(f.size, 4, 72));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    return font;
}

QListWidgetItem* ColumnItem(const ColumnCatalogue& catalogue, int index, int width) {
    // The caller must pass an index for which At gives a column, since its DescrizioneLunga is
    // read directly.
    auto* item = new QListWidgetItem(FromCp(catalogue.At(index)->DescrizioneLunga));
    item->setData(kIndexRole, index);
    item->setData(kWidthRole, width);
    return item;
}

} // namespace

TablePropertiesDialog::TablePropertiesDialog(const ColumnCatalogue& catalogue, Input input,
                                             QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), input_(std::move(input)),
      flow_(
          [this] {
              // The criterion is the first subset that IsMarketCriterion accepts, without its
              // first character; there is none when no subset matches. Subsets writes it back as
              // "=" followed by the criterion.
              for (const std::string& subset : input_.subsets)
                  if (IsMarketCriterion(subset))
                      return subset.substr(1);
              return std::string();
          }(),
          input_.max_instruments) {
    setWindowTitle(QStringLiteral("Proprietà tabella Push"));
    setObjectName(QStringLiteral("TablePropertiesDialog"));
    look_ = input_.appearance;
    // Single-shot: Apply restarts it on each step while the flow is Verifying, and a timeout
    // reports VerifyTimedOut to the flow.
    verify_timer_.setSingleShot(true);
    verify_timer_.setInterval(kVerifyMs);
    connect(&verify_timer_, &QTimer::timeout, this, [this] { Apply(flow_.VerifyTimedOut()); });
    // The baskets offered: every known one, and the table's own even when the service has
    // not sent it yet in this session (otherwise OK would drop it from the table).
    std::vector<std::string> baskets = input_.baskets;
    for (const std::string& subset : input_.subsets)
        if (!IsMarketCriterion(subset) && !ContainsNoCase(baskets, subset))
            baskets.push_back(subset);
    // Names that are empty or start with '#' are not offered. The rest are sorted ignoring ASCII
    // case, so "beta" comes after "Alfa".
    std::erase_if(baskets, [](const std::string& b) { return b.empty() || b.front() == '#'; });
    std::sort(baskets.begin(), baskets.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    // The pages must exist before SetAppearance and UpdateColumnButtons below, which write to
    // their widgets.
    pages_->addTab(BuildTitoli(), QStringLiteral("Titoli"));
    pages_->addTab(BuildPanieri(baskets), QStringLiteral("Panieri"));
    pages_->addTab(BuildColonne(), QStringLiteral("Colonne"));
    pages_->addTab(BuildAspetto(), QStringLiteral("Aspetto"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so UpdateOk can enable or disable it as the flow allows.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    // accept is virtual, so OK reaches this class's override and goes to the flow instead of
    // closing at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);

    SetAppearance(input_.appearance);
    UpdateColumnButtons();
    UpdateOk();
}

QWidget* TablePropertiesDialog::BuildTitoli() {
    titoli_ = new QWidget(this);
    auto* layout = new QVBoxLayout(titoli_);
    auto_insert_ =
        new QCheckBox(QStringLiteral("Inserimento automatico di titoli nella tabella"), titoli_);
    auto_insert_->setObjectName(QStringLiteral("CheckAutoInsert"));
    // The box starts from the flow's state, not from Input directly.
    auto_insert_->setChecked(flow_.Ticked());
    criterion_label_ = new QLabel(titoli_);
    criterion_label_->setObjectName(QStringLiteral("LabelCriterio"));
    criterion_label_->setWordWrap(true);
    criterion_label_->setTextFormat(Qt::PlainText);
    selection_message_ = new QLabel(titoli_);
    selection_message_->setObjectName(QStringLiteral("LabelEsitoSelezione"));
    selection_message_->setWordWrap(true);
    selection_message_->setTextFormat(Qt::PlainText);
    selection_message_->setVisible(false);
    layout->addWidget(auto_insert_);
    layout->addWidget(criterion_label_);
    layout->addWidget(selection_message_);
    // A selection page exists only when Input supplies a factory and that factory returns one;
    // otherwise a stretch fills the tab.
    if (input_.auto_selection) {
        const std::string criterion = flow_.Criterion();
        page_ = input_.auto_selection(criterion, input_.max_instruments, titoli_);
    }
    if (page_) {
        page_->Widget()->setMinimumSize(480, 300);
        layout->addWidget(page_->Widget(), 1);
        // On a failed load the user is told they can untick and confirm; the flow then decides the
        // next step in any case.
        page_->loaded = [this](bool ok) {
            if (!ok) {
                selection_message_->setText(QStringLiteral(
                    "La pagina di selezione non è raggiungibile: si può togliere la spunta e "
                    "confermare le altre impostazioni."));
                selection_message_->setVisible(true);
            }
            Apply(flow_.PageLoaded(ok));
        };
        page_->answered = [this](const AutoSelectionEvent& event) { Apply(flow_.Answer(event)); };
    } else {
        layout->addStretch(1);
    }
    // Only user toggles reach the flow; Apply blocks this signal when it sets the box itself.
    connect(auto_insert_, &QCheckBox::toggled, this,
            [this](bool ticked) { Apply(flow_.BoxToggled(ticked)); });
    ShowCriterion();
    return titoli_;
}

QWidget* TablePropertiesDialog::BuildPanieri(const std::vector<std::string>& baskets) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Inserimento automatico dei gruppi contrassegnati:"), page));
    baskets_ = new QListWidget(page);
    baskets_->setObjectName(QStringLiteral("ListPanieri"));
    for (const std::string& name : baskets) {
        auto* item = new QListWidgetItem(FromCp(name), baskets_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A basket is checked when its name is among the table's subsets, ignoring case.
        item->setCheckState(ContainsNoCase(input_.subsets, name) ? Qt::Checked : Qt::Unchecked);
        // The raw name is kept so Subsets returns the exact stored string rather than the
        // converted display text.
        item->setData(kIndexRole, QByteArray::fromStdString(name));
    }
    layout->addWidget(baskets_, 1);
    return page;
}

QWidget* TablePropertiesDialog::BuildColonne() {
    auto* page = new QWidget(this);
    available_ = new QListWidget(page);
    available_->setObjectName(QStringLiteral("ListDisponibili"));
    visible_ = new QListWidget(page);
    visible_->setObjectName(QStringLiteral("ListVisualizza"));
    for (QListWidget* list : {available_, visible_})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // One flag per catalogue index, so a column listed twice in the layout shows once, with the
    // first entry's position and width.
    std::vector<bool> shown(static_cast<std::size_t>(catalogue_.size()), false);
    for (const ColumnLayout& column : input_.columns) {
        // Unknown indices keep a display position in files, but there is nothing to show.
        if (!catalogue_.At(column.index) || shown[static_cast<std::size_t>(column.index)])
            continue;
        shown[static_cast<std::size_t>(column.index)] = true;
        visible_->addItem(ColumnItem(catalogue_, column.index, column.width));
    }
    std::vector<int> hidden;
    for (int i = 0; i < catalogue_.size(); ++i)
        if (!shown[static_cast<std::size_t>(i)])
            hidden.push_back(i);
    // Stable sort by DescrizioneLunga ignoring case: columns with equal descriptions stay in
    // catalogue order. Hidden columns get the catalogue's Larghezza as width.
    std::stable_sort(hidden.begin(), hidden.end(), [this](int a, int b) {
        return FromCp(catalogue_.At(a)->DescrizioneLunga)
                   .compare(FromCp(catalogue_.At(b)->DescrizioneLunga), Qt::CaseInsensitive) < 0;
    });
    for (int index : hidden)
        available_->addItem(ColumnItem(catalogue_, index, catalogue_.At(index)->Larghezza));

    add_ = new QPushButton(QStringLiteral("Aggiungi"), page);
    add_->setObjectName(QStringLiteral("BtnAggiungi"));
    remove_ = new QPushButton(QStringLiteral("Rimuovi"), page);
    remove_->setObjectName(QStringLiteral("BtnRimuovi"));
    up_ = new QPushButton(QStringLiteral("Sposta in alto"), page);
    up_->setObjectName(QStringLiteral("BtnSu"));
    down_ = new QPushButton(QStringLiteral("Sposta in basso"), page);
    down_->setObjectName(QStringLiteral("BtnGiu"));

    auto* available_label = new QLabel(QStringLiteral("Colonne &disponibili:"), page);
    available_label->setBuddy(available_);
    auto* visible_label = new QLabel(QStringLiteral("Colonne da &visualizzare:"), page);
    visible_label->setBuddy(visible_);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addStretch(1);
    right->addWidget(up_);
    right->addWidget(down_);
    right->addStretch(1);
    auto* grid = new QGridLayout(page);
    grid->addWidget(available_label, 0, 0);
    grid->addWidget(visible_label, 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(visible_, 1, 2);
    grid->addLayout(right, 1, 3);

    connect(add_, &QPushButton::clicked, this, [this] { MoveSelected(available_, visible_); });
    connect(remove_, &QPushButton::clicked, this, [this] { MoveSelected(visible_, available_); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveCurrent(+1); });
    // A double click moves just the clicked item, by first making it the only selection.
    connect(available_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        available_->clearSelection();
        item->setSelected(true);
        MoveSelected(available_, visible_);
    });
    connect(visible_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        visible_->clearSelection();
        item->setSelected(true);
        MoveSelected(visible_, available_);
    });
    // The buttons follow the selection of both lists.
    for (QListWidget* list : {available_, visible_})
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateColumnButtons(); });
    return page;
}

QWidget* TablePropertiesDialog::BuildAspetto() {
    auto* page = new QWidget(this);
    grid_lines_ = new QCheckBox(QStringLiteral("Griglie visibili"), page);
    grid_lines_->setObjectName(QStringLiteral("CheckGriglie"));
    auto* font = new QPushButton(QStringLiteral("Tipo di carattere..."), page);
    font->setObjectName(QStringLiteral("BtnFont"));
    auto* background = new QPushButton(QStringLiteral("Colore di sfondo..."), page);
    background->setObjectName(QStringLiteral("BtnSfondo"));
    sample_ = new QLabel(QStringLiteral("Esempio: AbCd 1.23,40"), page);
    sample_->setObjectName(QStringLiteral("LabelEsempio"));
    sample_->setAutoFillBackground(true);
    sample_->setFrameShape(QFrame::StyledPanel);
    sample_->setMinimumHeight(40);

    auto* trend = new QGroupBox(QStringLiteral("Andamento prezzi"), page);
    steady_ = new QRadioButton(QStringLiteral("Evidenzia con colore"), trend);
    steady_->setObjectName(QStringLiteral("RadioEvidenzia"));
    fading_ = new QRadioButton(QStringLiteral("Colori con effetto dissolvenza"), trend);
    fading_->setObjectName(QStringLiteral("RadioDissolvenza"));
    no_highlight_ = new QRadioButton(QStringLiteral("Non evidenziare"), trend);
    no_highlight_->setObjectName(QStringLiteral("RadioNessuna"));
    auto* trend_layout = new QVBoxLayout(trend);
    trend_layout->addWidget(steady_);
    trend_layout->addWidget(fading_);
    trend_layout->addWidget(no_highlight_);

    histogram_ = new QCheckBox(QStringLiteral("Effetto istogramma"), page);
    histogram_->setObjectName(QStringLiteral("CheckIstogramma"));
    histogram_max_ = new QSpinBox(page);
    histogram_max_->setObjectName(QStringLiteral("SpinIstogramma"));
    histogram_max_->setRange(1, 20);
    auto* histogram_row = new QHBoxLayout;
    histogram_row->addWidget(
        new QLabel(QStringLiteral("Barra piena quando percentuale supera:"), page));
    histogram_row->addWidget(histogram_max_);
    histogram_row->addStretch(1);

    auto* model = new QPushButton(QStringLiteral("Imposta come modello..."), page);
    model->setObjectName(QStringLiteral("BtnModello"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(font);
    buttons->addWidget(background);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid_lines_);
    layout->addLayout(buttons);
    layout->addWidget(sample_);
    layout->addWidget(trend);
    layout->addWidget(histogram_);
    layout->addLayout(histogram_row);
    layout->addStretch(1);
    layout->addWidget(model, 0, Qt::AlignLeft);

    connect(histogram_, &QCheckBox::toggled, histogram_max_, &QWidget::setEnabled);
    connect(font, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(background, &QPushButton::clicked, this, [this] { ChooseBackground(); });
    connect(model, &QPushButton::clicked, this, [this] { emit templateRequested(Appearance()); });
    return page;
}

// ---- columns ---------------------------------------------------------------------------------

void TablePropertiesDialog::MoveSelected(QListWidget* from, QListWidget* to) {
    // To the end of the other list, in list order whatever order they were picked in.
    std::vector<int> rows;
    for (QListWidgetItem* item : from->selectedItems())
        rows.push_back(from->row(item));
    std::sort(rows.begin(), rows.end());
    std::vector<QListWidgetItem*> moved;
    // Items are taken from the highest row down so the lower rows' indices stay valid. Reversing
    // restores list order: rows 1 and 4 are taken as 4 then 1, then added as 1, 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        moved.push_back(from->takeItem(*it));
    std::reverse(moved.begin(), moved.end());
    to->clearSelection();
    for (QListWidgetItem* item : moved) {
        to->addItem(item);
        item->setSelected(true); // they stay selected in their new list
    }
    UpdateColumnButtons();
}

void TablePropertiesDialog::MoveCurrent(int step) {
    const QList<QListWidgetItem*> selected = visible_->selectedItems();
    // Moving works only on exactly one selected item; a move past either end is ignored.
    if (selected.size() != 1)
        return;
    const int row = visible_->row(selected.front());
    const int target = row + step;
    if (target < 0 || target >= visible_->count())
        return;
    QListWidgetItem* item = visible_->takeItem(row);
    visible_->insertItem(target, item);
    visible_->clearSelection();
    item->setSelected(true);
    // Makes the item current without touching the selection just set.
    visible_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    UpdateColumnButtons();
}

void TablePropertiesDialog::UpdateColumnButtons() {
    add_->setEnabled(!available_->selectedItems().isEmpty());
    remove_->setEnabled(!visible_->selectedItems().isEmpty());
    const QList<QListWidgetItem*> selected = visible_->selectedItems();
    const int row = selected.size() == 1 ? visible_->row(selected.front()) : -1;
    // Up needs a single selection below the first row, down one above the last; with several or
    // none selected, both are off.
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row < visible_->count() - 1);
}

// ---- appearance ------------------------------------------------------------------------------

void TablePropertiesDialog::SetAppearance(const TableAppearance& look) {
    // look_ also carries the fields without widgets (font and colours), which the font and colour
    // dialogs edit.
    look_ = look;
    grid_lines_->setChecked(look.show_grid);
    steady_->setChecked(look.highlight_mode == 2);
    fading_->setChecked(look.highlight_mode == 1);
    // Mode 2 is steady colour and 1 is fading. Any other value shows "no highlight", and
    // Appearance then writes it back as 0: a stored 3 reads back as 0.
    no_highlight_->setChecked(look.highlight_mode != 1 && look.highlight_mode != 2);
    histogram_->setChecked(look.histogram_active);
    histogram_max_->setValue(look.histogram_max);
    histogram_max_->setEnabled(look.histogram_active);
    UpdateSample();
}

TableAppearance TablePropertiesDialog::Appearance() const {
    // Starting from look_ keeps the font and background edits; the widget states are laid over
    // them.
    TableAppearance look = look_;
    look.show_grid = grid_lines_->isChecked();
    look.highlight_mode = steady_->isChecked() ? 2 : fading_->isChecked() ? 1 : 0;
    look.histogram_active = histogram_->isChecked();
    look.histogram_max = histogram_max_->value();
    return look;
}

void TablePropertiesDialog::UpdateSample() {
    sample_->setFont(FontOf(look_.font));
    QPalette p = sample_->palette();
    p.setColor(QPalette::Window, ColourOf(look_.background_color));
    p.setColor(QPalette::WindowText, ColourOf(look_.font.color));
    sample_->setPalette(p);
}

void TablePropertiesDialog::ChooseFont() {
    // Opened non-modally and deleted on close; changes land in look_ only when a font is chosen.
    auto* dialog = new QFontDialog(FontOf(look_.font), this);
    dialog->setObjectName(QStringLiteral("FontDialog"));
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, this, [this](const QFont& font) {
        const std::string name = ToCp(font.family());
        // An empty family keeps the old name. pointSize is -1 for a font sized in pixels, and then
        // the old size stays.
        if (!name.empty())
            look_.font.name = name;
        if (font.pointSize() > 0)
            look_.font.size = font.pointSize();
        look_.font.bold = font.bold();
        look_.font.italic = font.italic();
        look_.font.underline = font.underline();
        look_.font.strikeout = font.strikeOut();
        UpdateSample();
    });
    dialog->open();
}

void TablePropertiesDialog::ChooseBackground() {
    auto* dialog = new QColorDialog(ColourOf(look_.background_color), this);
    dialog->setObjectName(QStringLiteral("ColorDialog"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& colour) {
        if (!colour.isValid())
            return;
        // The alpha byte is masked off before conversion to the Windows colour value.
        look_.background_color = WindowsColourFromRgb(colour.rgb() & 0xFFFFFFu);
        UpdateSample();
    });
    dialog->open();
}

// ---- automatic insertion and OK --------------------------------------------------------------

void TablePropertiesDialog::SetCriterion(const std::string& criterion, long long count) {
    // A criterion and its count set from outside go through the flow like any other event.
    Apply(flow_.SetCriterion(criterion, count));
}

void TablePropertiesDialog::ShowCriterion() {
    if (flow_.Criterion().empty())
        criterion_label_->setText(QStringLiteral("Nessun criterio di selezione impostato."));
    else
        criterion_label_->setText(QStringLiteral("Criterio attuale: ") + FromCp(flow_.Criterion()));
}

// What the "Titoli" flow decided: scripts to the page, the box and OK brought in line, the page
// to the front, a message, and the close.
void TablePropertiesDialog::Apply(const AutoSelectionFlow::Step& step) {
    if (page_)
        for (const std::string& script : step.scripts)
            page_->RunScript(script);
    if (auto_insert_->isChecked() != flow_.Ticked()) {
        // Without the blocker, setChecked would emit toggled and feed BoxToggled back into the
        // flow.
        const QSignalBlocker quiet(auto_insert_);
        auto_insert_->setChecked(flow_.Ticked());
    }
    ShowCriterion();
    // Each step that leaves the flow Verifying restarts the full kVerifyMs countdown.
    if (flow_.Current() == AutoSelectionFlow::State::Verifying)
        verify_timer_.start();
    else
        verify_timer_.stop();
    // An empty message leaves any earlier message showing.
    if (!step.message.empty()) {
        selection_message_->setText(QString::fromStdString(step.message));
        selection_message_->setVisible(true);
    }
    if (step.show_page)
        pages_->setCurrentWidget(titoli_);
    UpdateOk();
    // QDialog::accept is called directly: the override would send another OkPressed to the flow.
    // closing_ makes it happen once.
    if (step.close_with_ok && !closing_) {
        closing_ = true;
        QDialog::accept();
    }
}

bool TablePropertiesDialog::OkAllowed() const {
    return flow_.OkEnabled();
}

void TablePropertiesDialog::UpdateOk() {
    if (ok_)
        ok_->setEnabled(OkAllowed());
}

void TablePropertiesDialog::accept() {
    // After the flow has closed the dialog, further OK presses are ignored.
    if (closing_)
        return;
    Apply(flow_.OkPressed());
}

std::vector<std::string> TablePropertiesDialog::Subsets() const {
    // A ticked box with a criterion gives the single "=criterion" subset and ignores the baskets;
    // a ticked box without a criterion falls through to the checked baskets.
    if (flow_.Ticked() && !flow_.Criterion().empty())
        return {"=" + flow_.Criterion()};
    std::vector<std::string> out;
    for (int i = 0; i < baskets_->count(); ++i) {
        const QListWidgetItem* item = baskets_->item(i);
        // Checked baskets come out in list order, which is the case-insensitive sort of the
        // constructor.
        if (item->checkState() == Qt::Checked)
            out.push_back(item->data(kIndexRole).toByteArray().toStdString());
    }
    return out;
}

std::vector<ColumnLayout> TablePropertiesDialog::Columns() const {
    std::vector<ColumnLayout> out;
    for (int i = 0; i < visible_->count(); ++i) {
        const QListWidgetItem* item = visible_->item(i);
        // Visible columns in list order. The width is the table's own for columns it had, and
        // Larghezza for those added here.
        out.push_back({item->data(kIndexRole).toInt(), item->data(kWidthRole).toInt()});
    }
    return out;
}

} // namespace velq
