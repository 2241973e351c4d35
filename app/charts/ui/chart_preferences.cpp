/*
 * Builds the chart preferences dialog and reads it back. Each option control is registered in
 * controls_ under its "OpzGrafico" key, and Edited() fetches controls by those keys and copies
 * their values into a copy of the preferences the dialog was given. Palette colours live in the
 * list items as BGR values in their user data. Point and Figure parameters are gathered from the
 * studies into current_.point_figure, and pf_controls_ pairs each tuple's index with its spin box.
 * OK calls the accepted callback with Edited() and then closes the dialog.
 */
#include "charts/ui/chart_preferences.h"

#include "base/numbers.h"
#include "base/ole_date.h"
#include "charts/history/chart_period.h"
#include "charts/studies/fixed_text.h"
#include "charts/ui/chart_renderer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace velq {
namespace {

// The time of day is dropped with floor before decoding, and a value that cannot be decoded shows
// today's date.
QDate DateOf(double ole) {
    const auto d = DecodeOleDate(std::floor(ole));
    return d ? QDate(d->year, d->month, d->day) : QDate::currentDate();
}

// A date that cannot be encoded is stored as 0.
double OleOf(const QDate& d) {
    return EncodeOleDate(DateTimeParts{d.year(), d.month(), d.day()}).value_or(0);
}

// The label and swatch are for display only. Edited reads the raw BGR value back from UserRole, so
// the label never has to be parsed.
QListWidgetItem* ColorItem(std::uint32_t bgr) {
    auto* item = new QListWidgetItem(QString::fromStdString(ColorText(bgr)));
    item->setData(Qt::DecorationRole, ColorOf(bgr));
    item->setData(Qt::UserRole, bgr);
    return item;
}

// Red goes in the low byte, green in the next and blue in the third. For example, QColor(255, 128,
// 0) gives 0x0080FF.
std::uint32_t Bgr(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

} // namespace

// This is a linear search by key and returns nullptr for an unregistered key. Edited only asks for
// keys the constructor registers, and it casts each result to the type that was created under that
// key.
QWidget* ChartPreferencesDialog::Control(const std::string& key) const {
    for (const auto& [k, w] : controls_)
        if (k == key)
            return w;
    return nullptr;
}

ChartPreferencesDialog::ChartPreferencesDialog(ChartPreferences current,
                                               const TStudioManager& manager, bool advanced,
                                               std::function<void(const ChartPreferences&)> accepted,
                                               QWidget* parent)
    : QDialog(parent), current_(std::move(current)), accepted_(std::move(accepted)) {
    setObjectName(QStringLiteral("ChartPreferences"));
    setWindowTitle(QStringLiteral("Preferenze del grafico"));
    setWindowModality(Qt::WindowModal);
    const ChartOptions& o = current_.options;
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    // The key also becomes the control's object name. This gives each control the same name as its
    // setting.
    auto add = [this](const std::string& key, QWidget* w) {
        w->setObjectName(QString::fromStdString(key));
        controls_.emplace_back(key, w);
        return w;
    };
    auto check = [&](const std::string& key, const QString& text, bool on) {
        auto* box = new QCheckBox(text);
        box->setChecked(on);
        return add(key, box);
    };
    // The stored value is clamped to the range before it is narrowed to int. For example, a data
    // list width of 5000 shows as 2000.
    auto spin = [&](const std::string& key, long long value, int lo, int hi) {
        auto* s = new QSpinBox;
        s->setRange(lo, hi);
        s->setValue(int(std::clamp<long long>(value, lo, hi)));
        return add(key, s);
    };
    auto date = [&](const std::string& key, double value) {
        auto* d = new QDateEdit(DateOf(value));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return add(key, d);
    };

    // Grafico
    auto* chart = new QWidget;
    auto* cf = new QFormLayout(chart);
    auto* type = new QComboBox;
    type->addItems({QStringLiteral("Curva"), QStringLiteral("Candele/Barre"), QStringLiteral("Area")});
    if (advanced)
        type->addItem(QStringLiteral("Point and Figure"));
    // The index is capped at the last item. A saved type 3 (Point and Figure) therefore shows as
    // Area when advanced is false, because that item is then missing.
    type->setCurrentIndex(std::min(o.chart_type, type->count() - 1));
    cf->addRow(QStringLiteral("Rappresentazione"), add("TipoGrDefault", type));
    cf->addRow(check("AsseXProporzionale", QStringLiteral("Asse orizzontale proporzionale"),
                     o.time_proportional));
    cf->addRow(check("VisualizzaTitolo", QStringLiteral("Titolo visibile"), o.title_visible));
    cf->addRow(check("CrossHairVisible", QStringLiteral("Mirino visibile"), o.crosshair));
    cf->addRow(check("VisualizzaGrigliaDati", QStringLiteral("Tabella dati visibile"),
                     o.data_list_visible));
    cf->addRow(QStringLiteral("Larghezza tabella dati"),
               spin("TabellaDatiWidth", o.data_list_width, 20, 2000));
    cf->addRow(check("bMaxMinuti", QStringLiteral("Limita i minuti del grafico intraday"),
                     o.max_minutes));
    cf->addRow(QStringLiteral("Minuti al massimo"), spin("grMaxMinuti", o.max_minutes_n, 1, 100000));
    pages_->addTab(chart, QStringLiteral("Grafico"));

    // Periodo
    auto* period = new QWidget;
    auto* pf = new QFormLayout(period);
    auto* periods = new QComboBox;
    // Only codes from 0 to 50 that FindPeriod knows become items. Each item carries its code as
    // data, so the saved period is matched by value and not by row.
    for (int code = 0; code <= 50; ++code)
        if (const PeriodInfo* p = FindPeriod(code))
            periods->addItem(QString::fromStdString(std::string(p->name)), code);
    // If the code is not found, findData returns -1, and the first period is selected instead.
    periods->setCurrentIndex(std::max(0, periods->findData(o.period)));
    pf->addRow(QStringLiteral("Periodo"), add("PeriodoRaggr", periods));
    auto* user = new QDoubleSpinBox;
    user->setDecimals(4);
    user->setRange(0, 100000);
    user->setValue(o.user_period_length);
    pf->addRow(QStringLiteral("Periodo definito dall'utente"), add("PeriodoRaggrUsrDef", user));
    pf->addRow(check("DailyPerUltimiNGiorni", QStringLiteral("Giornaliero: gli ultimi giorni"),
                     o.daily_last_n));
    pf->addRow(QStringLiteral("Giorni"), spin("DailyUltimiNGiorni", o.daily_n, 1, 100000));
    pf->addRow(QStringLiteral("Dal"), date("DataInizio", o.daily_start));
    pf->addRow(QStringLiteral("Al"), date("DataFine", o.daily_end));
    pf->addRow(check("IntraPerUltimiNGiorni", QStringLiteral("Intraday: gli ultimi giorni"),
                     o.intra_last_n));
    pf->addRow(QStringLiteral("Giorni"), spin("IntraUltimiNGiorni", o.intra_n, 1, 1000));
    pf->addRow(QStringLiteral("Dal"), date("IntraDataInizio", o.intra_start));
    pf->addRow(QStringLiteral("Al"), date("IntraDataFine", o.intra_end));
    pages_->addTab(period, QStringLiteral("Periodo"));

    // Colori
    auto* colors = new QWidget;
    auto* cl = new QHBoxLayout(colors);
    colors_ = new QListWidget;
    colors_->setObjectName(QStringLiteral("DefaultSeriesColors"));
    for (std::uint32_t c : current_.palette)
        colors_->addItem(ColorItem(c));
    cl->addWidget(colors_, 1);
    auto* buttons = new QVBoxLayout;
    auto* add_color = new QPushButton(QStringLiteral("Aggiungi..."));
    auto* change = new QPushButton(QStringLiteral("Modifica..."));
    auto* remove = new QPushButton(QStringLiteral("Rimuovi"));
    for (QPushButton* b : {add_color, change, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    cl->addLayout(buttons);
    // The colour dialog is non-blocking and deletes itself on close. A null target means the
    // chosen colour is appended as a new entry.
    auto pick = [this](QListWidgetItem* target) {
        auto* dialog = new QColorDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        if (target != nullptr)
            dialog->setCurrentColor(ColorOf(target->data(Qt::UserRole).toUInt()));
        connect(dialog, &QColorDialog::colorSelected, this, [this, target](const QColor& c) {
            QListWidgetItem* fresh = ColorItem(Bgr(c));
            // The target's row is looked up again when the colour arrives. If the target is no
            // longer in the list, the colour is appended instead.
            if (target != nullptr && colors_->row(target) >= 0) {
                const int row = colors_->row(target);
                // takeItem detaches the old item and delete frees it. The new item is inserted at
                // the same row, so the palette order is kept.
                delete colors_->takeItem(row);
                colors_->insertItem(row, fresh);
            } else {
                colors_->addItem(fresh);
            }
        });
        dialog->open();
    };
    connect(add_color, &QPushButton::clicked, this, [pick] { pick(nullptr); });
    connect(change, &QPushButton::clicked, this, [this, pick] {
        if (QListWidgetItem* item = colors_->currentItem())
            pick(item);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // With no current item, currentRow is -1, takeItem returns null and the delete does
        // nothing.
        delete colors_->takeItem(colors_->currentRow());
    });
    pages_->addTab(colors, QStringLiteral("Colori"));

    // Point and Figure: the security parameters edited on this page.
    auto* pfw = new QWidget;
    auto* pff = new QFormLayout(pfw);
    // The list is rebuilt from the studies. It holds only parameters whose EditedElsewhere is "3",
    // ordered by study and then by parameter, with each tuple holding the parameter's current
    // text.
    current_.point_figure.clear();
    for (std::size_t i = 0; i < manager.StudyCount(); ++i) {
        const TStudio& s = *manager.StudyAt(i);
        for (const TRegParam& p : s.Host->params)
            if (BoundedText(p.EditedElsewhere) == "3") {
                const std::string name(BoundedText(p.ParamName));
                current_.point_figure.emplace_back(s.Name(), name, std::string(BoundedText(p.Value)));
                auto* value = new QDoubleSpinBox;
                value->setObjectName(QString::fromStdString(s.Name() + "." + name));
                value->setDecimals(4);
                // Bounds that are missing or unparsable fall back to 0 and 1e9, and an unparsable
                // value becomes 0.
                value->setRange(ParseDouble(BoundedText(p.MinValue)).value_or(0),
                                ParseDouble(BoundedText(p.MaxValue)).value_or(1e9));
                value->setValue(ParseDouble(BoundedText(p.Value)).value_or(0));
                pff->addRow(QString::fromStdString(s.Name() + " - ") +
                                QString::fromLatin1(BoundedText(p.Caption).data(),
                                                    int(BoundedText(p.Caption).size())),
                            value);
                // The stored index points at the tuple just appended. Edited uses it to write this
                // spin box's value back as text.
                pf_controls_.emplace_back(current_.point_figure.size() - 1, value);
            }
    }
    pages_->addTab(pfw, QStringLiteral("Point and Figure"));
    // The page is always added, so kPointFigure stays the fourth index. It is enabled only in
    // advanced mode and only when at least one parameter was found.
    pages_->setTabEnabled(kPointFigure, advanced && !pf_controls_.empty());

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    // The callback receives the edited values before accept() closes the dialog. If no callback
    // was given, OK only closes it.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (accepted_)
            accepted_(Edited());
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void ChartPreferencesDialog::ShowPage(Page page) {
    pages_->setCurrentIndex(page);
}

// The copy of current_ keeps every field that has no control, including the study and parameter
// names in point_figure. Only the values below are overwritten.
ChartPreferences ChartPreferencesDialog::Edited() const {
    ChartPreferences out = current_;
    ChartOptions& o = out.options;
    auto on = [this](const char* key) { return static_cast<QCheckBox*>(Control(key))->isChecked(); };
    auto number = [this](const char* key) { return static_cast<QSpinBox*>(Control(key))->value(); };
    auto day = [this](const char* key) { return OleOf(static_cast<QDateEdit*>(Control(key))->date()); };
    // The combo index is the chart type itself, because the items were added in type order.
    o.chart_type = static_cast<QComboBox*>(Control("TipoGrDefault"))->currentIndex();
    o.time_proportional = on("AsseXProporzionale");
    o.title_visible = on("VisualizzaTitolo");
    o.crosshair = on("CrossHairVisible");
    o.data_list_visible = on("VisualizzaGrigliaDati");
    o.data_list_width = number("TabellaDatiWidth");
    o.max_minutes = on("bMaxMinuti");
    o.max_minutes_n = number("grMaxMinuti");
    // The period is taken from the item's data, so it is the code and not the row.
    o.period = static_cast<QComboBox*>(Control("PeriodoRaggr"))->currentData().toInt();
    o.user_period_length = static_cast<QDoubleSpinBox*>(Control("PeriodoRaggrUsrDef"))->value();
    o.daily_last_n = on("DailyPerUltimiNGiorni");
    o.daily_n = number("DailyUltimiNGiorni");
    o.daily_start = day("DataInizio");
    o.daily_end = day("DataFine");
    o.intra_last_n = on("IntraPerUltimiNGiorni");
    o.intra_n = number("IntraUltimiNGiorni");
    o.intra_start = day("IntraDataInizio");
    o.intra_end = day("IntraDataFine");
    // The palette is replaced completely, following the list rows in their current order after any
    // adds, changes or removals.
    out.palette.clear();
    for (int i = 0; i < colors_->count(); ++i)
        out.palette.push_back(colors_->item(i)->data(Qt::UserRole).toUInt());
    // FormatDouble turns each spin box value into the text stored as the third element of its
    // tuple.
    for (const auto& [index, w] : pf_controls_)
        std::get<2>(out.point_figure[index]) =
            FormatDouble(static_cast<QDoubleSpinBox*>(w)->value());
    return out;
}

} // namespace velq
