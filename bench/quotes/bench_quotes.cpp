// Quote decoding throughput over generated traffic, beside two references measured in the
// same run on the same lines: expanding them from their compressed form (work no decoder can
// skip) and a bare memchr scan for line ends (the floor). The summary at the end gives records
// per second, nanoseconds per field and the ratios, from the median of the repetitions.
#include "quote_traffic.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_row_apply.h"
#include "quotes/quote_row_index.h"
#include "unpacker/lzw_encoder.h"
#include "unpacker/unpacker.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

// The cheapest possible consumer: counts what arrives and keeps one number per update.
// With `read_texts` it also reads every update's display text, as a consumer that shows each
// value at once would.
class CountingSink : public QuoteSink {
public:
    explicit CountingSink(bool read_texts) : read_texts_(read_texts) {}
    void OnRecord(const QuoteRecord& record) override {
        records += record.opens;
        fields += record.updates.size();
        for (const QuoteUpdate& u : record.updates) {
            checksum += u.number;
            if (read_texts_)
                checksum += static_cast<double>(u.text.size());
        }
    }
    std::size_t records = 0;
    std::size_t fields = 0;
    double checksum = 0;

private:
    bool read_texts_;
};

// A table of rows that keeps every value: the row state and each cell, found through the code
// index as a grid would. A cell keeps its value and writes its text when it is painted, and
// again only after the value has changed; Paint() paints every changed cell. With `eager` the
// text of a changed cell is written at once instead (a grid that keeps texts, not values).
class RowStoreSink : public QuoteSink {
public:
    RowStoreSink(const std::vector<std::string>& codes, const QuoteFormatter& fmt, bool eager)
        : fmt_(fmt), eager_(eager) {
        for (const auto& code : codes) {
            rows_.push_back(std::make_unique<Row>(code));
            index_.Add(code, static_cast<std::uint32_t>(rows_.size() - 1));
        }
    }
    void OnRecord(const QuoteRecord& record) override {
        records_ += record.opens;
        for (std::uint32_t id : index_.Find(record.code)) {
            current_ = rows_[id].get();
            ApplyQuoteRecordTo(current_->state, record, *this);
        }
    }
    // The cell store the row rules write into. This traffic has no catalogue-addressed fields:
    // every change names a column.
    [[gnu::always_inline]] void SetCell(QuoteColumn column_id, int, const DisplayValue& value) {
        Row& row = *current_;
        const auto column = static_cast<std::size_t>(column_id);
        if (!row.Set(column, value))
            return;
        if (eager_) {
            painted_bytes_ += row.Text(column, fmt_).size();
            return;
        }
        if (row.changed == 0)
            changed_rows_.push_back(&row);
        row.changed |= std::uint64_t{1} << column;
    }
    // What a repaint of the table does: the text of every cell changed since the last one.
    void Paint() {
        for (Row* row : changed_rows_) {
            for (std::uint64_t bits = row->changed; bits != 0; bits &= bits - 1)
                painted_bytes_ +=
                    row->Text(static_cast<std::size_t>(__builtin_ctzll(bits)), fmt_).size();
            row->changed = 0;
        }
        changed_rows_.clear();
    }
    std::size_t painted_bytes() const { return painted_bytes_; }
    std::size_t records() const { return records_; }
    std::size_t filled_cells() const {
        std::size_t n = 0;
        for (const auto& row : rows_)
            for (const auto& cell : row->values)
                n += cell.format != DisplayFormat::Empty;
        return n;
    }

private:
    static constexpr std::size_t kColumns = static_cast<std::size_t>(QuoteColumn::Count);
    static_assert(kColumns <= 64);
    // What a cell shows, in 16 bytes so that a row's cells stay in a few cache lines: a number,
    // or a short text (a code, a trend mark) in place; longer texts live with the painted ones.
    struct CellValue {
        char data[12] = {}; // the number's 8 bytes, or a short text padded with zeros
        std::int8_t decimals = -1;
        DisplayFormat format = DisplayFormat::Empty;
        bool stale = false;    // the painted text is older than the value
        std::uint8_t size = 0; // Text: its length when held in place, kLongText otherwise

