/*
 * Builds a window-modal dialog from one study's registered parameters, its lines and its axis
 * flags, and writes the edits back when OK is pressed. The constructor creates one editor per
 * editable parameter through AddParam, which records each in rows_ with its type, and one check
 * box per line in line_rows_. Only the study's name is kept, and the study is looked up again in
 * SeriesFor, AddParam and Apply, so Apply can refuse once the study is gone. Apply validates all
 * rows, then sets parameters through the host and manager, line visibility and axis flags, and
 * finally runs the applied callback.
 */
#include "charts/ui/study_properties.h"

#include "base/numbers.h"
#include "base/ole_date.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/param_values.h"
#include "qtext/cp1252_qstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace velq {
namespace {

// Names of the data fields a source can read, indexed by field code 1 to 9. Index 0 is never
// offered, because bit 0 of a source mask disables the field choice in fill_fields.
const char* const kSourceNames[] = {"",         "Average Price", "Open",          "High",
                                    "Low",      "Close",         "Typical Price", "Median Price",
                                    "Weighted Close", "Volume"};

// A value DecodeOleDate rejects shows as midnight on 1 January 2000 rather than as an invalid
// QDateTime.
QDateTime FromOle(double ole) {
    const auto d = DecodeOleDate(ole);
    if (!d)
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    return QDateTime(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, d->second));
}

// A date that cannot be encoded becomes -1, the same value Apply stores for a date marked not set.
double ToOle(const QDateTime& t) {
    DateTimeParts p{t.date().year(), t.date().month(), t.date().day(),
                    t.time().hour(), t.time().minute(), t.time().second()};
    return EncodeOleDate(p).value_or(-1);
}

// Reads a parameter's fixed 50-char bound field. Callers use value_or to fall back to wide
// defaults when it holds no number.
std::optional<double> Bound(const char (&text)[50]) {
    return ParseDouble(BoundedText(text));
}

} // namespace

