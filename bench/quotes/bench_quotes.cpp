// Quote decoding throughput over generated traffic, beside two references measured in the
// same run on the same lines: expanding them from their compressed form (work no decoder can
// skip) and a bare memchr scan for line ends (the floor). The summary at the end gives records
// per second, nanoseconds per field and the ratios.
#include "quote_traffic.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_row_index.h"
#include "quotes/quote_row_state.h"
#include "unpacker/lzw_encoder.h"
#include "unpacker/unpacker.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace velq;

constexpr int kOutputCapacity = 131073; // what the session gives each compressed line
constexpr std::size_t kLineCount = 4000;

struct Fixture {
    bench::QuoteTraffic traffic;
    std::vector<std::string> compressed;
    std::string stream; // the lines, each ended by CR as on the socket
    DecodeContext ctx;
};

const Fixture& GetFixture() {
    static const Fixture f = [] {
        Fixture x;
        x.traffic = bench::MakeQuoteTraffic(20240615, kLineCount);
        for (const auto& line : x.traffic.lines) {
            x.compressed.push_back(EncodeLzw(line));
            x.stream += line;
            x.stream += '\r';
        }
        x.ctx.now = 45458.5; // 2024-06-15 12:00
        x.ctx.formatter = QuoteFormatter(',', '.');
        return x;
    }();
    return f;
}

// Counts what arrives and keeps one number, as the cheapest possible consumer.
class CountingSink : public QuoteSink {
public:
    void OnRecord(const QuoteRecord& record) override {
        records += record.opens;
        fields += record.updates.size();
        for (const QuoteUpdate& u : record.updates)
            checksum += u.number + static_cast<double>(u.text.size());
    }
    std::size_t records = 0;
    std::size_t fields = 0;
    double checksum = 0;
};

// A table of rows that keeps every value: the row state and the text of each cell, found
// through the code index as a grid would.
class RowStoreSink : public QuoteSink, public QuoteCellWriter {
public:
    RowStoreSink(const std::vector<std::string>& codes, const QuoteFormatter& fmt) : fmt_(fmt) {
        for (const auto& code : codes) {
            rows_.push_back(std::make_unique<Row>(code));
            index_.Add(code, static_cast<std::uint32_t>(rows_.size() - 1));
        }
    }
    void OnRecord(const QuoteRecord& record) override {
        for (std::uint32_t id : index_.Find(record.code)) {
            current_ = rows_[id].get();
            ApplyQuoteRecord(current_->state, record, *this, fmt_);
        }
    }
    void SetCell(QuoteColumn column, int, std::string_view text) override {
        current_->cells[static_cast<std::size_t>(column)].Set(text);
    }
    std::size_t filled_cells() const {
        std::size_t n = 0;
        for (const auto& row : rows_)
            for (const auto& cell : row->cells)
                n += cell.size() != 0;
        return n;
    }

private:
    // Short texts inline, as a grid model keeps its cells; longer ones on the heap.
    class Cell {
    public:
        void Set(std::string_view text) {
            if (text.size() <= sizeof inline_) {
                std::memcpy(inline_, text.data(), text.size());
                size_ = static_cast<std::uint8_t>(text.size());
                long_.clear();
            } else {
                long_.assign(text);
                size_ = 0xFF;
            }
        }
        std::size_t size() const { return size_ == 0xFF ? long_.size() : size_; }

    private:
        char inline_[22] = {};
        std::uint8_t size_ = 0;
        std::string long_;
    };
    struct Row {
        explicit Row(std::string_view code) : state(code) {}
        QuoteRowState state;
        std::array<Cell, static_cast<std::size_t>(QuoteColumn::Count)> cells;
    };
    const QuoteFormatter& fmt_;
    std::vector<std::unique_ptr<Row>> rows_;
    QuoteRowIndex<std::uint32_t> index_;
    Row* current_ = nullptr;
};

void SetCounters(benchmark::State& state) {
    const auto& t = GetFixture().traffic;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["records/s"] = benchmark::Counter(iterations * static_cast<double>(t.records),
                                                     benchmark::Counter::kIsRate);
    state.counters["s/field"] =
        benchmark::Counter(iterations * static_cast<double>(t.fields),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(t.bytes));
}

