/*
 * Implements the chart window and its canvas. The constructor sets the history ranges and period,
 * creates the study manager and drawing services, and lays out the canvas over a horizontal scroll
 * bar. It then starts a one-second refresh timer, builds the menus, and loads the chart file or
 * falls back to price and volume studies. Last, it registers with the data link and requests every
 * security. OnDataReady fully recomputes the changed sets and rebuilds the model; the refresh
 * timer folds in live changes only after the first arrival. Rebuild, SetUpScroll, ApplyWindow and
 * FitAll lead from the studies to the visible x window and its vertical fit. The canvas caches the
 * painted chart in an image and repaints only crosshair bands over it.
 */
#include "charts/ui/form_grafico.h"

#include "base/cp1252.h"
#include "charts/history/chart_period.h"
#include "charts/studies/fixed_text.h"
#include "charts/ui/chart_output.h"
#include "charts/ui/drawing_painter.h"
#include "qtext/cp1252_qstring.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>

namespace velq {
namespace {

long long NextHandle() {
    // A process-wide counter starting at 1000 gives each window's histories its own handle; it is
    // atomic, so concurrent calls never share a value.
    static std::atomic<long long> next{1000};
    return next++;
}

} // namespace

TFormGrafico::TFormGrafico(TGrafInterface iface, QWidget* parent)
    : QMainWindow(parent), iface_(std::move(iface)), histories_(NextHandle()) {
    // The form does not delete itself on close by default; ChartWindows turns the attribute on for
    // the windows it opens.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Today's date is floored to its day; it is 0 without a clock. The intraday and daily ranges
    // reach back IntradayDays and DailyDays from it.
    const double today = std::floor(iface_.Today ? iface_.Today() : 0);
    histories_.ranges = {today - iface_.IntradayDays, today, today - iface_.DailyDays, today};
    // An unknown period falls back to one minute.
    histories_.SetPeriod(FindPeriod(iface_.Period) ? iface_.Period : kPeriodMinute);

    // Compact axis: a bar's x is its index.
    manager_ =
        std::make_unique<TStudioManager>(*iface_.Types, iface_.Advanced, StudyHostOptions{false});
    drawings_ = std::make_unique<DrawingServices>(*manager_, model_);
    manager_->Palette = {0x00A00000, 0x000000C0, 0x00008000, 0x00C000C0, 0x00808000,
                         0x00004080, 0x00800080, 0x00008080, 0x00404040, 0x00FF8000};

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    canvas_ = new ChartCanvas(*this);
    scroll_ = new QScrollBar(Qt::Horizontal, central);
    scroll_->setEnabled(false);
    layout->addWidget(canvas_, 1);
    layout->addWidget(scroll_);
    setCentralWidget(central);
    resize(900, 600);

    // Scroll-bar moves are debounced: each valueChanged restarts this 150 ms single-shot timer, so
    // a drag re-windows the chart once, 150 ms after the last move. A disabled bar ignores the
    // timeout.
    timer_scroll_.setSingleShot(true);
    timer_scroll_.setInterval(150);
    connect(&timer_scroll_, &QTimer::timeout, this, [this] {
        timer_scroll_.stop();
        if (scroll_->isEnabled())
            ApplyWindow();
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { timer_scroll_.start(); });
    // Live trades are folded into the studies at most once a second; see OnRefreshTimer.
    timer_refresh_.setInterval(1000);
    connect(&timer_refresh_, &QTimer::timeout, this, &TFormGrafico::OnRefreshTimer);
    timer_refresh_.start();

    BuildMenus();
    // The chart's own file, a legacy one or the template; without any, the instrument's
    // price and volume.
    if (!OpenChartFile()) {
        // The SEC study takes the instrument, the period and the price style. When AddStudy
        // returns null, that study is skipped.
        if (TStudio* sec = manager_->AddStudy("SEC")) {
            sec->Code = iface_.Code;
            sec->Description = iface_.Description;
            sec->Period = histories_.Period();
            ApplyPriceStyle(*manager_, price_style_);
            manager_->Activate(*sec);
        }
        if (TStudio* vol = manager_->AddStudy("VOL")) {
            vol->Code = iface_.Code;
            vol->Description = iface_.Description;
            manager_->Activate(*vol);
        }
    }
    output_ = new ChartOutput(*this);
    setWindowTitle(Title());
    // Registration comes before the first request, so the answer reaches OnDataReady. Without a
    // link no data arrives, completions_ stays 0 and the refresh timer stays idle.
    if (iface_.Link != nullptr) {
        iface_.Link->Register(histories_, [this](bool matched) { OnDataReady(matched); });
        RequestAll(false);
    }
    Rebuild();
}

TFormGrafico::~TFormGrafico() {
    // Unregisters here too, for a window deleted without a close, as the ChartWindows destructor
    // does with open windows.
    if (iface_.Link != nullptr)
        iface_.Link->Unregister(histories_);
}

void TFormGrafico::closeEvent(QCloseEvent* event) {
    // With unsaved changes on a chart that has a file, the close is refused and the save question
    // is asked instead; a later close goes through only once close_confirmed_ is set. A chart
    // without a file closes without asking.
    if (changed_ && !close_confirmed_ && !file_.empty()) {
        event->ignore();
        AskSaveAtClose();
        return;
    }
    // The refresh timer stops and the window unregisters before Qt deletes it, so no data arrives
    // in between.
    timer_refresh_.stop();
    if (iface_.Link != nullptr)
        iface_.Link->Unregister(histories_);
    event->accept();
}

QString TFormGrafico::Title() const {
    const PeriodInfo* p = FindPeriod(histories_.Period());
    // Example: code "ENI" with no description reads "Grafico di ENI (period name) - No Gap",
    // followed by "  [Predef.]" when the file stem's number is 1.
    QString title = QString::fromUtf8(time_proportional_ ? "Grafico di %1 (%2) - Proporzionale"
                                                         : "Grafico di %1 (%2) - No Gap")
                        .arg(FromCp(iface_.Description.empty() ? iface_.Code : iface_.Description),
                             QString::fromStdString(std::string(p ? p->name : "")));
    // A chart without its own file yet is new; an instrument's "-1" chart is its default.
    if (new_chart_)
        title += QStringLiteral("  [Nuovo]");
    else if (SplitChartStem(file_.stem().string()).number == 1)
        title += QStringLiteral("  [Predef.]");
    return title;
}

void TFormGrafico::BuildMenus() {
    QMenu* chart = menuBar()->addMenu(QStringLiteral("&Grafico"));
    chart->addAction(QStringLiteral("&Annulla zoom"), this, &TFormGrafico::UndoZoom);
    chart->addAction(QStringLiteral("Aggiorna"), QKeySequence(Qt::Key_F5), this,
                     [this] { RequestAll(true); });
    chart->addAction(QStringLiteral("&Preferenze ..."), this, [this] { OpenPreferences(0); })
        ->setObjectName(QStringLiteral("ActionPreferenze"));
    chart->addAction(QStringLiteral("Periodo..."), this, [this] { OpenPreferences(1); })
        ->setObjectName(QStringLiteral("ActionPeriodo"));
    study_menu_ = chart->addMenu(QStringLiteral("Aggiungi studio"));
    // Interactive types never appear, and without Advanced only types whose ValueType is 7 do. A
    // separator goes after the first four entries in advanced mode, after the first one otherwise.
    int entries = 0;
    for (std::size_t i = 0; i < iface_.Types->Count(); ++i) {
        const TTypeStudio* t = iface_.Types->TypeAt(i);
        if (t->IsInteractive() || (!iface_.Advanced && t->Record.ValueType != 7))
            continue;
        if (entries == (iface_.Advanced ? 4 : 1))
            study_menu_->addSeparator();
        const std::string code = t->Code();
        QAction* a =
            study_menu_->addAction(QString::fromStdString(std::string(BoundedText(t->Record.Name))),
                                   this, [this, code] { AddStudy(code); });
        // Each entry's object name carries its study code.
        a->setObjectName(QStringLiteral("MnuSubItem") + QString::fromStdString(code));
        ++entries;
    }
    BuildDrawMenu(chart);
    chart->addSeparator();
    chart->addAction(QStringLiteral("Imposta &modello..."), this, [this] { OpenTemplateQuestion(); })
        ->setObjectName(QStringLiteral("ActionImpostaModello"));
    QAction* save = chart->addAction(QStringLiteral("&Salva"), this, [this] { SaveChart(); });
    save->setObjectName(QStringLiteral("ActionSalva"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Save As exists only in advanced mode.
    if (iface_.Advanced) {
        QAction* save_as = chart->addAction(QStringLiteral("&Salva con nome ..."), this,
                                            [this] { OpenSaveAsDialog(); });
        save_as->setObjectName(QStringLiteral("ActionSalvaConNome"));
    }
    chart->addAction(QStringLiteral("C&hiudi"), this, &QWidget::close);
    QMenu* repr = menuBar()->addMenu(QStringLiteral("&Rappresentazione"));
    repr->addAction(QStringLiteral("&Curva"), this, [this] { SetPriceStyle(PriceStyle::Line); });
    repr->addAction(QStringLiteral("Candele/&Barre"), this,
                    [this] { SetPriceStyle(PriceStyle::Candles); });
    repr->addAction(QStringLiteral("&Area"), this, [this] { SetPriceStyle(PriceStyle::Area); });
    repr_menu_ = repr;
    BuildPointerMenus(chart);
}

TStudio* TFormGrafico::AddStudy(const std::string& code) {
    // A new study charts the window's instrument and takes the SEC study's first line as its first
    // input. If activation fails, null comes back and the chart is not marked changed.
    TStudio* s = manager_->AddStudy(code);
    if (s == nullptr)
        return nullptr;
    s->Code = iface_.Code;
    manager_->LinkFirstInput(*s, "SEC1_Line_1");
    if (!manager_->Activate(*s))
        return nullptr;
    MarkChanged();
    model_.InvalidateCaches();
    Rebuild();
    return s;
}

void TFormGrafico::RequestAll(bool force) {
    if (iface_.Link == nullptr)
        return;
    // Each security the studies use gets a data set in the main collection, with the window's
    // description, and a request. force is true only from the Aggiorna command (F5).
    for (const std::string& code : manager_->SecurityCodes()) {
        if (TMyDataSet* set = histories_.Main().Add(code))
            set->Description = iface_.Description;
        iface_.Link->RequestData(histories_, code, force);
    }
}

void TFormGrafico::SetPeriod(int period) {
    // Unknown or unchanged periods are ignored. Otherwise the zoom is dropped and every security
    // is requested again for the new period.
    if (FindPeriod(period) == nullptr || period == histories_.Period())
        return;
    histories_.SetPeriod(period);
    MarkChanged();
    setWindowTitle(Title());
    zoomed_ = false;
    RequestAll(false);
}

void TFormGrafico::SetPriceStyle(PriceStyle style) {
    // Only a different style marks the chart changed, but the style is applied again and the model
    // rebuilt in every case.
    if (style != price_style_)
        MarkChanged();
    price_style_ = style;
    ApplyPriceStyle(*manager_, style);
    Rebuild();
}

void TFormGrafico::OnDataReady(bool /*periods_matched*/) {
    // Each completed answer recomputes every set flagged Changed from scratch. The codes
    // TakeChanged returns are then discarded, since the full recalculation already covers them.
    ++completions_;
    for (TMyDataSet* set : histories_.Main().Sets())
        if (set->Changed)
            manager_->RecalcSecurity(*set, kRecalcReset);
    // Drawings find their dates in the new data.
    drawings_->ResetDrawings();
    histories_.TakeChanged();
    model_.InvalidateCaches();
    Rebuild();
    emit DataCompleted();
}

void TFormGrafico::OnRefreshTimer() {
    // The check leaves live changes pending until the first answer has arrived. After that, each
    // tick recomputes in live mode only the sets whose codes TakeChanged returns and that exist in
    // the main collection. It re-windows through SetUpScroll without rebuilding the model.
    if (completions_ == 0)
        return; // the first full computation comes with the data
    bool any = false;
    for (const std::string& code : histories_.TakeChanged())
        if (const TMyDataSet* set = histories_.Main().FindSet(code)) {
            manager_->RecalcSecurity(*set, kRecalcLive);
            any = true;
        }
    if (!any)
        return;
    ++live_refreshes_;
    SetUpScroll(std::nullopt);
    emit Refreshed();
}

void TFormGrafico::Rebuild() {
    // The model is rebuilt from the studies and sized to the canvas, then the highlight and the
    // second axis are applied before the x window is set up again.
    BuildChartModel(*manager_, model_, price_style_);
    model_.SetPlot(PlotFor(canvas_->width(), canvas_->height(), style_));
    ApplyHighlight();
    // The second axis (point-and-figure columns, side bars) always shows all it holds.
    double lo = 0, hi = 0;
    if (model_.SecondDataXRange(lo, hi))
        model_.SetSecondXRange(lo, hi);
    SetUpScroll(std::nullopt);
}

WindowUnit TFormGrafico::Unit() const {
    return UnitFor(time_proportional_, histories_.Period());
}

void TFormGrafico::SetUpScroll(std::optional<double> position) {
    double lo = 0, hi = 0;
    // Without data the x range becomes 0..1, and only a repaint follows.
    if (!model_.DataXRange(lo, hi)) {
        model_.SetXRange(0, 1);
        canvas_->Invalidate();
        return;
    }
    data_min_ = lo;
    data_max_ = hi;
    const bool was_at_max = scroll_->value() == scroll_->maximum();
    const ScrollSetup s =
        SetUpScrollBar(Unit(), lo, hi, width_, fixed_width_, zoomed_, position, was_at_max);
    {
        // Signals are blocked while the bar is set, so setValue does not start the scroll timer.
        const QSignalBlocker block(scroll_);
        scroll_->setEnabled(s.enabled);
        if (s.enabled) {
            scroll_->setRange(static_cast<int>(s.minimum), static_cast<int>(s.maximum));
            // The page step is the window width in units, at least 1.
            scroll_->setPageStep(static_cast<int>(std::max<long long>(1, width_)));
            scroll_->setValue(static_cast<int>(s.position));
        }
    }
    if (!s.enabled) {
        // The whole data with half a bar either side.
        model_.SetXRange(lo - HalfBar(), hi + HalfBar());
        FitAll();
        return;
    }
    ApplyWindow();
}

void TFormGrafico::ApplyWindow() {
    // WindowAt turns the scroll value into a window of width_ units counted from data_min_. It is
    // widened by half a bar on each side, as the whole-data case is.
    const XWindow w = WindowAt(Unit(), data_min_, scroll_->value(), width_);
    model_.SetXRange(w.lo - HalfBar(), w.hi + HalfBar());
    FitAll();
}

void TFormGrafico::FitAll() {
    // The vertical fit covers exactly the current x range; the canvas's cached image is then
    // discarded.
    model_.FitVertical(model_.XMin(), model_.XMax());
    canvas_->Invalidate();
}

bool TFormGrafico::ZoomPixels(double x_pressed, double x_released) {
    // The two pixels become x values. When ZoomWidth refuses, nothing changes; otherwise the new
    // width is kept and the bar is placed at the release point b.
    const double a = model_.PixelToX(x_pressed), b = model_.PixelToX(x_released);
    const auto w = ZoomWidth(Unit(), a, b);
    if (!w)
        return false;
    width_ = *w;
    zoomed_ = true;
    SetUpScroll(b);
    return true;
}

void TFormGrafico::UndoZoom() {
    zoomed_ = false;
    {
        // The bar is moved to its maximum with signals blocked, so no timer re-window is left
        // pending before SetUpScroll runs.
        const QSignalBlocker block(scroll_);
        scroll_->setValue(scroll_->maximum());
    }
    SetUpScroll(std::nullopt);
}

void TFormGrafico::SetFixedWidth(bool fixed, long long width) {
    fixed_width_ = fixed;
    width_ = width;
    {
        const QSignalBlocker block(scroll_);
        scroll_->setValue(scroll_->maximum());
    }
    SetUpScroll(std::nullopt);
}

std::string TFormGrafico::TimeLabel(double x, double previous) const {
    const TMyDataCollection& c = histories_.Main();
    const double n = static_cast<double>(c.PointCount());
    if (n == 0)
        return std::string();
    // In proportional mode x is already a date. In no-gap mode x is a bar index rounded to the
    // nearest bar, and nothing is labelled outside -0.5..n-0.5. Example: with n = 100, x = 99.4
    // labels bar 99 and x = 99.6 gives an empty label.
    if (time_proportional_) {
        std::optional<double> prev;
        if (std::isfinite(previous))
            prev = previous;
        return TimeAxisLabel(x, prev, !IsIntraday(histories_.Period()));
    }
    if (x < -0.5 || x > n - 0.5)
        return std::string();
    const double when = c.IndexToDate(std::round(x));
    std::optional<double> prev;
    if (std::isfinite(previous) && previous >= -0.5)
        prev = c.IndexToDate(std::round(previous));
    return TimeAxisLabel(when, prev, !IsIntraday(histories_.Period()));
}

std::pair<QString, QString> TFormGrafico::CrosshairTexts(const QPointF& at) const {
    const PlotRect& plot = model_.Plot();
    // The texts are empty outside the plot or when there are no axes.
    if (at.x() < plot.left || at.x() > plot.Right() || at.y() < plot.top ||
        at.y() > plot.Bottom() || model_.AxisCount() == 0)
        return {};
    std::vector<int> axes;
    for (std::size_t i = 0; i < model_.AxisCount(); ++i)
        if (model_.Axis(static_cast<int>(i)).labels)
            axes.push_back(static_cast<int>(i));
    QString value;
    const int axis = model_.AxisAtPixelY(at.y(), axes);
    if (axis >= 0) {
        const double v = model_.PixelToValue(axis, at.y());
        // Above 1000 in magnitude the value shows no decimals, otherwise four: 1234.56 shows "1235
        // " and 12.5 shows "12.5000 ".
        value = std::fabs(v) > 1000 ? QString::asprintf("%.0f ", v) : QString::asprintf("%.4f ", v);
    }
    QString time;
    const TMyDataCollection& c = histories_.Main();
    if (c.PointCount() > 0) {
        const double when = TimeAt(model_.PixelToX(at.x()));
        const int period = histories_.Period();
        // Daily and longer periods show only the date, ticks only the time, and other periods
        // both.
        const char* format = period >= kPeriodDay    ? "ddd d/mm/yy "
                             : period == kPeriodTick ? "h:mm:ss "
                                                     : "ddd d/mm/yy h:mm:ss ";
        time = QString::fromStdString(FormatOleDate(when, format));
    }
    return {value, time};
}

void TFormGrafico::PaintTo(QPainter& p, const QSize& size) {
    // The plot is sized to the target first, so an image of another size lays out on its own; the
    // drawings are then painted over the chart.
    model_.SetPlot(PlotFor(size.width(), size.height(), style_));
    PaintChart(p, model_, style_,
               [this](double x, double previous) { return TimeLabel(x, previous); });
    DisplayList drawings;
    drawings_->PaintLayer(drawings);
    PaintDisplayList(p, model_.Plot(), drawings);
    // A tool placed itself on another pane while painting: lay out after the paint.
    if (drawings_->TakeRelayoutWanted())
        QTimer::singleShot(0, this, [this] { Rebuild(); });
}

QImage TFormGrafico::RenderImage(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    PaintTo(p, size);
    p.end();
    // Painting resized the plot to the image, so it is set back to the canvas size for the
    // window's own layout and mouse mapping.
    model_.SetPlot(PlotFor(canvas_->width(), canvas_->height(), style_));
    return image;
}

bool TFormGrafico::SaveImage(const QString& path) {
    // The image is at least 200 by 150, the canvas's minimum size.
    return RenderImage(canvas_->size().expandedTo(QSize(200, 150))).save(path);
}

ChartCanvas::ChartCanvas(TFormGrafico& form) : QWidget(&form), form_(form) {
    // Mouse tracking lets the crosshair follow the pointer with no button held. The paint is
    // opaque because every paint covers the area from the layer.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartCanvas::Invalidate() {
    layer_valid_ = false;
    update();
}

void ChartCanvas::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    // The layer holds the chart at device resolution. It is redrawn when invalidated or when the
    // size or pixel ratio changes, and is then shown whole.
    if (!layer_valid_ || layer_.size() != size() * dpr) {
        layer_ = QImage(size() * dpr, QImage::Format_RGB32);
        layer_.setDevicePixelRatio(dpr);
        QPainter lp(&layer_);
        form_.PaintTo(lp, size());
        layer_valid_ = true;
        ++layer_renders_;
        p.drawImage(0, 0, layer_);
    } else {
        // Only what the update asked for: a crosshair move repaints two thin bands.
        BlitRegion(p, layer_, event->region());
    }
    // While a drawing tool is placing, its rubber band is painted over the layer at the pointer.
    const bool overlay_drawn = pointer_ && form_.drawings_->Placing() != nullptr;
    if (overlay_drawn) {
        DisplayList overlay;
        form_.drawings_->PaintOverlay(overlay, int(std::lround(pointer_->x())),
                                      int(std::lround(pointer_->y())));
        PaintDisplayList(p, form_.model_.Plot(), overlay);
    }
    if (crosshair_) {
        const auto [value, time] = form_.CrosshairTexts(*crosshair_);
        if (!value.isEmpty() || !time.isEmpty())
            // Over a drawing being placed the layer is not what the canvas shows.
            PaintCrosshair(p, overlay_drawn ? nullptr : &layer_, form_.model_, form_.style_,
                           crosshair_->x(), crosshair_->y(), value, time);
    }
}

void ChartCanvas::MoveCrosshair(std::optional<QPointF> at) {
    // The union of the old and new crosshair regions is repainted. A position outside the plot
    // gets no texts and so no new region, leaving only the old one to clear.
    QRegion dirty = crosshair_region_;
    crosshair_ = at;
    crosshair_region_ = QRegion();
    if (crosshair_) {
        const auto [value, time] = form_.CrosshairTexts(*crosshair_);
        if (!value.isEmpty() || !time.isEmpty())
            crosshair_region_ = CrosshairRegion(form_.model_, form_.style_, font(), crosshair_->x(),
                                                crosshair_->y(), value, time);
    }
    dirty += crosshair_region_;
    if (!dirty.isEmpty())
        update(dirty);
}

void ChartCanvas::resizeEvent(QResizeEvent*) {
    // The plot follows the new size at once, so mouse mapping is right even before the next paint.
    form_.model_.SetPlot(PlotFor(width(), height(), form_.style_));
    Invalidate();
}

// Mouse, keys and drops: form_grafico_pointer.cpp.

} // namespace velq