StudyPropertiesDialog::StudyPropertiesDialog(TStudioManager& manager, TStudio& study,
                                             std::function<void()> applied, QWidget* parent)
    : QDialog(parent), manager_(manager), study_name_(study.Name()), applied_(std::move(applied)) {
    setObjectName(QStringLiteral("StudyProperties"));
    // The title uses the manager's title for the study, converted from CP1252.
    setWindowTitle(QStringLiteral("Propriet\u00e0 di %1").arg(FromCp(manager.Title(study))));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* params = new QGroupBox(QStringLiteral("Parametri"), this);
    auto* form = new QFormLayout(params);
    // AddParam decides per parameter whether it gets a row, so the form may hold fewer rows than
    // the host has params.
    for (const TRegParam& p : study.Host->params)
        AddParam(form, p);
    layout->addWidget(params);

    auto* lines = new QGroupBox(QStringLiteral("Linee"), this);
    auto* lines_form = new QVBoxLayout(lines);
    for (const TStudioSeries& line : study.Lines) {
        auto* box = new QCheckBox(FromCp(line.Caption), lines);
        // Each line's key is kept with its box so Apply can find the series again by key, not by
        // position.
        box->setObjectName(QStringLiteral("Line") + QString::fromStdString(line.Key));
        box->setChecked(line.Visible);
        lines_form->addWidget(box);
        line_rows_.emplace_back(line.Key, box);
    }
    layout->addWidget(lines);

    auto* settings = new QGroupBox(QStringLiteral("Asse"), this);
    auto* settings_form = new QVBoxLayout(settings);
    auto* combine = new QCheckBox(QStringLiteral("Riunisci gli studi sull'asse"), settings);
    combine->setObjectName(QStringLiteral("RiunisciStudiAsse"));
    combine->setChecked(study.CombineAxis());
    auto* other = new QCheckBox(QStringLiteral("Associa i valori all'asse dello studio di base"),
                                settings);
    other->setObjectName(QStringLiteral("AssociaValoriAltroAsse"));
    other->setChecked(study.OtherAxis());
    settings_form->addWidget(combine);
    settings_form->addWidget(other);
    // Kept as QWidget pointers and cast back to QCheckBox in Apply. The dialog owns the widgets.
    combine_ = combine;
    other_axis_ = other;
    layout->addWidget(settings);

    problem_label_ = new QLabel(this);
    problem_label_->setObjectName(QStringLiteral("Problem"));
    problem_label_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(problem_label_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    // OK closes the dialog only when Apply succeeds. On refusal it stays open with the reason in
    // the red label.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Lists the keys of series that may feed a source parameter. It skips this study, interactive
// studies and any study DependsOn reports as depending on this one, then fixed lines and lines
// with no series. SourceKind 0 takes any line, 1 only candle lines, 2 only volume lines, and 3 any
// line of a security study with at least two lines.
std::vector<std::string> StudyPropertiesDialog::SeriesFor(const TRegParam& p) const {
    std::vector<std::string> out;
    const TStudio* self = manager_.FindStudy(study_name_);
    for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
        const TStudio& s = *manager_.StudyAt(i);
        if (&s == self || s.IsInteractive() || (self && manager_.DependsOn(s, *self)))
            continue;
        for (const TStudioSeries& line : s.Lines) {
            if (line.Fixed || line.Series == nullptr)
                continue;
            const bool ok = p.SourceKind == 0 || (p.SourceKind == 1 && line.Kind == VELQ_LINE_CANDLE) ||
                            (p.SourceKind == 2 && line.Kind == VELQ_LINE_VOLUME) ||
                            (p.SourceKind == 3 && s.IsSecurity() && s.Lines.size() >= 2);
            if (ok)
                out.push_back(line.Key);
        }
    }
    return out;
}

// Parameters without a name, hidden, or with EditedElsewhere set get no row. Every other one gets
// an editor chosen by ParamType, named "Param" plus its name, added to the form and remembered in
// rows_ for Apply.
void StudyPropertiesDialog::AddParam(QFormLayout* form, const TRegParam& p) {
    const std::string name(BoundedText(p.ParamName));
    if (name.empty() || p.Hidden != 0 || !BoundedText(p.EditedElsewhere).empty())
        return;
    TStudio* study = manager_.FindStudy(study_name_);
    const QString caption = FromCp(BoundedText(p.Caption));
    Row row{name, p.ParamType, nullptr, nullptr};
    const QString object = QStringLiteral("Param") + QString::fromStdString(name);
    switch (p.ParamType) {
    case VELQ_PARAM_INTEGER: {
        auto* spin = new QSpinBox(this);
        // Missing bounds default to ±1,000,000, and bounds are truncated to int.
        spin->setRange(int(Bound(p.MinValue).value_or(-1000000)),
                       int(Bound(p.MaxValue).value_or(1000000)));
        spin->setValue(ParamInteger(p));
        row.editor = spin;
        break;
    }
    case VELQ_PARAM_REAL: {
        auto* spin = new QDoubleSpinBox(this);
        spin->setDecimals(4);
        // Four decimals, and ±1e12 when the parameter gives no bounds.
        spin->setRange(Bound(p.MinValue).value_or(-1e12), Bound(p.MaxValue).value_or(1e12));
        spin->setValue(ParamNumber(p).value_or(0));
        row.editor = spin;
        break;
    }
    case VELQ_PARAM_TEXT: {
        auto* edit = new QLineEdit(FromCp(BoundedText(p.Value)), this);
        // The limit leaves one byte of the fixed Value buffer for its terminator: an N-byte buffer
        // allows N-1 characters.
        edit->setMaxLength(int(sizeof p.Value) - 1);
        row.editor = edit;
        break;
    }
    case VELQ_PARAM_SOURCE: {
        auto* series = new QComboBox(this);
        // The linked series comes from the host's slot table. A slot of 0 or less counts as no
        // link, and the combo then keeps its first entry.
        const int slot = study->Host->SlotOf(name);
        const HostSeries* current =
            slot > 0 ? study->Host->slot_table[static_cast<std::size_t>(slot)].series : nullptr;
        for (const std::string& key : SeriesFor(p))
            series->addItem(QString::fromStdString(key));
        if (current != nullptr)
            series->setCurrentText(QString::fromStdString(current->Name()));
        auto* field = new QComboBox(this);
        field->setObjectName(object + QStringLiteral("Campo"));
        // The field list depends on the chosen series. It offers codes 1 to 9 allowed by both the
        // parameter's mask and the line's AllowedSources (a fixed mask when the key finds no
        // line), and reselects the stored SourceCode if that code is still offered. It reruns on
        // every change of series text.
        auto fill_fields = [this, field, mask = std::uint16_t(p.SourceMask), code = p.SourceCode,
                            series] {
            field->clear();
            const TStudioSeries* line = manager_.FindSeries(series->currentText().toStdString());
            const std::uint32_t allowed = line ? line->AllowedSources : 0x3FE;
            // A mask without a choice of field offers none.
            if (mask == 0 || (mask & 1) != 0) {
                // A disabled field makes Apply fall back to the parameter's stored SourceCode.
                field->setEnabled(false);
                return;
            }
            field->setEnabled(true);
            for (int k = 1; k <= 9; ++k)
                if ((mask & (1u << k)) && (allowed & (1u << k)))
                    field->addItem(QString::fromLatin1(kSourceNames[k]), k);
            const int at = field->findData(int(code));
            if (at >= 0)
                field->setCurrentIndex(at);
        };
        fill_fields();
        connect(series, &QComboBox::currentTextChanged, field, fill_fields);
        row.editor = series;
        row.second = field;
        break;
    }
    case VELQ_PARAM_CHOICE: {
        auto* choice = new QComboBox(this);
        // Captions come from Extra split on '-': "a-b-c" gives three items, a trailing dash adds
        // nothing, and "a--b" adds an empty item. The stored integer is the selected index.
        std::string_view rest = BoundedText(p.Extra);
        while (!rest.empty()) {
            const std::size_t dash = rest.find('-');
            choice->addItem(FromCp(rest.substr(0, dash)));
            if (dash == std::string_view::npos)
                break;
            rest.remove_prefix(dash + 1);
        }
        choice->setCurrentIndex(ParamInteger(p));
        row.editor = choice;
        break;
    }
    case VELQ_PARAM_DATE: {
        // A negative stored date means not set. The editor then starts at the local current time,
        // disabled, with the "non impostata" box checked. Toggling the box flips the editor's
        // enabled state.
        const double v = ParamNumber(p).value_or(-1);
        auto* date = new QDateTimeEdit(FromOle(v >= 0 ? v : LocalNowOle()), this);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        auto* unset = new QCheckBox(QStringLiteral("non impostata"), this);
        unset->setObjectName(object + QStringLiteral("NonImpostata"));
        unset->setChecked(v < 0);
        date->setEnabled(v >= 0);
        connect(unset, &QCheckBox::toggled, date, [date](bool on) { date->setEnabled(!on); });
        row.editor = date;
        row.second = unset;
        break;
    }
    case VELQ_PARAM_FLAG: {
        auto* box = new QCheckBox(this);
        box->setChecked(ParamInteger(p) != 0);
        row.editor = box;
        break;
    }
    case VELQ_PARAM_VALUE_LINK: {
        auto* link = new QComboBox(this);
        // Index 0, "Nessuno", means no link, and Apply writes an empty value for it. A stored key
        // not in the list also falls back to index 0.
        link->addItem(QStringLiteral("Nessuno"));
        for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
            const TStudio& s = *manager_.StudyAt(i);
            if (s.Name() != study_name_ && !s.IsInteractive())
                for (const TStudioSeries& line : s.Lines)
                    link->addItem(QString::fromStdString(line.Key));
        }
        const QString current = FromCp(BoundedText(p.Value));
        link->setCurrentIndex(current.isEmpty() ? 0 : std::max(0, link->findText(current)));
        row.editor = link;
        break;
    }
    case VELQ_PARAM_PLACEMENT: {
        auto* place = new QComboBox(this);
        // Placement offers every other non-interactive study by name. Apply refuses an empty
        // choice.
        for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
            const TStudio& s = *manager_.StudyAt(i);
            if (s.Name() != study_name_ && !s.IsInteractive())
                place->addItem(QString::fromStdString(s.Name()));
        }
        place->setCurrentText(QString::fromStdString(study->Placement()));
        row.editor = place;
        break;
    }
    default:
        return; // reserved types have no editor
    }
    row.editor->setObjectName(object);
    // A date shares one form row with its not-set box. A source's field combo gets its own "Campo"
    // row below the series.
    if (row.second != nullptr && p.ParamType == VELQ_PARAM_DATE) {
        auto* both = new QWidget(this);
        auto* h = new QHBoxLayout(both);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(row.editor, 1);
        h->addWidget(row.second);
        form->addRow(caption, both);
    } else {
        form->addRow(caption, row.editor);
        if (row.second != nullptr)
            form->addRow(QStringLiteral("Campo"), row.second);
    }
    // Rows hold raw pointers to widgets the dialog owns, so they stay valid for the dialog's
    // lifetime.
    rows_.push_back(row);
}

