// Any bytes as a quote line: the decoder must stay inside the line, hand on only views that
// can be read whole, keep its counts consistent, write each text as its value reads, and the
// row rules must take whatever it hands on, the same through a writer or straight into a store.
#include "quotes/quote_decoder.h"
#include "quotes/quote_row_apply.h"
#include "quotes/quote_row_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velq;

const DecodeContext& Context() {
    static const DecodeContext ctx = [] {
        DecodeContext c;
        c.now = 45306.4375; // a fixed day, so runs repeat
        c.formatter = QuoteFormatter(',', '.');
        c.columns.emplace_back("CO_MARKET", QuoteColumnKind::Text);
        c.columns.emplace_back("CO_PREZZO", QuoteColumnKind::Number);
        c.columns.emplace_back("CO_VALUTA", QuoteColumnKind::Currency);
        c.columns.emplace_back("CO_CODICE", QuoteColumnKind::Code);
        c.tipo_mercato.Set("EQ", "Azioni");
        c.emittenti.Set("I1", "Banca");
        c.phases.SetServiceName('N', "Continua");
        return c;
    }();
    return ctx;
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

std::size_t Touch(std::string_view text) {
    std::size_t sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return sum;
}

class CheckingSink : public QuoteSink, public QuoteCellWriter {
public:
    explicit CheckingSink(std::string_view line) : line_(line) {}

    void OnRecord(const QuoteRecord& record) override {
        Check(!record.code.empty());
        Check(record.code.data() >= line_.data() &&
              record.code.data() + record.code.size() <= line_.data() + line_.size());
        Check(record.closes || record.raw_text.empty());
        sum_ += Touch(record.display_code) + Touch(record.raw_text);
        for (const QuoteUpdate& u : record.updates) {
            Check(u.field < QuoteField::Count);
            Check(u.text.size() <= line_.size() + kMaxDisplayText * 2);
            sum_ += Touch(u.text) + Touch(u.raw);
            // The text written on demand is the text of the value a grid would keep.
            Check(TextOf(u.text.value()) == u.text.view());
            if (u.book != nullptr)
                sum_ += static_cast<std::size_t>(u.book->bid_volume[4] != 0);
        }
        updates_ += record.updates.size();
        if (record.opens) {
            row_ = QuoteRowState(record.code);
            direct_row_ = QuoteRowState(record.code);
        }
        // The rules through a writer and straight into a store must send the same cells.
        written_.clear();
        stored_.cells.clear();
        ApplyQuoteRecord(row_, record, *this);
        ApplyQuoteRecordTo(direct_row_, record, stored_);
        Check(written_ == stored_.cells);
    }
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes) {
            const std::string text = TextOf(c.value);
            sum_ += Touch(text);
            written_.push_back(text);
        }
    }

    std::size_t updates() const { return updates_; }
    std::size_t sum() const { return sum_; }

private:
    static std::string TextOf(const DisplayValue& value) {
        char buf[kMaxDisplayText];
        const std::string_view text = Context().formatter.Format(value, buf);
        Check(value.format == DisplayFormat::Text || text.size() <= kMaxDisplayText);
        return std::string(text);
    }
    struct Store {
        std::vector<std::string> cells;
        void SetCell(QuoteColumn, int, const DisplayValue& value) {
            cells.push_back(TextOf(value));
        }
    };

    std::string_view line_;
    QuoteRowState row_, direct_row_;
    std::vector<std::string> written_;
    Store stored_;
    std::size_t updates_ = 0;
    std::size_t sum_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so a read past the line is caught.
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    const std::string_view line(copy.get(), size);
    CheckingSink sink(line);
    const DecodeStats stats = DecodeQuoteLine(line, sink, Context());
    Check(stats.fields == sink.updates());
    Check(stats.sink_failures == 0);
    volatile std::size_t keep = sink.sum();
    (void)keep;
    return 0;
}