class Expander {
public:
    Expander() : block_(UNPACKER_STATE_SIZE), out_(kOutputCapacity) {}
    std::string_view Expand(const std::string& in) {
        int length = kOutputCapacity;
        ExpandInit(block_.data());
        if (ExpandBuffer(block_.data(), reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size()), out_.data(), &length) != 1)
            return {};
        return {reinterpret_cast<const char*>(out_.data()), static_cast<std::size_t>(length)};
    }

private:
    std::vector<unsigned char> block_;
    std::vector<unsigned char> out_;
};

void MemchrLineEnds(benchmark::State& state) {
    const std::string& s = GetFixture().stream;
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = s.data();
        const char* end = s.data() + s.size();
        while ((p = static_cast<const char*>(
                    std::memchr(p, '\r', static_cast<std::size_t>(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    SetCounters(state);
}
BENCHMARK(MemchrLineEnds);

void UnpackerExpand(benchmark::State& state) {
    const Fixture& f = GetFixture();
    Expander expander;
    for (std::size_t i = 0; i < f.compressed.size(); ++i) {
        if (expander.Expand(f.compressed[i]) != f.traffic.lines[i]) {
            state.SkipWithError("expansion differs from the text");
            return;
        }
    }
    for (auto _ : state) {
        for (const auto& in : f.compressed)
            benchmark::DoNotOptimize(expander.Expand(in).size());
    }
    SetCounters(state);
}
BENCHMARK(UnpackerExpand);

void DecodeOnly(benchmark::State& state) {
    const Fixture& f = GetFixture();
    {
        CountingSink check;
        std::size_t skipped = 0;
        for (const auto& line : f.traffic.lines)
            skipped += DecodeQuoteLine(line, check, f.ctx).skipped;
        if (skipped != 0 || check.records != f.traffic.records ||
            check.fields != f.traffic.fields) {
            state.SkipWithError("the decoder does not read the traffic back");
            return;
        }
    }
    CountingSink sink;
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    }
    benchmark::DoNotOptimize(sink.checksum);
    SetCounters(state);
}
BENCHMARK(DecodeOnly);

void DecodeIntoRows(benchmark::State& state) {
    const Fixture& f = GetFixture();
    RowStoreSink sink(f.traffic.codes, f.ctx.formatter);
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    }
    if (sink.filled_cells() == 0)
        state.SkipWithError("no cell was written");
    SetCounters(state);
}
BENCHMARK(DecodeIntoRows);

void ExpandDecodeIntoRows(benchmark::State& state) {
    const Fixture& f = GetFixture();
    RowStoreSink sink(f.traffic.codes, f.ctx.formatter);
    Expander expander;
    for (auto _ : state) {
        for (const auto& in : f.compressed)
            DecodeQuoteLine(expander.Expand(in), sink, f.ctx);
    }
    if (sink.filled_cells() == 0)
        state.SkipWithError("no cell was written");
    SetCounters(state);
}
BENCHMARK(ExpandDecodeIntoRows);

// Console output as usual, plus each benchmark's CPU time per pass over the fixture (the
// machine may be shared: wall time would count the other processes too).
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.run_name.function_name] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

void PrintSummary(const TimeKeepingReporter& r) {
    const auto& t = GetFixture().traffic;
    const double expand = r.Seconds("UnpackerExpand");
    const double scan = r.Seconds("MemchrLineEnds");
    std::printf("\n%zu lines, %zu records, %zu fields, %zu bytes per pass\n", t.lines.size(),
                t.records, t.fields, t.bytes);
    std::printf("%-22s %12s %10s %14s %14s\n", "", "records/s", "ns/field", "x expansion",
                "x memchr");
    for (const char* name : {"MemchrLineEnds", "UnpackerExpand", "DecodeOnly", "DecodeIntoRows",
                             "ExpandDecodeIntoRows"}) {
        const double s = r.Seconds(name);
        if (s <= 0)
            continue;
        std::printf("%-22s %12.0f %10.2f %14.2f %14.2f\n", name, static_cast<double>(t.records) / s,
                    s * 1e9 / static_cast<double>(t.fields), expand > 0 ? s / expand : 0.0,
                    scan > 0 ? s / scan : 0.0);
    }
    const double whole = r.Seconds("ExpandDecodeIntoRows");
    if (whole > 0 && expand > 0) {
        std::printf("\nexpansion + decode + row store: %.2f M records/s (goal >= 2), "
                    "%.2f x expansion alone (goal <= 3)\n",
                    static_cast<double>(t.records) / whole / 1e6, whole / expand);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