        double number() const {
            double v;
            std::memcpy(&v, data, sizeof v);
            return v;
        }
    };
    static constexpr std::uint8_t kLongText = 0xFF;
    static std::uint64_t Word(const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static constexpr std::size_t kShortText = sizeof(CellValue::data);

    struct Row {
        explicit Row(std::string_view code) : state(code) {}

        // False when the cell shows the same as before.
        bool Set(std::size_t column, const DisplayValue& v) {
            CellValue& c = values[column];
            if (v.format == DisplayFormat::Text)
                return SetText(column, v.text);
            if (c.format == v.format &&
                (v.format == DisplayFormat::Empty || c.number() == v.number))
                return false; // equal numbers print alike: the painted text stays good
            std::memcpy(c.data, &v.number, sizeof v.number);
            c.decimals = v.decimals;
            c.format = v.format;
            c.stale = true;
            return true;
        }
        [[gnu::noinline]] bool SetText(std::size_t column, std::string_view text) {
            CellValue& c = values[column];
            const std::size_t n = text.size();
            if (n <= kShortText) {
                // Short texts are compared and copied a word at a time (the first and the last
                // eight bytes, which may overlap): a library call would cost more.
                bool same = c.format == DisplayFormat::Text && c.size == n;
                if (same && n >= 8) {
                    same = Word(c.data) == Word(text.data()) &&
                           Word(c.data + n - 8) == Word(text.data() + n - 8);
                } else if (same) {
                    for (std::size_t i = 0; same && i < n; ++i)
                        same = c.data[i] == text[i];
                }
                if (same)
                    return false;
                std::memset(c.data, 0, kShortText);
                if (n >= 8) {
                    const std::uint64_t head = Word(text.data()), tail = Word(text.data() + n - 8);
                    std::memcpy(c.data, &head, 8);
                    std::memcpy(c.data + n - 8, &tail, 8);
                } else {
                    for (std::size_t i = 0; i < n; ++i)
                        c.data[i] = text[i];
                }
                c.size = static_cast<std::uint8_t>(n);
            } else {
                std::string& long_text = texts[column];
                if (c.format == DisplayFormat::Text && c.size == kLongText && long_text == text)
                    return false;
                long_text.assign(text);
                c.size = kLongText;
            }
            c.format = DisplayFormat::Text;
            c.stale = false; // a text is its own painted form
            return true;
        }
        std::string_view Text(std::size_t column, const QuoteFormatter& fmt) {
            CellValue& c = values[column];
            if (c.format == DisplayFormat::Text && c.size != kLongText)
                return {c.data, c.size};
            if (c.stale) {
                DisplayValue v;
                v.number = c.number();
                v.decimals = c.decimals;
                v.format = c.format;
                char buf[kMaxDisplayText];
                texts[column].assign(fmt.Format(v, buf));
                c.stale = false;
            }
            return texts[column];
        }

        QuoteRowState state;
        std::uint64_t changed = 0; // bit per column changed since the last paint
        std::array<CellValue, kColumns> values;
        std::array<std::string, kColumns> texts; // painted texts, touched only when painting
    };

    const QuoteFormatter& fmt_;
    bool eager_;
    std::vector<std::unique_ptr<Row>> rows_;
    QuoteRowIndex<std::uint32_t> index_;
    Row* current_ = nullptr;
    std::vector<Row*> changed_rows_;
    std::size_t painted_bytes_ = 0;
    std::size_t records_ = 0;
};

// How often the grid repaints, in lines of the fixture. Once per pass (4000 lines, 18182
// records) is about 110 repaints of every row a second at two million records a second, more
// than a screen shows (and a real grid paints only its visible rows); every 500 lines is eight
// times that, to show what painting costs when it is far too frequent.
constexpr std::int64_t kPaintEveryPass = 4000;
constexpr std::int64_t kPaintOften = 500;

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

bool DecoderReadsTheTraffic(const Fixture& f) {
    CountingSink check(true);
    std::size_t skipped = 0;
    for (const auto& line : f.traffic.lines)
        skipped += DecodeQuoteLine(line, check, f.ctx).skipped;
    return skipped == 0 && check.records == f.traffic.records && check.fields == f.traffic.fields;
}

// Decoding alone, the sink keeping numbers.
void DecodeValues(benchmark::State& state) {
    const Fixture& f = GetFixture();
    if (!DecoderReadsTheTraffic(f)) {
        state.SkipWithError("the decoder does not read the traffic back");
        return;
    }
    CountingSink sink(false);
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    }
    benchmark::DoNotOptimize(sink.checksum);
    SetCounters(state);
}
BENCHMARK(DecodeValues);

// Decoding with the display text of every update written.
void DecodeAllTexts(benchmark::State& state) {
    const Fixture& f = GetFixture();
    CountingSink sink(true);
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    }
    benchmark::DoNotOptimize(sink.checksum);
    SetCounters(state);
}
BENCHMARK(DecodeAllTexts);

