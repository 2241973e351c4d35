// The chart window and its file: opening from the chart's own file, a legacy one or the
// template; "&Salva", "&Salva con nome ..."; the question at close.
#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/name_guard.h"
#include "charts/files/chart_studies.h"
#include "charts/history/chart_period.h"
#include "charts/studies/fixed_text.h"
#include "charts/ui/chart_preferences.h"
#include "charts/ui/form_grafico.h"
#include "qtext/cp1252_qstring.h"

#include <QCloseEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <cmath>
#include <system_error>

namespace velq {
namespace {

// The template is looked up under two roots: DataFolder for the user's copy and ProgramFolder for
// the factory copy.
std::filesystem::path TemplatePath(const std::string& root) {
    return std::filesystem::path(root) / "modelli" / "GrDefault.chd";
}

bool Exists(const std::filesystem::path& p) {
    // An empty path is never a file. The error_code overload makes a missing or unreadable path
    // false instead of throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// Maps the file's chart type to a price style: 0 line, 2 area, 3 point and figure, and 1 or any
// other value candles. TypeOf is its inverse (candles give 1), so StyleOf(TypeOf(s)) returns s for
// these four styles.
PriceStyle StyleOf(int chart_type) {
    switch (chart_type) {
    case 0:
        return PriceStyle::Line;
    case 2:
        return PriceStyle::Area;
    case 3:
        return PriceStyle::PointFigure;
    default:
        return PriceStyle::Candles;
    }
}

int TypeOf(PriceStyle style) {
    switch (style) {
    case PriceStyle::Line:
        return 0;
    case PriceStyle::Area:
        return 2;
    case PriceStyle::PointFigure:
        return 3;
    default:
        return 1;
    }
}

} // namespace

void TFormGrafico::ShowStatus(const QString& text) {
    last_status_ = text;
    // The text is also kept in last_status_ for LastStatus. The status bar clears it after 10000
    // ms.
    statusBar()->showMessage(text, 10000);
}

ChartDefaults TFormGrafico::Defaults() const {
    ChartDefaults d;
    // Without a Today callback, day 0 is used as today.
    d.today = iface_.Today ? iface_.Today() : 0;
    d.daily_days = iface_.DailyDays;
    // As the daily range: a missing intraday length is the main window's default.
    d.intraday_days = iface_.IntradayDays;
    return d;
}

// The source is picked in this order: the chart's own ".chd" (or an asked-for chart of the same
// code), the legacy ".dat", the data folder's template, then the program folder's template. When
// none exists, `from` stays empty and an empty ini is used. Returns false with no data folder, or
// when no restored study is a security.
bool TFormGrafico::OpenChartFile() {
    if (iface_.DataFolder.empty())
        return false;
    const std::filesystem::path folder = std::filesystem::path(iface_.DataFolder) / "grafici";
    std::error_code ec;
    // The error is ignored. A folder that cannot be made shows up later as a read or write
    // failure.
    std::filesystem::create_directories(folder, ec);
    const std::string escaped = EscapeChartCode(iface_.Code);
    // Empty when the escaped code makes no safe child name. The chart is then still read, but it
    // is left without a file of its own.
    auto own = SafeChildPath(folder, escaped + ".chd");
    // Another saved chart of this instrument, asked for by name: only a name of this code.
    if (!iface_.ChartFileName.empty()) {
        const std::filesystem::path asked(iface_.ChartFileName);
        // The asked-for name replaces the own file only when all of these hold: its extension is
        // ".chd" (any case), the code part of its stem equals this escaped code, it is a safe
        // child of the folder, and it exists.
        if (EqualsNoCase(asked.extension().string(), ".chd") &&
            EqualsNoCase(SplitChartStem(asked.stem().string()).code, escaped))
            if (auto other = SafeChildPath(folder, iface_.ChartFileName); other && Exists(*other))
                own = other;
    }
    const auto legacy = SafeChildPath(folder, escaped + ".dat");
    if (!own)
        ShowStatus(QStringLiteral("Il codice %1 non permette un nome di file: il grafico non sara' "
                                  "salvato")
                       .arg(FromCp(iface_.Code)));
    // Stays kTemplate when only a template was found, and also when nothing was found at all.
    ChartSource source = ChartSource::kTemplate;
    std::filesystem::path from;
    if (own && Exists(*own)) {
        source = ChartSource::kCurrent;
        from = *own;
    } else if (legacy && Exists(*legacy)) {
        source = ChartSource::kLegacy;
        from = *legacy;
    } else if (Exists(TemplatePath(iface_.DataFolder))) {
        from = TemplatePath(iface_.DataFolder);
    } else if (!iface_.ProgramFolder.empty() && Exists(TemplatePath(iface_.ProgramFolder))) {
        from = TemplatePath(iface_.ProgramFolder);
    }
    IniFile ini;
    LayoutBlock block;
    std::string error;
    // A file that cannot be read is reported, and the window falls back to an empty ini and
    // layout, as if there were no file.
    if (!from.empty() && !ReadChartFile(from, ini, block, &error)) {
        ShowStatus(QStringLiteral("Impossibile leggere %1: %2")
                       .arg(QString::fromStdString(from.filename().string()),
                            QString::fromStdString(error)));
        ini = IniFile{};
        block = LayoutBlock{};
    }
    options_ = ReadChartOptions(ini, source, iface_.Code, Defaults());
    // Only an instrument without a description takes the one stored in the file.
    if (iface_.Description.empty())
        iface_.Description = ini.ReadString("Main", "DescrizioneGr");
    // A template's stored description belongs to the template, so a chart started from it is
    // described by the instrument instead.
    file_description_ = source == ChartSource::kTemplate ? iface_.Description
                                                         : ini.ReadString("Main", "DescrizioneGr");
    ApplyOptions(options_);
    // Foreign layout lines are kept as read. WriteChart then writes them back instead of
    // generating a layout.
    if (!block.foreign_lines.empty())
        foreign_layout_ = block;
    // The manager's palette is replaced only when the file has one.
    if (std::vector<std::uint32_t> palette = ReadPalette(ini); !palette.empty())
        manager_->Palette = std::move(palette);
    RestoreStudies(*manager_, ini, options_.studies, block,
                   StudyRestore{source, iface_.Code, iface_.Description, histories_.Period()});
    // Studies this program cannot restore stay in the file as they were.
    for (const std::string& name : options_.studies)
        if (manager_->FindStudy(name) == nullptr && ini.SectionExists(name))
            kept_sections_.emplace_back(name, ini.Values(name));
    // Without a security among the restored studies, false is returned and the built-in securities
    // are used instead.
    bool any_security = false;
    for (std::size_t i = 0; i < manager_->StudyCount(); ++i)
        any_security = any_security || manager_->StudyAt(i)->IsSecurity();
    if (!any_security)
        return false;
    // Restored securities that have no code or description take the instrument's.
    for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
        TStudio& s = *manager_->StudyAt(i);
        if (s.IsSecurity() && s.Code.empty())
            s.Code = iface_.Code;
        if (s.IsSecurity() && s.Description.empty())
            s.Description = iface_.Description;
    }
    // Applied after the restore, so the restored securities draw in the style the options set.
    ApplyPriceStyle(*manager_, price_style_);
    // No safe file name: the chart restores normally but has no file, and new_chart_ records that
    // it has none yet.
    if (!own) {
        new_chart_ = true;
        return true;
    }
    file_ = *own;
    // The chart's own file needs no rewriting.
    if (source == ChartSource::kCurrent)
        return true;
    // A legacy file or the template becomes the chart's own file at once; the ".dat" goes
    // only once its replacement reads back.
    if (!WriteChart(file_, file_description_)) {
        new_chart_ = true;
        return true;
    }
    if (source == ChartSource::kLegacy) {
        IniFile check;
        LayoutBlock check_block;
        // The ".dat" is removed only when the new file reads back and holds OpzGrafico/Elenco. A
        // failed removal is ignored through ec.
        if (ReadChartFile(file_, check, check_block, nullptr) &&
            check.ValueExists("OpzGrafico", "Elenco"))
            std::filesystem::remove(*legacy, ec);
    }
    return true;
}

void TFormGrafico::ApplyOptions(const ChartOptions& o) {
    // A period code that FindPeriod does not know leaves the current period unchanged.
    if (FindPeriod(o.period) != nullptr)
        histories_.SetPeriod(o.period);
    histories_.ranges = {o.intra_start, o.intra_end, o.daily_start, o.daily_end};
    price_style_ = StyleOf(o.chart_type);
    // Point and figure needs advanced mode. Otherwise candles are used.
    if (price_style_ == PriceStyle::PointFigure && !iface_.Advanced)
        price_style_ = PriceStyle::Candles;
    time_proportional_ = o.time_proportional;
    manager_->Host().SetTimeIsDate(time_proportional_);
    // axis_menu_ is null until the menus are built, and then the loop runs over an empty list. The
    // checkable axis actions are matched by their text.
    for (QAction* a : axis_menu_ ? axis_menu_->actions() : QList<QAction*>{})
        if (a->isCheckable())
            a->setChecked(a->text() == (time_proportional_ ? QStringLiteral("&Proporzionale")
                                                           : QStringLiteral("&No Gap")));
    // The stored size is applied only for a width of 101..19999 and a height of 81..19999, so a
    // missing or implausible size keeps the current one.
    if (o.width && o.height && *o.width > 100 && *o.height > 80 && *o.width < 20000 &&
        *o.height < 20000)
        resize(int(*o.width), int(*o.height));
}

ChartOptions TFormGrafico::CurrentOptions() const {
    // Starts from the options as read, so fields the window does not edit are written back
    // unchanged. The style, axis mode, period, ranges and window size are then overlaid.
    ChartOptions o = options_;
    o.chart_type = TypeOf(price_style_);
    o.time_proportional = time_proportional_;
    o.period = histories_.Period();
    o.intra_start = histories_.ranges.intraday_from;
    o.intra_end = histories_.ranges.intraday_to;
    o.daily_start = histories_.ranges.daily_from;
    o.daily_end = histories_.ranges.daily_to;
    o.width = width();
    o.height = height();
    return o;
}

// Builds a fresh ini, so only what is written here ends up in the file. Kept sections follow the
// restored studies, except where a study of the same name now exists. Example: studies A and B
// plus a kept section X give Elenco "A,B,X".
bool TFormGrafico::WriteChart(const std::filesystem::path& path, const std::string& description) {
    IniFile ini;
    ini.WriteString("Main", "DescrizioneGr", description);
    const double today = iface_.Today ? iface_.Today() : 0;
    ChartOptions o = CurrentOptions();
    WriteChartOptions(ini, o, false, today);
    WritePalette(ini, manager_->Palette);
    std::vector<std::string> names = WriteStudies(ini, *manager_, false);
    for (const auto& [name, values] : kept_sections_) {
        if (manager_->FindStudy(name) != nullptr)
            continue;
        for (const auto& [key, value] : values)
            ini.WriteString(name, key, value);
        names.push_back(name);
    }
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ",") + n;
    ini.WriteString("OpzGrafico", "Elenco", list);
    // The foreign layout is reused as read. The layout is generated from the manager only when
    // there is none.
    LayoutBlock block = foreign_layout_;
    if (block.foreign_lines.empty())
        WriteStudyLayout(block, *manager_);
    std::string error;
    // On failure the status line names the file and the error, and the caller's state is left as
    // it was.
    if (!WriteChartFile(path, ini, block, &error)) {
        ShowStatus(QStringLiteral("Impossibile salvare il grafico in %1: %2")
                       .arg(QString::fromStdString(path.filename().string()),
                            QString::fromStdString(error)));
        return false;
    }
    return true;
}

