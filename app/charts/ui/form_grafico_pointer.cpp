// What the mouse, the keys and drops do over a chart window: picking and highlighting a
// series, the study menu and the general menu, the values hint, pane border drags, study
// deletion, the axis modes and instruments dropped from a grid.
#include "base/cp1252.h"
#include "charts/history/chart_period.h"
#include "charts/history/dropped_rows.h"
#include "charts/model/chart_builder.h"
#include "charts/model/pane_resize.h"
#include "charts/model/series_picking.h"
#include "charts/model/values_hint.h"
#include "charts/ui/chart_output.h"
#include "charts/ui/drawing_painter.h"
#include "charts/ui/form_grafico.h"
#include "qtext/cp1252_qstring.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <cmath>
#include <memory>

namespace velq {
namespace {

// Pixels around the pointer within which a series counts as under it.
constexpr double kPickTolerance = 4;

// The instrument of a drag holding exactly one grid row.
std::optional<DroppedInstrument> SingleRow(const QMimeData* mime) {
    // Only drags carrying the grid-rows format are considered, and SingleDroppedRow decides
    // whether the payload holds exactly one row. The string_view points into payload, which stays
    // alive for the whole call.
    if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(kGridRowsMime)))
        return std::nullopt;
    const QByteArray payload = mime->data(QString::fromLatin1(kGridRowsMime));
    return SingleDroppedRow(
        std::string_view(payload.constData(), static_cast<std::size_t>(payload.size())));
}

// The rectangle is closed, so a point lying exactly on the right or bottom edge counts as inside.
bool Inside(const PlotRect& plot, const QPointF& at) {
    return at.x() >= plot.left && at.x() <= plot.Right() && at.y() >= plot.top &&
           at.y() <= plot.Bottom();
}

} // namespace

