#include "path_rig.h"

#include "../../tests/service/memory_ports.h"
#include "service/qt_ports.h"
#include "service/quote_feed.h"

#include <algorithm>
#include <cstring>

namespace velq::bench {

// `key`: the column for named cells, 1000 + the catalogue index for the others.
KeptCell& CellStore::CellOf(const QuoteCellChange& change, int& key) {
    if (change.column != QuoteColumn::None || change.column_index < 0) {
        key = static_cast<int>(change.column);
        return named_[static_cast<std::size_t>(change.column)];
    }
    const auto index = static_cast<std::size_t>(change.column_index);
    if (index >= catalogue_.size())
        catalogue_.resize(index + 1);
    key = 1000 + change.column_index;
    return catalogue_[index];
}

std::string_view CellStore::TextOf(const KeptCell& cell, int key) const {
    if (cell.size == KeptCell::kUnwritten)
        return {};
    if (cell.size != KeptCell::kLongText)
        return {cell.text, cell.size};
    const auto it = long_texts_.find(key);
    return it == long_texts_.end() ? std::string_view() : std::string_view(it->second);
}

void CellStore::Write(KeptCell& cell, int key, std::string_view text) {
    if (text.size() <= sizeof cell.text) {
        std::memcpy(cell.text, text.data(), text.size());
        cell.size = static_cast<std::uint8_t>(text.size());
    } else {
        long_texts_[key].assign(text);
        cell.size = KeptCell::kLongText;
    }
}

void CellStore::WriteText(KeptCell& cell, int key) {
    if (cell.size != KeptCell::kUnwritten)
        return;
    DisplayValue v;
    v.format = cell.format;
    v.number = cell.number;
    v.decimals = cell.decimals;
    char buf[kMaxDisplayText];
    Write(cell, key, formatter_.Format(v, buf));
    ++texts_written_;
}

void CellStore::SetCells(std::span<const QuoteCellChange> changes) {
    for (const QuoteCellChange& change : changes) {
        int key = 0;
        KeptCell& cell = CellOf(change, key);
        const DisplayValue& v = change.value;
        DisplayValue kept;
        kept.format = cell.format;
        kept.number = cell.number;
        kept.decimals = cell.decimals;
        kept.text = TextOf(cell, key); // the text a Text value is compared with
        if (kept.SameAs(v))
            continue;
        cell.format = v.format;
        cell.number = v.number;
        cell.decimals = v.decimals;
        if (v.format == DisplayFormat::Text) {
            Write(cell, key, v.text); // valid during this call only: kept now
            ++texts_written_;
        } else {
            cell.size = KeptCell::kUnwritten; // written when painted
        }
    }
}

void CellStore::Paint() {
    for (std::size_t i = 0; i < named_.size(); ++i)
        WriteText(named_[i], static_cast<int>(i));
    for (std::size_t i = 0; i < catalogue_.size(); ++i)
        WriteText(catalogue_[i], 1000 + static_cast<int>(i));
}

std::size_t CellStore::Filled() const {
    std::size_t n = 0;
    for (const KeptCell& c : named_)
        n += c.format != DisplayFormat::Empty;
    for (const KeptCell& c : catalogue_)
        n += c.format != DisplayFormat::Empty;
    return n;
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
    session_->ForceState(SessionState::Online);
    for (const std::string& code : fixture_.codes) {
        rows_.push_back(std::make_unique<TRowObj>(code, true, code));
        cells_.push_back(std::make_unique<CellStore>(main_->Quotes().Formatter()));
        rows_.back()->SetCells(cells_.back().get());
        main_->Quotes().Rows().Add(rows_.back().get());
    }
}

PathRig::~PathRig() {
    main_.reset();
    session_.reset();
}

QuoteFeed& PathRig::Feed() {
    return main_->Quotes();
}

void PathRig::RunOnce() {
    const std::string& bytes = fixture_.bytes;
    for (std::size_t at = 0; at < bytes.size(); at += chunk_) {
        socket_->Deliver(std::string_view(bytes).substr(at, chunk_));
        session_->ReadSocket();
        if (main_->Quotes().Stats().records >= next_frame_) {
            next_frame_ = main_->Quotes().Stats().records + kRecordsPerFrame;
            const std::size_t shown = std::min(kVisibleRows, cells_.size());
            for (std::size_t i = 0; i < shown; ++i)
                cells_[i]->Paint();
        }
    }
}

std::size_t PathRig::FilledCells() const {
    std::size_t n = 0;
    for (const auto& c : cells_)
        n += c->Filled();
    return n;
}

std::size_t PathRig::TextsWritten() const {
    std::size_t n = 0;
    for (const auto& c : cells_)
        n += c->TextsWritten();
    return n;
}

} // namespace velq::bench
