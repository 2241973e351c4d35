#pragma once
// The client's own quote path, assembled as the program assembles it, fed from memory in
// place of a socket: ServiceSession (framing, compressed lines, dispatch) -> TMainLineHandler
// -> QuoteFeed (decoding) -> a TRowObj per instrument whose cells keep their values, and a
// frame at the goal rate's pace that writes the texts of the cells in view, as a grid does
// when it paints (a cell's text is written once after its value changed, and only if shown).
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/row_obj.h"
#include "service/service_session.h"
#include "traffic_fixture.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velq::testing {
class MemorySocket; // reads return the next chunk of the capture
} // namespace velq::testing

namespace velq::bench {

// One cell: its last value and the text written for it, in 32 bytes so that a row's cells
// stay close together in the cache (a grid model keeps its cells as compactly).
struct KeptCell {
    double number = 0;
    DisplayFormat format = DisplayFormat::Empty;
    std::int8_t decimals = -1;
    std::uint8_t size = 0; // kLongText: the text is in the store's list of long texts
    char text[21] = {};

    static constexpr std::uint8_t kLongText = 0xFF;
    static constexpr std::uint8_t kUnwritten = 0xFE; // a new value whose text is not written
};

class CellStore final : public QuoteCellWriter {
public:
    explicit CellStore(const QuoteFormatter& formatter) : formatter_(formatter) {}
    void SetCells(std::span<const QuoteCellChange> changes) override;
    // Cells holding a value.
    std::size_t Filled() const;
    std::size_t TextsWritten() const { return texts_written_; }
    // What painting the row does: the text of every cell whose value changed since.
    void Paint();

private:
    KeptCell& CellOf(const QuoteCellChange& change, int& key);
    std::string_view TextOf(const KeptCell& cell, int key) const;
    void Write(KeptCell& cell, int key, std::string_view text);
    void WriteText(KeptCell& cell, int key);

    const QuoteFormatter& formatter_;
    std::array<KeptCell, static_cast<std::size_t>(QuoteColumn::Count)> named_;
    std::vector<KeptCell> catalogue_;
    std::map<int, std::string> long_texts_; // by cell key
    std::size_t texts_written_ = 0;
};

class PathRig : private SessionHost {
public:
    // `chunk` bytes per socket read.
    PathRig(const TrafficFixture& fixture, std::size_t chunk);
    ~PathRig() override;

    // Every byte of the capture through the session once.
    void RunOnce();

    QuoteFeed& Feed();
    std::size_t FilledCells() const;
    std::size_t TextsWritten() const;

    // Rows in view, and records between two frames: 60 frames a second at 2 million records
    // a second.
    static constexpr std::size_t kVisibleRows = 40;
    static constexpr std::uint64_t kRecordsPerFrame = 2'000'000 / 60;

private:
    const TrafficFixture& fixture_;
    std::size_t chunk_;
    testing::MemorySocket* socket_ = nullptr;
    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_;
    std::vector<std::unique_ptr<TRowObj>> rows_;
    std::vector<std::unique_ptr<CellStore>> cells_;
    std::uint64_t next_frame_ = kRecordsPerFrame;
};

} // namespace velq::bench