// Builds the study popup, the horizontal-axis menu, the general popup, the drop popup and the hint
// window. The axis menu must exist before the general popup adds it. repr_menu_ is only used when
// it was built earlier, so both the Point and Figure entry and the representation submenu depend
// on it being non-null at this point.
void TFormGrafico::BuildPointerMenus(QMenu* chart) {
    // Reads the selection when the action fires, not when the menu is built, and does nothing when
    // no study is selected.
    auto on_selected = [this](void (TFormGrafico::*what)(TStudio*)) {
        return [this, what] {
            if (TStudio* s = SelectedStudy())
                (this->*what)(s);
        };
    };
    // The study menu: its first entry shows the target's title.
    study_popup_ = new QMenu(this);
    study_popup_->setObjectName(QStringLiteral("StudyMenu"));
    // Left empty here: OpenStudyMenu writes the target's title into it on each opening. Disabling
    // it makes it act as a header rather than a command.
    QAction* title = study_popup_->addAction(QString());
    // OpenStudyMenu finds its entries by these object names, so renaming one silently stops its
    // per-opening update.
    title->setObjectName(QStringLiteral("MnuStudyTitle"));
    title->setEnabled(false);
    study_popup_->addSeparator();
    // Unlike the hide entry, properties and delete receive the selection even when it is null.
    // DeleteStudy answers false in that case.
    QAction* props = study_popup_->addAction(QStringLiteral("&Propriet\u00e0..."), this,
                                             [this] { OpenProperties(SelectedStudy()); });
    props->setObjectName(QStringLiteral("MnuProprieta"));
    study_popup_
        ->addAction(QStringLiteral("&Elimina"), this, [this] { DeleteStudy(SelectedStudy()); })
        ->setObjectName(QStringLiteral("MnuElimina"));
    study_popup_
        ->addAction(QStringLiteral("Nascondi studio"), this, on_selected(&TFormGrafico::HideStudy))
        ->setObjectName(QStringLiteral("MnuNascondi"));
    study_popup_
        ->addAction(QStringLiteral("&Visualizza/Nascondi dati"), this,
                    [this] {
                        // The data toggle needs the output window; without it the entry does
                        // nothing, and OpenStudyMenu also disables it.
                        if (output_ != nullptr)
                            output_->ToggleDataFor(SelectedStudy());
                    })
        ->setObjectName(QStringLiteral("MnuDati"));

    // Axis modes.
    axis_menu_ = menuBar()->addMenu(QStringLiteral("Asse &orizzontale"));
    // A QActionGroup is exclusive by default, so checking one axis mode unchecks the other.
    auto* modes = new QActionGroup(axis_menu_);
    QAction* proportional = axis_menu_->addAction(QStringLiteral("&Proporzionale"), this,
                                                  [this] { SetTimeProportional(true); });
    QAction* compact = axis_menu_->addAction(QStringLiteral("&No Gap"), this,
                                             [this] { SetTimeProportional(false); });
    for (QAction* a : {proportional, compact}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    // This is only the initial check state. SetTimeProportional re-syncs the checks by matching
    // the action texts, so those texts must stay identical to the ones used there.
    compact->setChecked(true);
    // Point and figure is an advanced-mode representation.
    if (iface_.Advanced && repr_menu_ != nullptr)
        pf_action_ = repr_menu_->addAction(QStringLiteral("&Point and Figure"), this,
                                           [this] { SetPriceStyle(PriceStyle::PointFigure); });

    // The general menu of a right click without a picked series.
    chart_popup_ = new QMenu(this);
    chart_popup_->setObjectName(QStringLiteral("ChartMenu"));
    // These are the same QAction objects as the chart menu's, so enabling or disabling one shows
    // in both menus.
    chart_popup_->addActions(chart->actions());
    chart_popup_->addSeparator();
    if (repr_menu_ != nullptr)
        chart_popup_->addMenu(repr_menu_);
    chart_popup_->addMenu(axis_menu_);

    // Left empty here; OpenDropMenu clears and refills it on every drop.
    drop_popup_ = new QMenu(this);
    drop_popup_->setObjectName(QStringLiteral("DropMenu"));

    // A frameless tool-tip window parented to the form. It stays hidden until ShowHint. Plain text
    // keeps study titles from being read as rich text.
    hint_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    hint_->setObjectName(QStringLiteral("HintWindow"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setMargin(4);
    hint_->setStyleSheet(
        QStringLiteral("background: #ffffe1; color: black; border: 1px solid gray"));
    hint_->hide();
    // Without accepting drops the canvas never receives the drag events. ClickFocus gives it
    // keyboard focus only after a click.
    canvas_->setAcceptDrops(true);
    canvas_->setFocusPolicy(Qt::ClickFocus);
}

// A selected drawing wins over a highlighted series; otherwise the study is looked up by the
// highlighted series' name.
TStudio* TFormGrafico::SelectedStudy() const {
    if (TStudio* drawing = SelectedDrawing())
        return drawing;
    // ApplyHighlight keeps the index and the key in step, clearing the key when no series matches,
    // so either one being unset means no selection.
    if (selected_series_ < 0 || selected_key_.empty())
        return nullptr;
    return manager_->FindStudyBySeries(selected_key_);
}

// An index outside the model, or a negative one, becomes an empty key, which means deselect.
// Example: Select(-1) with nothing selected gives key "" equal to the current "", with both sides
// not picked, so it returns before any repaint.
void TFormGrafico::Select(int series) {
    const std::string key = series >= 0 && static_cast<std::size_t>(series) < model_.SeriesCount()
                                ? model_.Series(series).name
                                : std::string();
    if (key == selected_key_ && (series >= 0) == (selected_series_ >= 0))
        return;
    selected_key_ = key;
    ApplyHighlight();
    canvas_->Invalidate();
}

// The index is re-derived from the series name, so a selection survives a rebuild that reorders
// series. Every series bearing the name gets pen width 2, but the index kept is the last match.
// When nothing matches, the key is cleared.
void TFormGrafico::ApplyHighlight() {
    selected_series_ = -1;
    for (std::size_t i = 0; i < model_.SeriesCount(); ++i) {
        ChartSeries& s = model_.Series(static_cast<int>(i));
        const bool picked = !selected_key_.empty() && s.name == selected_key_;
        s.pen_width = picked ? 2 : 1;
        if (picked)
            selected_series_ = static_cast<int>(i);
    }
    if (selected_series_ < 0)
        selected_key_.clear();
}

// Security studies are deletable only in advanced mode; any other study is always deletable.
bool TFormGrafico::MayDelete(const TStudio& study) const {
    return iface_.Advanced || !study.IsSecurity();
}

// The wording depends on whether any other study depends on this one. The returned value is true
// only when Ask calls back with yes before returning. A later answer can still remove the study,
// but by then this call has already returned false.
bool TFormGrafico::DeleteStudy(TStudio* study) {
    if (study == nullptr || !MayDelete(*study))
        return false;
    bool dependents = false;
    // The loop does not stop at the first dependent; it only needs to know whether one exists.
    for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
        const TStudio* other = manager_->StudyAt(i);
        if (other != study && manager_->DependsOn(*other, *study))
            dependents = true;
    }
    const std::string title = manager_->Title(*study);
    const std::string question =
        dependents ? "L'eliminazione dello studio \"" + title +
                         "\" comporta l'eliminazione di tutti gli studi collegati a esso: "
                         "procedere ugualmente con l'eliminazione del titolo?"
                   : "Si conferma l'eliminazione dello studio \"" + title + "\"?";
    // Nothing is removed without the user's answer. The answer may come later (the question
    // box does not block): the study is looked up again by name then.
    if (!iface_.Ask)
        return false;
    // Shared so the flag outlives this call if the answer comes late. QPointer turns a callback
    // arriving after the form is destroyed into a no-op.
    auto removed = std::make_shared<bool>(false);
    QPointer<TFormGrafico> self(this);
    iface_.Ask(question, [self, removed, name = study->Name()](bool yes) {
        if (yes && self)
            *removed = self->RemoveStudyNow(self->manager_->FindStudy(name));
    });
    return *removed;
}

// Deselects before removing so no highlight or selected index refers to a series that is about to
// go. If the manager refuses the removal, nothing else changes.
bool TFormGrafico::RemoveStudyNow(TStudio* study) {
    if (study == nullptr)
        return false;
    Select(-1);
    if (!manager_->RemoveStudy(study))
        return false;
    MarkChanged();
    // Panes are laid out again from the first one, and the data list's choices are refilled,
    // before the caches are dropped and the chart is rebuilt.
    manager_->Relayout(0);
    if (output_ != nullptr)
        output_->RefillChoices();
    model_.InvalidateCaches();
    Rebuild();
    return true;
}

// The study stays in the manager, only invisible. It is deselected first because its series leave
// the picture.
void TFormGrafico::HideStudy(TStudio* study) {
    if (study == nullptr)
        return;
    Select(-1);
    manager_->SetVisible(*study, false);
    MarkChanged();
    Rebuild();
}

// Entries are updated on every opening because the target study changes between clicks. The title
// is converted from CP1252, Delete follows MayDelete, and the data toggle is off for interactive
// studies or when there is no output window.
void TFormGrafico::OpenStudyMenu(const QPoint& global) {
    TStudio* s = SelectedStudy();
    if (s == nullptr)
        return;
    for (QAction* a : study_popup_->actions()) {
        const QString name = a->objectName();
        if (name == QStringLiteral("MnuStudyTitle"))
            a->setText(FromCp(manager_->Title(*s)));
        else if (name == QStringLiteral("MnuElimina"))
            a->setEnabled(MayDelete(*s));
        else if (name == QStringLiteral("MnuDati"))
            a->setEnabled(output_ != nullptr && !s->IsInteractive());
    }
    study_popup_->popup(global);
}

void TFormGrafico::OpenChartMenu(const QPoint& global) {
    chart_popup_->popup(global);
}

// On the proportional axis x already is the date value. On the No Gap axis x is a point index:
// 12.6 rounds to 13 and is converted through the main history.
double TFormGrafico::TimeAt(double x) const {
    return time_proportional_ ? x : histories_.Main().IndexToDate(std::round(x));
}

// Only visible, non-interactive studies that sit in a pane and have at least one visible line with
// a series contribute. The time part stays empty when the main history has no points.
QString TFormGrafico::HintTextAt(const QPointF& at) const {
    std::vector<HintStudy> studies;
    for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
        const TStudio& s = *manager_->StudyAt(i);
        if (!s.Visible || s.IsInteractive() || manager_->PaneOwnerOf(s) == nullptr)
            continue;
        HintStudy study;
        study.title = manager_->Title(s);
        for (const TStudioSeries& line : s.Lines)
            if (line.Visible && line.Series != nullptr)
                study.lines.push_back(
                    {line.Caption, KindOfLine(line.Kind, price_style_), line.Series});
        if (!study.lines.empty())
            studies.push_back(std::move(study));
    }
    // Both the primary x and the secondary x of the same pixel are handed to the hint builder.
    const double x = model_.PixelToX(at.x());
    const std::string time = histories_.Main().PointCount() > 0
                                 ? FormatOleDate(TimeAt(x), HintTimeFormat(histories_.Period()))
                                 : std::string();
    const std::string text =
        BuildValuesHint(studies, x, model_.PixelToSecondX(at.x()), time, time_proportional_);
    QString shown = FromCp(text);
    // The text is normalised to bare line feeds and trimmed, so an empty result makes ShowHint do
    // nothing.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown.trimmed();
}

// Uses the available area of the screen under the pointer, falling back to the window's screen and
// then to a 4096-pixel square.
void TFormGrafico::ShowHint(const QPoint& global, const QString& text) {
    if (text.isEmpty())
        return;
    hint_->setText(text);
    const QScreen* screen = QGuiApplication::screenAt(global);
    if (screen == nullptr)
        screen = this->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
    // Caps the width before adjustSize so the label cannot come out wider than the screen area.
    hint_->setMaximumWidth(area.width());
    hint_->adjustSize();
    // The hint is placed 12 pixels right of and 16 pixels below the pointer, then pulled back
    // inside the area. Example: area right 1919, hint width 300, pointer x 1800 gives 1812,
    // clamped to 1619.
    QPoint pos = global + QPoint(12, 16);
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() - hint_->width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() - hint_->height())));
    hint_->move(pos);
    hint_->show();
}

