#pragma once
// Test helpers: a sink that writes down what it receives as short texts, a line copied into
// memory of exactly its size (so the address sanitizer sees any read past its end), and a
// fixed clock.
#include "quotes/quote_decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace velq::test {

// "open CODE", one entry per update ("Last@CO_PREZZO'+=1.55"), "close CODE chart raw=...".
class RecordingSink : public QuoteSink {
public:
    void OnRecord(const QuoteRecord& record) override;
    void OnLineEnd() override { ++line_ends; }

    std::vector<std::string> events;
    std::vector<QuoteUpdate> updates; // views inside are dangling after the call: numbers only
    std::vector<QuoteBook> books;
    int parts = 0;
    int line_ends = 0;
};

std::string Render(const QuoteUpdate& u);

class ExactLine {
public:
    explicit ExactLine(std::string_view text);
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// 2024-01-15 10:30:00 as an OLE date.
double FixedNow();
DecodeContext TestContext();

} // namespace velq::test