void TFormGrafico::MarkChanged() {
    // Only sets the flag. The title and status are not touched here.
    if (changed_)
        return;
    changed_ = true;
}

bool TFormGrafico::SaveChart() {
    // A chart without a safe file name, or one that was never assigned, cannot be saved in place.
    if (file_.empty()) {
        ShowStatus(QStringLiteral("Questo grafico non ha un file in cui essere salvato"));
        return false;
    }
    if (!WriteChart(file_, file_description_))
        return false;
    // Flags are cleared only after a successful write, and the title is refreshed to match.
    changed_ = false;
    new_chart_ = false;
    setWindowTitle(Title());
    ShowStatus(QStringLiteral("Grafico salvato"));
    return true;
}

bool TFormGrafico::SaveChartAs(const std::string& description) {
    // Refuses an empty description, a missing data folder, and a code that makes no safe file
    // name.
    if (iface_.DataFolder.empty() || description.empty())
        return false;
    const std::filesystem::path folder = std::filesystem::path(iface_.DataFolder) / "grafici";
    const std::string escaped = EscapeChartCode(iface_.Code);
    if (!SafeChildPath(folder, escaped + ".chd")) {
        ShowStatus(QStringLiteral("Il codice %1 non permette un nome di file").arg(FromCp(iface_.Code)));
        return false;
    }
    std::filesystem::path target;
    // An existing non-legacy chart of this instrument with the same description (any case) is
    // overwritten. If several match, the last one listed wins.
    for (const SavedChart& c : ListInstrumentCharts(folder, iface_.Code))
        if (!c.legacy && EqualsNoCase(c.description, description))
            target = c.path;
    // A new description gets the next free numbered file of this code.
    if (target.empty())
        target = NextFreeChartPath(folder, escaped);
    if (!WriteChart(target, description))
        return false;
    // The window continues under the file just written, so later "&Salva" calls go there.
    file_ = target;
    file_description_ = description;
    changed_ = false;
    new_chart_ = false;
    setWindowTitle(Title());
    return true;
}