// Every pass brought every record into the rows, and texts were painted.
void CheckRows(benchmark::State& state, const RowStoreSink& sink) {
    const auto passes = static_cast<std::size_t>(state.iterations());
    if (sink.records() != passes * GetFixture().traffic.records)
        state.SkipWithError("records went missing on the way");
    else if (sink.filled_cells() == 0 || sink.painted_bytes() == 0)
        state.SkipWithError("no cell was written");
}

// Decoding into the rows, every changed cell's text written at once.
void DecodeIntoRowsEager(benchmark::State& state) {
    const Fixture& f = GetFixture();
    RowStoreSink sink(f.traffic.codes, f.ctx.formatter, true);
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    }
    CheckRows(state, sink);
    SetCounters(state);
}
BENCHMARK(DecodeIntoRowsEager);

// Decoding into the rows, changed cells painted every state.range(0) lines.
void DecodeIntoRows(benchmark::State& state) {
    const Fixture& f = GetFixture();
    const auto paint_every = static_cast<std::size_t>(state.range(0));
    RowStoreSink sink(f.traffic.codes, f.ctx.formatter, false);
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const auto& line : f.traffic.lines) {
            DecodeQuoteLine(line, sink, f.ctx);
            if (++lines % paint_every == 0)
                sink.Paint();
        }
        sink.Paint();
    }
    CheckRows(state, sink);
    SetCounters(state);
}
BENCHMARK(DecodeIntoRows)->Arg(kPaintEveryPass)->Arg(kPaintOften);

// The whole path: each compressed line expanded, decoded into the rows, changed cells painted
// every state.range(0) lines.
void ExpandDecodeIntoRows(benchmark::State& state) {
    const Fixture& f = GetFixture();
    const auto paint_every = static_cast<std::size_t>(state.range(0));
    RowStoreSink sink(f.traffic.codes, f.ctx.formatter, false);
    Expander expander;
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const auto& in : f.compressed) {
            DecodeQuoteLine(expander.Expand(in), sink, f.ctx);
            if (++lines % paint_every == 0)
                sink.Paint();
        }
        sink.Paint();
    }
    CheckRows(state, sink);
    SetCounters(state);
}
BENCHMARK(ExpandDecodeIntoRows)->Arg(kPaintEveryPass)->Arg(kPaintOften);

// Console output as usual, plus each benchmark's CPU time per pass over the fixture, the median
// of its repetitions (the machine may be shared: wall time would count the other processes too).
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    name += "/" + run.run_name.args;
                seconds_[name].push_back(run.cpu_accumulated_time /
                                         static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty())
            return 0.0;
        std::vector<double> s = it->second;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
};

void PrintSummary(const TimeKeepingReporter& r) {
    const auto& t = GetFixture().traffic;
    const double expand = r.Seconds("UnpackerExpand");
    const double scan = r.Seconds("MemchrLineEnds");
    std::printf("\n%zu lines, %zu records, %zu fields, %zu bytes per pass; CPU time per pass, "
                "median of the repetitions; /N: rows painted every N lines\n",
                t.lines.size(), t.records, t.fields, t.bytes);
    std::printf("%-26s %12s %10s %12s %12s\n", "", "records/s", "ns/field", "x expansion",
                "x memchr");
    const std::string every_pass = "/" + std::to_string(kPaintEveryPass);
    const std::string often = "/" + std::to_string(kPaintOften);
    const std::string names[] = {"MemchrLineEnds",
                                 "UnpackerExpand",
                                 "DecodeValues",
                                 "DecodeAllTexts",
                                 "DecodeIntoRowsEager",
                                 "DecodeIntoRows" + every_pass,
                                 "DecodeIntoRows" + often,
                                 "ExpandDecodeIntoRows" + every_pass,
                                 "ExpandDecodeIntoRows" + often};
    for (const std::string& name : names) {
        const double s = r.Seconds(name);
        if (s <= 0)
            continue;
        std::printf("%-26s %12.0f %10.2f %12.2f %12.2f\n", name.c_str(),
                    static_cast<double>(t.records) / s, s * 1e9 / static_cast<double>(t.fields),
                    expand > 0 ? s / expand : 0.0, scan > 0 ? s / scan : 0.0);
    }
    for (const std::string& paint : {every_pass, often}) {
        const double whole = r.Seconds("ExpandDecodeIntoRows" + paint);
        if (whole > 0 && expand > 0) {
            std::printf("\nwhole path, painted every %s lines: %.2f M records/s (goal >= 2), "
                        "%.2f x expansion alone (goal <= 3)",
                        paint.c_str() + 1, static_cast<double>(t.records) / whole / 1e6,
                        whole / expand);
        }
    }
    std::printf("\n");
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
