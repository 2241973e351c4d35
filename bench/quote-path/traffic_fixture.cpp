/*
 * Reads a capture file and tallies what it holds. Its bytes pass through the line framer,
 * compressed lines are expanded and their unescaped payloads kept, and each line starting with 'a'
 * is decoded into a counting sink that fills the record, field and code counts of the same
 * TrafficFixture.
 */
#include "traffic_fixture.h"

#include "base/atomic_file.h"
#include "quotes/quote_decoder.h"
#include "service/compressed_line.h"
#include "service/line_framer.h"

#include <unordered_set>

namespace velq::bench {

namespace {

class CountingSink : public QuoteSink {
public:
    explicit CountingSink(TrafficFixture& f) : f_(f) {}
    void OnRecord(const QuoteRecord& record) override {
        // Only records that open are counted and contribute codes, while fields are summed over
        // every record, opening or not.
        if (record.opens) {
            ++f_.records;
            if (seen_.insert(std::string(record.code)).second)
                f_.codes.emplace_back(record.code);
        }
        f_.fields += record.updates.size();
    }

private:
    TrafficFixture& f_;
    std::unordered_set<std::string> seen_;
};

} // namespace

bool LoadTrafficFixture(const std::string& path, TrafficFixture& out, std::string& why) {
    out = TrafficFixture{};
    std::string error;
    std::string bytes;
    if (!ReadWholeFile(path, bytes, &error)) {
        why = path + ": " + error;
        return false;
    }
    // Whole lines only: a capture may stop inside one, and the runs repeat the bytes.
    LineFramer framer;
    framer.Feed(bytes);
    FramedLine line;
    LineExpander expander;
    std::string expanded, payload;
    DecodeContext ctx;
    CountingSink counter(out);
    while (framer.Next(line)) {
        ++out.lines;
        std::string_view text = line.text;
        if (IsCompressedLine(text)) {
            ++out.compressed_lines;
            if (expander.Expand(text, expanded) != ExpandStatus::Ok) {
                ++out.bad_lines;
                continue;
            }
            // The prefix skipped before unescaping is three characters on '#' lines and one
            // otherwise.
            const std::string_view body = text.substr(text.front() == '#' ? 3 : 1);
            if (UnescapePayload(body, payload))
                out.compressed.push_back(payload);
            out.expanded_bytes += expanded.size();
            // expanded is overwritten by the next compressed line, so text is only read within
            // this iteration, and quote_texts stores its own std::string.
            text = expanded;
        }
        if (!text.empty() && text.front() == 'a') {
            ++out.quote_lines;
            out.quote_texts.emplace_back(text);
            DecodeQuoteLine(text, counter, ctx);
        }
    }
    // Drops the unframed tail so bytes holds whole lines only: a 1000-byte file ending in 12 bytes
    // of an unfinished line keeps 988.
    bytes.resize(bytes.size() - framer.Pending());
    out.bytes = std::move(bytes);
    if (out.records == 0) {
        why = path + ": no quote record in it";
        return false;
    }
    return true;
}

} // namespace velq::bench