// Delete applies to a selected study or drawing. Escape cancels a drawing being placed and hides
// the hint. Every other key goes to QMainWindow.
void TFormGrafico::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && SelectedStudy() != nullptr) {
        // The pointer is taken before deselecting, because after Select(-1) SelectedStudy may no
        // longer return the series' study.
        TStudio* s = SelectedStudy();
        Select(-1);
        DeleteStudy(s);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (drawings_->Placing() != nullptr)
            CancelDrawing();
        hint_->hide();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Nothing happens when the mode does not change. Otherwise the check marks are re-synced by action
// text, and the rest follows because every x value changes meaning.
void TFormGrafico::SetTimeProportional(bool on) {
    if (on == time_proportional_)
        return;
    time_proportional_ = on;
    MarkChanged();
    for (QAction* a : axis_menu_->actions())
        if (a->isCheckable())
            a->setChecked(a->text() ==
                          (on ? QStringLiteral("&Proporzionale") : QStringLiteral("&No Gap")));
    // Every x changes meaning: the security lines are rewritten and everything recomputed.
    manager_->Host().SetTimeIsDate(on);
    // Each set of the main history is recomputed with a reset for the new axis.
    for (TMyDataSet* set : histories_.Main().Sets())
        manager_->RecalcSecurity(*set, kRecalcReset);
    // Drawings keep their dates; their point numbers are found again for the new axis.
    drawings_->ResetDrawings();
    // A zoom range is dropped because its x values belong to the old axis. The width is reset to 0
    // unless it is fixed.
    zoomed_ = false;
    width_ = fixed_width_ ? width_ : 0;
    model_.InvalidateCaches();
    Rebuild();
    setWindowTitle(Title());
}

// Returns null when the manager will not create the security study. An empty placement leaves the
// study where the manager puts it, which is the drop menu's independent-axis choice.
TStudio* TFormGrafico::AddSecurity(const std::string& code, const std::string& description,
                                   const std::string& placement) {
    TStudio* s = manager_->AddStudy("SEC");
    if (s == nullptr)
        return nullptr;
    s->Code = code;
    s->Description = description;
    s->Period = histories_.Period();
    if (!placement.empty())
        manager_->SetPlacement(*s, placement);
    // The current price style is applied across the manager again, so the new study is drawn like
    // the others.
    ApplyPriceStyle(*manager_, price_style_);
    manager_->Activate(*s);
    TakeSecurityData(code, description);
    model_.InvalidateCaches();
    Rebuild();
    return s;
}

// A security now shown by a study: its history (computed from what is already there), a
// request for its data, and its entry in the data list's choices.
void TFormGrafico::TakeSecurityData(const std::string& code, const std::string& description) {
    // When Add yields no set, the description and the recalculation are skipped; the data request
    // and the choices refill still happen.
    if (TMyDataSet* set = histories_.Main().Add(code)) {
        set->Description = description;
        manager_->RecalcSecurity(*set, kRecalcReset);
    }
    if (iface_.Link != nullptr)
        iface_.Link->RequestData(histories_, code, false);
    if (output_ != nullptr)
        output_->RefillChoices();
}

bool TFormGrafico::ReplaceSecurity(TStudio& study, const std::string& code,
                                   const std::string& description) {
    // Only security studies can change instrument, and an empty code is refused.
    if (!study.IsSecurity() || code.empty())
        return false;
    const std::string old = study.Code;
    study.Code = code;
    study.Description = description;
    // The old history goes when no study shows it any more.
    const std::vector<std::string> codes = manager_->SecurityCodes();
    if (old != code && std::find(codes.begin(), codes.end(), old) == codes.end())
        histories_.Main().Remove(old);
    TakeSecurityData(code, description);
    // Panes are laid out again only when this study owns one.
    if (manager_->OwnsPane(study))
        manager_->Relayout(0);
    model_.InvalidateCaches();
    Rebuild();
    return true;
}

// The menu is rebuilt from scratch on every drop. The chart's instrument is the part of
// iface_.Code before the first '-', or the whole code if there is none, so "ABC-1" compares as
// "ABC".
void TFormGrafico::OpenDropMenu(const QPoint& global, const QPointF& at, const std::string& code,
                                const std::string& description) {
    drop_popup_->clear();
    const std::string chart_code = iface_.Code.substr(0, iface_.Code.find('-'));
    const bool other = code != chart_code;
    const bool any_study = manager_->StudyCount() > 0;
    QAction* defaults =
        drop_popup_->addAction(QStringLiteral("Sostituisci grafico con parametri di default"), this,
                               [this, code, description] {
                                   if (iface_.ReplaceChart)
                                       iface_.ReplaceChart(this, code, description);
                               });
    // Replacing with default parameters needs a different instrument and a ReplaceChart handler.
    defaults->setEnabled(other && static_cast<bool>(iface_.ReplaceChart));
    QAction* same =
        drop_popup_->addAction(QStringLiteral("Sostituisci grafico con stessi parametri"), this,
                               [this, code, description] {
                                   // The chart as it stands stays in its own file first.
                                   if (!ChartFile().empty())
                                       SaveChart();
                                   // Only security studies whose code equals the chart's whole
                                   // current code are switched to the dropped instrument.
                                   const std::string previous = iface_.Code;
                                   for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
                                       TStudio* s = manager_->StudyAt(i);
                                       if (s->IsSecurity() && s->Code == previous)
                                           ReplaceSecurity(*s, code, description);
                                   }
                                   iface_.Code = code;
                                   iface_.Description = description;
                                   // The chart's code and description are updated before
                                   // ContinueUnderInstrumentFile and the title refresh.
                                   ContinueUnderInstrumentFile();
                                   setWindowTitle(Title());
                                   show();
                               });
    same->setEnabled(other);

    // Each entry shows a title followed by the study name in parentheses; studies of value type 5
    // use the short title.
    auto label = [this](const TStudio& s) {
        const std::string title =
            s.ValueType() == 5 ? manager_->ShortTitle(s, false) : manager_->Title(s);
        return FromCp(title) + QStringLiteral(" (") + FromCp(s.Name()) + QStringLiteral(")");
    };
    // Lists security studies whose title differs from the dropped description. Each entry captures
    // the study name and looks it up again when chosen, because the study may be gone by then.
    QMenu* replace = drop_popup_->addMenu(QStringLiteral("Sostituisci studio"));
    for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
        TStudio* s = manager_->StudyAt(i);
        if (!s->IsSecurity() || manager_->Title(*s) == description)
            continue;
        const std::string name = s->Name();
        replace->addAction(label(*s), this, [this, name, code, description] {
            if (TStudio* target = manager_->FindStudy(name))
                ReplaceSecurity(*target, code, description);
        });
    }
    // The submenu stays disabled when it has no entries.
    replace->setEnabled(any_study && !replace->actions().isEmpty());

    // The pane under the drop point.
    const TStudio* pane = nullptr;
    // PaneStart and PaneEnd are percentages of the plot height. Example: top 20, height 400, start
    // 50, end 75 gives 220 to 320. Where ranges meet, the later owner wins because the loop does
    // not stop.
    for (TStudio* owner : manager_->PaneOwners()) {
        const double top = model_.Plot().top + model_.Plot().height * owner->PaneStart / 100;
        const double bottom = model_.Plot().top + model_.Plot().height * owner->PaneEnd / 100;
        if (at.y() >= top && at.y() <= bottom)
            pane = owner;
    }
    const std::string target = pane != nullptr ? pane->Name() : std::string();
    QAction* placed = drop_popup_->addAction(
        pane != nullptr ? QStringLiteral("Asse ") + label(*pane) : QStringLiteral("Collocazione"),
        this, [this, code, description, target] { AddSecurity(code, description, target); });
    // Placing on an existing axis needs a pane under the drop point.
    placed->setEnabled(any_study && pane != nullptr);
    // An independent axis is always offered, using an empty placement.
    drop_popup_->addAction(QStringLiteral("Asse indipendente"), this,
                           [this, code, description] { AddSecurity(code, description, {}); });
    drop_popup_->popup(global);
}