// Linear search by parameter name. Parameters AddParam skipped return null.
QWidget* StudyPropertiesDialog::Editor(const std::string& param) const {
    for (const Row& r : rows_)
        if (r.name == param)
            return r.editor;
    return nullptr;
}

bool StudyPropertiesDialog::Apply() {
    // The study is found again by name, and Apply refuses when the lookup returns null.
    TStudio* study = manager_.FindStudy(study_name_);
    problem_.clear();
    if (study == nullptr) {
        problem_ = QStringLiteral("Lo studio non esiste piu'");
        problem_label_->setText(problem_);
        return false;
    }
    // Everything is checked before anything changes.
    for (const Row& r : rows_) {
        if (r.type == VELQ_PARAM_SOURCE) {
            auto* series = static_cast<QComboBox*>(r.editor);
            // A series key that no longer resolves is refused. An empty series passes here and
            // later leaves the link unchanged.
            if (!series->currentText().isEmpty() &&
                manager_.FindSeries(series->currentText().toStdString()) == nullptr)
                problem_ = QStringLiteral("La serie %1 non esiste").arg(series->currentText());
        }
        if (r.type == VELQ_PARAM_PLACEMENT) {
            const auto* place = static_cast<QComboBox*>(r.editor);
            if (place->currentText().isEmpty())
                problem_ = QStringLiteral("Scegliere lo studio su cui collocare");
        }
    }
    // When several rows fail, only the last problem found is shown and returned by Problem().
    if (!problem_.isEmpty()) {
        problem_label_->setText(problem_);
        return false;
    }
    StudyHost& host = manager_.Host();
    for (const Row& r : rows_) {
        switch (r.type) {
        case VELQ_PARAM_INTEGER:
            host.SetParam(*study->Host, r.name,
                          FormatInt(static_cast<QSpinBox*>(r.editor)->value()));
            break;
        case VELQ_PARAM_REAL:
            host.SetParam(*study->Host, r.name,
                          FormatDouble(static_cast<QDoubleSpinBox*>(r.editor)->value()));
            break;
        case VELQ_PARAM_TEXT:
            host.SetParam(*study->Host, r.name, ToCp(static_cast<QLineEdit*>(r.editor)->text()));
            break;
        case VELQ_PARAM_SOURCE: {
            const auto* series = static_cast<QComboBox*>(r.editor);
            const auto* field = static_cast<QComboBox*>(r.second);
            if (series->currentText().isEmpty())
                break;
            const TRegParam* p = study->Host->FindParam(r.name);
            // Field code: the chosen field's data when the field combo is enabled and has a
            // selection, otherwise the parameter's stored SourceCode, or 1 when the parameter
            // cannot be found.
            const int code = field->isEnabled() && field->currentIndex() >= 0
                                 ? field->currentData().toInt()
                                 : (p ? p->SourceCode : 1);
            // Sources are not written with SetParam. They go through the manager's LinkInput with
            // the series key and field code.
            manager_.LinkInput(*study, r.name, series->currentText().toStdString(), code);
            break;
        }
        case VELQ_PARAM_CHOICE:
            host.SetParam(*study->Host, r.name,
                          FormatInt(static_cast<QComboBox*>(r.editor)->currentIndex()));
            break;
        case VELQ_PARAM_DATE: {
            const bool unset = static_cast<QCheckBox*>(r.second)->isChecked();
            // -1 stores not set, matching how AddParam reads any negative value back.
            const double v = unset ? -1 : ToOle(static_cast<QDateTimeEdit*>(r.editor)->dateTime());
            host.SetParam(*study->Host, r.name, FormatDouble(v));
            break;
        }
        case VELQ_PARAM_FLAG:
            host.SetParam(*study->Host, r.name,
                          static_cast<QCheckBox*>(r.editor)->isChecked() ? "1" : "0");
            break;
        case VELQ_PARAM_VALUE_LINK: {
            const auto* link = static_cast<QComboBox*>(r.editor);
            // Index 0 ("Nessuno") or no selection writes an empty value. Any other choice writes
            // the series key in CP1252.
            host.SetParam(*study->Host, r.name,
                          link->currentIndex() <= 0 ? std::string() : ToCp(link->currentText()));
            break;
        }
        case VELQ_PARAM_PLACEMENT:
            manager_.SetPlacement(*study,
                                  static_cast<QComboBox*>(r.editor)->currentText().toStdString());
            break;
        default:
            break;
        }
    }
    // A key whose series can no longer be found is skipped silently.
    for (const auto& [key, box] : line_rows_)
        if (TStudioSeries* line = manager_.FindSeries(key))
            line->Visible = static_cast<QCheckBox*>(box)->isChecked();
    study->Host->combine_axis = static_cast<QCheckBox*>(combine_)->isChecked();
    study->Host->other_axis = static_cast<QCheckBox*>(other_axis_)->isChecked();
    // The callback runs only after every change above has been made.
    if (applied_)
        applied_();
    return true;
}

} // namespace velq
