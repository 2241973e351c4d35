/*
 * Builds the table and grid that a quote stream paints into, and the session that feeds them, for
 * benchmarking. GridRig sets up a table controller over kRows rows drawn from the capture's codes,
 * with a service port that does nothing and a store under the temp directory. It collects the
 * cells its grid model announces and paints them on each Frame, counting cells and glyph runs.
 * PathRig feeds an in-memory socket into a session and main line handler that are forced online,
 * and points the GridRig at the feed's quote sinks. RunOnce plays the capture one read at a time,
 * painting a frame after every kRecordsPerFrame records.
 */
#include "path_rig.h"

#include "../../tests/service/memory_ports.h"
#include "service/qt_ports.h"
#include "service/quote_feed.h"
#include "tables/ui/table_grid_model.h"

#include <QFontDatabase>
#include <filesystem>

namespace velq::bench {

namespace {

// The table never asks the service for anything here: its list is given.
class NoService final : public TableServicePort {
public:
    // Every call is swallowed, and Subscribe hands back 0 instead of a real subscription handle.
    void SendLine(const std::string&, LineEnd) override {}
    int Subscribe(const std::string&, LineHandler) override { return 0; }
    void Unsubscribe(int) override {}
};

} // namespace

// One numeric column per quote column, from index 1 up to Count - 1; index 0 is left out.
ColumnCatalogue AllQuoteColumns() {
    std::vector<LookupRow> rows;
    for (int c = 1; c < static_cast<int>(QuoteColumn::Count); ++c)
        rows.push_back({{"fld_ident", std::string(QuoteColumnName(static_cast<QuoteColumn>(c)))},
                        {"kind", "NU"},
                        {"typical_use", "ALL"}});
    return ColumnCatalogue::FromRows(rows);
}

GridRig::GridRig(const std::vector<std::string>& codes, QuoteSinkList* quotes)
    : catalogue_(AllQuoteColumns()), font_(QFontDatabase::systemFont(QFontDatabase::GeneralFont)),
      metrics_(font_) {
    // Only the paths are formed here; the directory and files are handed to TableStore as they
    // are.
    const std::filesystem::path none = std::filesystem::temp_directory_path() / "velq-bench-none";
    store_ = std::make_unique<TableStore>(none, none / "a.tbd", none / "b.tbd");
    port_ = std::make_unique<NoService>();
    TableController::Setup setup;
    setup.port = port_.get();
    setup.subsets = &subsets_;
    setup.store = store_.get();
    setup.quotes = quotes;
    controller_ = std::make_unique<TableController>(setup);
    model_ = std::make_unique<TableGridModel>(*controller_, catalogue_);
    std::vector<InstrumentEntry> entries;
    // Rows take the codes in a cycle: with 3 codes, rows 0..5 get codes 0,1,2,0,1,2. With no codes
    // there are no rows.
    for (int i = 0; i < kRows && !codes.empty(); ++i)
        entries.push_back({codes[static_cast<std::size_t>(i) % codes.size()], "Titolo"});
    controller_->Rows().Append(entries);
    // Every row is in view.
    QObject::connect(model_.get(), &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex&) {
                         announced_.emplace_back(from.row(), from.column());
                     });
}

// The model holds a reference to *controller_, so it must go first.
GridRig::~GridRig() {
    model_.reset();
    controller_.reset();
}

QuoteSink& GridRig::sink() {
    return controller_->Sink();
}

void GridRig::Frame() {
    // Cells the model's own frame timer announced since the last frame (the event loop runs
    // between socket reads) are painted too, as a view would paint them.
    model_->FlushChanges();
    for (const auto& [row, column] : announced_) {
        const TableGridModel::PaintedText text =
            model_->PaintText(row, column, kCellWidth, font_, metrics_);
        // Counts the painted texts that came back with glyphs.
        glyph_runs_ += text.glyphs != nullptr;
    }
    cells_painted_ += announced_.size();
    announced_.clear();
}

PathRig::PathRig(const TrafficFixture& fixture, std::size_t chunk)
    : fixture_(fixture), chunk_(chunk) {
    SessionPorts ports;
    auto socket = std::make_unique<testing::MemorySocket>();
    socket_ = socket.get();
    ports.socket = std::move(socket);
    ports.step_timer = std::make_unique<testing::IdleTimer>();
    ports.connect_timer = std::make_unique<testing::IdleTimer>();
    ports.keepalive_timer = std::make_unique<testing::IdleTimer>();
    ports.clock = std::make_unique<SteadyClock>();
    SessionHost& host = *this;
    session_ =
        std::make_unique<ServiceSession>(std::move(ports), dispatcher_, servers_, host, &log_);
    main_ = std::make_unique<TMainLineHandler>(*session_, dispatcher_, &log_, std::string());
    // The program's display separators (Italian system settings).
    main_->Quotes().SetSeparators(',', '.');
    // The session is set online before any bytes arrive.
    session_->ForceState(SessionState::Online);
    // The grid comes last because it subscribes to the quote sinks that main_ owns.
    grid_ = std::make_unique<GridRig>(fixture_.codes, &main_->Quotes().Sinks());
}

// Teardown runs in reverse: the grid uses main_'s sinks, and main_ uses session_.
PathRig::~PathRig() {
    grid_.reset();
    main_.reset();
    session_.reset();
}

QuoteFeed& PathRig::Feed() {
    return main_->Quotes();
}

void PathRig::RunOnce(const std::function<void()>& between_reads) {
    const std::string& bytes = fixture_.bytes;
    // With chunk 65,536 and a 200,000-byte capture, the reads start at 0, 65,536, 131,072 and
    // 196,608, and the last one is 3,392 bytes.
    for (std::size_t at = 0; at < bytes.size(); at += chunk_) {
        socket_->Deliver(std::string_view(bytes).substr(at, chunk_));
        session_->ReadSocket();
        // Checked once per read, so a read carrying many frames' worth of records still paints
        // only one frame.
        if (main_->Quotes().Stats().records >= next_frame_) {
            next_frame_ = main_->Quotes().Stats().records + kRecordsPerFrame;
            grid_->Frame();
        }
        if (between_reads)
            between_reads();
    }
}

} // namespace velq::bench