// ---- the canvas ----

int ChartCanvas::PaneBorderAt(const QPointF& at) const {
    // Borders are only grabbed right of the plot, in the axis area. The negated test also rejects
    // a NaN height.
    const PlotRect& plot = form_.model_.Plot();
    if (at.x() <= plot.Right() || !(plot.height > 0))
        return -1;
    std::vector<double> ends;
    for (const TStudio* owner : form_.manager_->PaneOwners())
        ends.push_back(plot.top + plot.height * owner->PaneEnd / 100);
    // The ends are pixel positions in pane-owner order; the result indexes that order, or is -1
    // when no border is near.
    return PaneBorderNear(ends, at.y());
}

// Clears the per-press state first. A press while a drawing is being placed goes entirely to the
// drawing; any button other than the left cancels it.
void ChartCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    press_x_.reset();
    hint_anchor_.reset();
    drawing_press_ = false;
    // While a drawing is being placed the mouse is its own: no zoom, no picking.
    if (form_.drawings_->Placing() != nullptr) {
        drawing_press_ = true;
        if (event->button() == Qt::LeftButton) {
            form_.drawings_->MouseDown(int(std::lround(at.x())), int(std::lround(at.y())));
            form_.AfterDrawingStep();
        } else {
            form_.CancelDrawing();
        }
        return;
    }
    // Clearing before picking is what makes a click on an empty spot deselect.
    form_.Select(-1);
    form_.SelectDrawing(nullptr);
    form_.hint_->hide();
    // Drawings are picked before series, both within kPickTolerance pixels. A right press on a
    // series selects it, so its release opens the study menu.
    if (Inside(form_.model_.Plot(), at)) {
        if (TStudio* d = form_.drawings_->DrawingAt(int(std::lround(at.x())),
                                                    int(std::lround(at.y())), kPickTolerance)) {
            form_.SelectDrawing(d);
            return;
        }
        const int picked = PickSeries(form_.model_, PixelPoint{at.x(), at.y()}, kPickTolerance);
        if (picked >= 0) {
            form_.Select(picked);
            // A left press on a series can still start a zoom drag, but it sets no hint anchor, so
            // it never shows the hint.
            if (event->button() == Qt::LeftButton)
                press_x_ = at.x();
            return;
        }
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Outside a picked series, a left press near a pane border starts a resize instead of a zoom
    // or hint.
    const int border = PaneBorderAt(at);
    if (border >= 0) {
        resized_pane_ = border;
        return;
    }
    // The zoom start and the hint anchor are recorded even outside the plot; the release checks
    // the position again.
    press_x_ = at.x();
    hint_anchor_ = at;
}