void TFormGrafico::OpenSaveAsDialog() {
    if (iface_.DataFolder.empty())
        return;
    QStringList names;
    // Only non-legacy charts with a description are offered in the editable combo box. The current
    // description is prefilled.
    for (const SavedChart& c :
         ListInstrumentCharts(std::filesystem::path(iface_.DataFolder) / "grafici", iface_.Code))
        if (!c.legacy && !c.description.empty())
            names << FromCp(c.description);
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("SalvaGrafico"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Salva grafico"));
    dialog->setLabelText(QStringLiteral("Descrizione"));
    dialog->setComboBoxEditable(true);
    dialog->setComboBoxItems(names);
    dialog->setTextValue(FromCp(file_description_));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QInputDialog::textValueSelected, this, [this, names](const QString& text) {
        const std::string description = ToCp(text.trimmed());
        if (description.empty())
            return;
        // No confirmation is asked when the name is new, or when it is the chart's own. Otherwise
        // the overwrite is confirmed through the interface, or saved at once when no Ask callback
        // is set.
        if (!names.contains(text.trimmed(), Qt::CaseInsensitive) ||
            EqualsNoCase(description, file_description_)) {
            SaveChartAs(description);
            return;
        }
        if (!iface_.Ask) {
            SaveChartAs(description);
            return;
        }
        // The answer may arrive later. SaveChartAs runs only on yes, with the description captured
        // here.
        iface_.Ask("Nome gi\xE0 esistente. Si desidera sostituire?", [this, description](bool yes) {
            if (yes)
                SaveChartAs(description);
        });
    });
    dialog->open();
}

