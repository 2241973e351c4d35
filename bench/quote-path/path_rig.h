#pragma once
// The client's own quote path, assembled as the program assembles it, fed from memory in
// place of a socket: ServiceSession (framing, compressed lines, dispatch) -> TMainLineHandler
// -> QuoteFeed (decoding, last values) -> the table controller's sink -> TableRows -> the grid
// model, whose changed cells in view are painted at 60 frames a second of simulated time: each
// frame asks the model for the PaintText of every cell it announced, as the delegate does.
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/service_session.h"
#include "tables/column_catalogue.h"
#include "tables/subset_cache.h"
#include "tables/table_controller.h"
#include "tables/table_service_port.h"
#include "tables/table_store.h"
#include "traffic_fixture.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velq::testing {
class MemorySocket; // reads return the next chunk of the capture
} // namespace velq::testing

namespace velq {
class TableGridModel;
} // namespace velq

namespace velq::bench {

// Every column the decoder names, in its order: the table shows them all.
ColumnCatalogue AllQuoteColumns();

// A grid model over a table of `rows` rows cycling through `codes`, and its paint: the texts
// of the cells each frame announces, written for the delegate's font and cell width.
class GridRig {
public:
    static constexpr int kRows = 500;
    static constexpr int kCellWidth = 90;

    // `quotes`: where the table's sink registers (null: the caller feeds sink() itself).
    GridRig(const std::vector<std::string>& codes, QuoteSinkList* quotes);
    ~GridRig();

    QuoteSink& sink();
    TableRows& rows() { return controller_->Rows(); }
    // One frame: the changed cells in view are announced and painted.
    void Frame();
    std::uint64_t cells_painted() const { return cells_painted_; }
    std::uint64_t glyph_runs() const { return glyph_runs_; }

private:
    ColumnCatalogue catalogue_;
    SubsetCache subsets_;
    std::unique_ptr<TableStore> store_;
    std::unique_ptr<TableServicePort> port_;
    std::unique_ptr<TableController> controller_;
    std::unique_ptr<TableGridModel> model_;
    std::vector<std::pair<int, int>> announced_;
    QFont font_;
    QFontMetrics metrics_;
    std::uint64_t cells_painted_ = 0;
    std::uint64_t glyph_runs_ = 0;
};

class PathRig : private SessionHost {
public:
    // `chunk` bytes per socket read.
    PathRig(const TrafficFixture& fixture, std::size_t chunk);
    ~PathRig() override;

    // Every byte of the capture through the session once. `between_reads` runs after each
    // socket read (the event loop's turn in the program).
    void RunOnce(const std::function<void()>& between_reads = {});

    QuoteFeed& Feed();
    GridRig& grid() { return *grid_; }

    // 60 frames a second at the goal rate of 3 million records a second.
    static constexpr std::uint64_t kRecordsPerFrame = 3'000'000 / 60;

private:
    const TrafficFixture& fixture_;
    std::size_t chunk_;
    testing::MemorySocket* socket_ = nullptr;
    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_;
    std::unique_ptr<GridRig> grid_;
    std::uint64_t next_frame_ = kRecordsPerFrame;
};

} // namespace velq::bench