// Any move clears the hint anchor, so the click's hint only appears when no move arrives between
// press and release.
void ChartCanvas::mouseMoveEvent(QMouseEvent* event) {
    const PlotRect& plot = form_.model_.Plot();
    const QPointF at = event->position();
    hint_anchor_.reset();
    pointer_ = at;
    if (form_.drawings_->Placing() != nullptr) {
        // The rubber band follows the pointer over the cached layer: where it was and where
        // it goes are repainted, nothing else.
        DisplayList overlay;
        // Only the old and new overlay regions are repainted, so the previous rubber band is
        // erased without redrawing the whole chart.
        form_.drawings_->PaintOverlay(overlay, int(std::lround(at.x())), int(std::lround(at.y())));
        const QRegion now = DisplayListRegion(plot, overlay);
        update(overlay_region_ | now);
        overlay_region_ = now;
    }
    if (Inside(plot, at)) {
        // A visible hint follows the pointer. An empty text keeps the previous one rather than
        // blanking it.
        if (form_.hint_->isVisible()) {
            const QString text = form_.HintTextAt(at);
            if (!text.isEmpty()) {
                form_.hint_->setText(text);
                form_.hint_->adjustSize();
            }
        }
    }
    // The crosshair is hidden whenever the pointer is outside the plot.
    MoveCrosshair(Inside(plot, at) ? std::optional<QPointF>(at) : std::nullopt);
    // A resize needs a following pane, so the last owner's end is never dragged here. Either
    // DraggedPaneEnd or ResizePane can refuse the position, which leaves the layout unchanged.
    if (at.x() > plot.Right()) {
        const std::vector<TStudio*> owners = form_.manager_->PaneOwners();
        if (resized_pane_ >= 0 && static_cast<std::size_t>(resized_pane_) + 1 < owners.size() &&
            plot.height > 0) {
            TStudio& pane = *owners[static_cast<std::size_t>(resized_pane_)];
            const double next_end = owners[static_cast<std::size_t>(resized_pane_) + 1]->PaneEnd;
            if (const auto end =
                    DraggedPaneEnd(at.y(), plot.top, plot.height, pane.PaneStart, next_end))
                if (form_.manager_->ResizePane(pane, *end)) {
                    form_.MarkChanged();
                    form_.Rebuild();
                }
            setCursor(Qt::SplitVCursor);
        } else if (PaneBorderAt(at) >= 0) {
            setCursor(Qt::SplitVCursor);
        } else {
            unsetCursor();
        }
    } else if (resized_pane_ < 0) {
        unsetCursor();
    }
}