// Window-modal and non-blocking; the choice is handled in finished. Cancel, or Yes with a failed
// save, leaves the window open. No, or a successful save, sets close_confirmed_ before calling
// close() again.
void TFormGrafico::AskSaveAtClose() {
    auto* box = new QMessageBox(QMessageBox::Question, windowTitle(),
                                FromCp("Il grafico \xE8 stato cambiato. Salvare i cambiamenti "
                                       "correnti?"),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("SaveAtClose"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("S\u00ec"));
    box->button(QMessageBox::No)->setText(QStringLiteral("No"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Annulla"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this](int result) {
        if (result == QMessageBox::Cancel)
            return; // the window stays, with its changes
        if (result == QMessageBox::Yes && !SaveChart())
            return; // not saved: nothing is lost by closing silently
        close_confirmed_ = true;
        close();
    });
    box->open();
}

ChartPreferencesDialog* TFormGrafico::OpenPreferences(int page) {
    // The dialog gets a snapshot of the current options and palette. Accepted changes come back
    // through ApplyPreferences, and the page index is cast to the dialog's Page enum.
    ChartPreferences current;
    current.options = CurrentOptions();
    current.palette = manager_->Palette;
    auto* dialog = new ChartPreferencesDialog(
        current, *manager_, iface_.Advanced,
        [this](const ChartPreferences& p) { ApplyPreferences(p); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->ShowPage(static_cast<ChartPreferencesDialog::Page>(page));
    dialog->open();
    return dialog;
}

void TFormGrafico::ApplyPreferences(const ChartPreferences& p) {
    const ChartOptions& o = p.options;
    // Floored to a whole day, so "last N days" ranges end today. Example: today 45000.6 and n = 5
    // give from 44996 and to 45000.
    const double today = std::floor(iface_.Today ? iface_.Today() : 0);
    options_ = o;
    if (!p.palette.empty())
        manager_->Palette = p.palette;
    ChartRanges ranges;
    ranges.intraday_to = o.intra_last_n ? today : o.intra_end;
    ranges.intraday_from = o.intra_last_n ? today - double(o.intra_n) + 1 : o.intra_start;
    ranges.daily_to = o.daily_last_n ? today : o.daily_end;
    ranges.daily_from = o.daily_last_n ? today - double(o.daily_n) + 1 : o.daily_start;
    // Compared before the ranges are stored, so it records whether data must be asked for again.
    const bool new_ranges = ranges.intraday_from != histories_.ranges.intraday_from ||
                            ranges.intraday_to != histories_.ranges.intraday_to ||
                            ranges.daily_from != histories_.ranges.daily_from ||
                            ranges.daily_to != histories_.ranges.daily_to;
    histories_.ranges = ranges;
    bool point_figure = false;
    // Point and figure parameters are set only when they differ from the study's current value.
    // Any change reset-recalculates every data set of the main history.
    for (const auto& [study, param, text] : p.point_figure)
        if (TStudio* s = manager_->FindStudy(study)) {
            const TRegParam* old = s->Host->FindParam(param);
            if (old != nullptr && BoundedText(old->Value) != text) {
                manager_->Host().SetParam(*s->Host, param, text);
                point_figure = true;
            }
        }
    if (point_figure)
        for (TMyDataSet* set : histories_.Main().Sets())
            manager_->RecalcSecurity(*set, kRecalcReset);
    PriceStyle style = StyleOf(o.chart_type);
    // Point and figure chosen outside advanced mode keeps the current style instead of falling
    // back to candles.
    if (style == PriceStyle::PointFigure && !iface_.Advanced)
        style = price_style_;
    SetPriceStyle(style);
    SetTimeProportional(o.time_proportional);
    // Measured before SetPeriod changes the period. When only the ranges changed, data is
    // requested again without forcing.
    const bool new_period = o.period != histories_.Period();
    SetPeriod(o.period);
    if (new_ranges && !new_period)
        RequestAll(false);
    MarkChanged();
    model_.InvalidateCaches();
    Rebuild();
    setWindowTitle(Title());
}

void TFormGrafico::ContinueUnderInstrumentFile() {
    // The file is cleared first, so an early return leaves the window with no file.
    file_.clear();
    new_chart_ = true;
    if (iface_.DataFolder.empty())
        return;
    const auto own = SafeChildPath(std::filesystem::path(iface_.DataFolder) / "grafici",
                                   EscapeChartCode(iface_.Code) + ".chd");
    if (!own) {
        ShowStatus(QStringLiteral("Il codice %1 non permette un nome di file: il grafico non sara' "
                                  "salvato")
                       .arg(FromCp(iface_.Code)));
        return;
    }
    file_ = *own;
    file_description_ = iface_.Description;
    // The chart is new unless its file already exists or its stem's number part is 1.
    new_chart_ = !Exists(file_) && SplitChartStem(file_.stem().string()).number != 1;
    MarkChanged();
}

// Saves under template rules (the true flags) into the data folder's "modelli". The layout is
// always generated; foreign layout lines and kept sections are not written.
bool TFormGrafico::SaveAsTemplate() {
    if (iface_.DataFolder.empty())
        return false;
    const std::filesystem::path folder = std::filesystem::path(iface_.DataFolder) / "modelli";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    IniFile ini;
    ChartOptions o = CurrentOptions();
    const double today = iface_.Today ? iface_.Today() : 0;
    WriteChartOptions(ini, o, true, today);
    WritePalette(ini, manager_->Palette);
    std::string list;
    for (const std::string& n : WriteStudies(ini, *manager_, true))
        list += (list.empty() ? "" : ",") + n;
    ini.WriteString("OpzGrafico", "Elenco", list);
    LayoutBlock block;
    WriteStudyLayout(block, *manager_);
    std::string error;
    if (!WriteChartFile(folder / "GrDefault.chd", ini, block, &error)) {
        ShowStatus(QStringLiteral("Impossibile salvare il modello: %1")
                       .arg(QString::fromStdString(error)));
        return false;
    }
    ShowStatus(QStringLiteral("Modello salvato"));
    return true;
}

bool TFormGrafico::RestoreFactoryTemplate() {
    // Both the data folder and the program folder are needed.
    if (iface_.DataFolder.empty() || iface_.ProgramFolder.empty())
        return false;
    std::string text, error;
    // The factory template is copied as read, and the copy is written through WriteFileAtomically.
    // A failed read or write is reported with its error.
    if (!ReadWholeFile(TemplatePath(iface_.ProgramFolder), text, &error) ||
        !WriteFileAtomically(TemplatePath(iface_.DataFolder), text, &error)) {
        ShowStatus(QStringLiteral("Impossibile ripristinare il modello: %1")
                       .arg(QString::fromStdString(error)));
        return false;
    }
    ShowStatus(QStringLiteral("Modello originale ripristinato"));
    return true;
}

// Offers three buttons and handles the choice in buttonClicked after open returns. "Annulla"
// matches neither captured button, so it does nothing.
void TFormGrafico::OpenTemplateQuestion() {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Imposta modello"),
                                QStringLiteral("Usare questo grafico come modello dei nuovi "
                                               "grafici, o ripristinare il modello originale?"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("ImpostaModello"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* use = box->addButton(QStringLiteral("Usa questo grafico"), QMessageBox::AcceptRole);
    QPushButton* factory =
        box->addButton(QStringLiteral("Ripristina originale"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, use, factory](QAbstractButton* b) {
        if (b == use)
            SaveAsTemplate();
        else if (b == factory)
            RestoreFactoryTemplate();
    });
    box->open();
}

} // namespace velq