// A release that follows a drawing press only completes the drawing step. A release ending a
// resize does nothing else.
void ChartCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (drawing_press_) {
        drawing_press_ = false;
        if (event->button() == Qt::LeftButton && form_.drawings_->Placing() != nullptr) {
            form_.drawings_->MouseUp(int(std::lround(at.x())), int(std::lround(at.y())));
            form_.AfterDrawingStep();
        }
        return;
    }
    const bool resizing = resized_pane_ >= 0;
    resized_pane_ = -1;
    if (resizing)
        return;
    // A right release opens the study menu when a study or drawing is selected, else the general
    // menu.
    if (event->button() == Qt::RightButton) {
        if (form_.SelectedStudy() != nullptr)
            form_.OpenStudyMenu(event->globalPosition().toPoint());
        else
            form_.OpenChartMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<double> x0 = press_x_;
    press_x_.reset();
    // Moving more than 3 pixels zooms. Example: press 100, release 104 zooms 100 to 104; release
    // 102 falls through to the hint.
    if (x0 && std::fabs(at.x() - *x0) > 3) {
        form_.ZoomPixels(*x0, at.x());
        return;
    }
    // The hint needs the release inside the plot, no selected series and an anchor that no move
    // has cleared.
    if (Inside(form_.model_.Plot(), at) && form_.SelectedSeries() < 0 && hint_anchor_)
        form_.ShowHint(event->globalPosition().toPoint(), form_.HintTextAt(at));
}

// Forgets the pointer and hides the crosshair when it leaves the canvas.
void ChartCanvas::leaveEvent(QEvent*) {
    pointer_.reset();
    MoveCrosshair(std::nullopt);
}

// Only a drag holding exactly one grid row is accepted.
void ChartCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (SingleRow(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Re-checked on each move so the acceptance stays in step with dragEnterEvent.
void ChartCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (SingleRow(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Anything other than a single grid row is refused.
void ChartCanvas::dropEvent(QDropEvent* event) {
    const auto row = SingleRow(event->mimeData());
    if (!row) {
        event->ignore();
        return;
    }
    // The drop is accepted before the mode check, so in basic mode it is taken and nothing
    // follows.
    event->acceptProposedAction();
    // The drop menu belongs to the advanced mode.
    if (!form_.iface_.Advanced)
        return;
    // The menu opens at the global position, while the local position picks the pane under the
    // drop.
    form_.OpenDropMenu(mapToGlobal(event->position().toPoint()), event->position(), row->code,
                       row->description);
}

} // namespace velq
