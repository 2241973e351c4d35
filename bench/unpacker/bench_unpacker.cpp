// Expansion throughput of compressed quote lines against zlib's inflate on the same lines,
// one line per call as the session expands them; compression is measured alongside
// because the simulated service compresses every line it sends. Rates are bytes of
// uncompressed text per second; the ratios are printed at the end of the run.
#include "quote_text.h"
#include "unpacker/lzw_encoder.h"
#include "unpacker/unpacker.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kOutputCapacity = 131073; // what the session gives each line
constexpr size_t kLineCount = 2000;

// lzw, raw_deflate and zlib run parallel to lines: index i holds line i compressed each way.
struct Corpus {
    std::vector<std::string> lines;
    std::vector<std::string> lzw;
    std::vector<std::string> raw_deflate; // deflate without header or checksum
    std::vector<std::string> zlib;        // zlib format: header and Adler-32
    size_t text_bytes = 0;
};

// Window bits of -15 give raw deflate and 15 the zlib wrapper. The output is sized by
// deflateBound, so a single Z_FINISH call completes the stream; the string is then cut to
// total_out. The return codes are not looked at.
std::string Deflate(const std::string& line, int window_bits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, line.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
    z.avail_in = static_cast<uInt>(line.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const Corpus& GetCorpus() {
    // Built once on first use, from a fixed seed so every run compresses the same lines.
    // `text_bytes` is the sum that all rates are counted in.
    static const Corpus corpus = [] {
        Corpus c;
        c.lines = velq::lzwtest::MakeQuoteLines(20240601, kLineCount);
        for (const auto& line : c.lines) {
            c.text_bytes += line.size();
            c.lzw.push_back(velq::EncodeLzw(line));
            c.raw_deflate.push_back(Deflate(line, -15));
            c.zlib.push_back(Deflate(line, 15));
        }
        return c;
    }();
    return corpus;
}

size_t TotalSize(const std::vector<std::string>& items) {
    size_t total = 0;
    for (const auto& item : items) {
        total += item.size();
    }
    return total;
}

void ExpandBufferLines(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    // The expander keeps its state in this caller-owned block of UNPACKER_STATE_SIZE bytes.
    std::vector<unsigned char> block(UNPACKER_STATE_SIZE);
    std::vector<unsigned char> output(kOutputCapacity);
    // Before timing, each line is expanded and compared byte for byte with its text. A result
    // other than 1, or any difference, fails the benchmark.
    for (size_t i = 0; i < c.lines.size(); ++i) { // correctness first
        // `length` goes in as the output capacity and comes back as the number of bytes produced,
        // so it has to be reset before each line.
        int length = kOutputCapacity;
        // Re-initialised for every line because each line is compressed on its own, as the session
        // expands them.
        ExpandInit(block.data());
        const auto& in = c.lzw[i];
        if (ExpandBuffer(block.data(), reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size()), output.data(), &length) != 1 ||
            std::string(reinterpret_cast<char*>(output.data()), static_cast<size_t>(length)) !=
                c.lines[i]) {
            state.SkipWithError("expansion differs from the text");
            return;
        }
    }
    for (auto _ : state) {
        for (const auto& in : c.lzw) {
            int length = kOutputCapacity;
            ExpandInit(block.data());
            ExpandBuffer(block.data(), reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size()), output.data(), &length);
            benchmark::DoNotOptimize(length);
        }
        // Forces the writes into `output` to be treated as visible, so the expansion cannot be
        // skipped.
        benchmark::ClobberMemory();
    }
    // Counted in uncompressed text bytes, like every benchmark here, so the rates compare whatever
    // the compressed sizes are.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text_bytes));
}
BENCHMARK(ExpandBufferLines);

void InflateLines(benchmark::State& state, const std::vector<std::string>& compressed,
                  int window_bits) {
    const Corpus& c = GetCorpus();
    std::vector<unsigned char> output(kOutputCapacity);
    z_stream z{};
    inflateInit2(&z, window_bits);
    // One stream is reused, and inflateReset clears it between lines. A line passes when inflate
    // ends the stream in a single call.
    auto inflate_one = [&](const std::string& in) {
        inflateReset(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = output.data();
        z.avail_out = kOutputCapacity;
        return inflate(&z, Z_FINISH) == Z_STREAM_END;
    };
    for (size_t i = 0; i < c.lines.size(); ++i) {
        // The check compares the produced byte count with the line's length.
        if (!inflate_one(compressed[i]) || z.total_out != c.lines[i].size()) {
            state.SkipWithError("inflate differs from the text");
            // The stream is released on the failure path too, before returning.
            inflateEnd(&z);
            return;
        }
    }
    for (auto _ : state) {
        for (const auto& in : compressed) {
            benchmark::DoNotOptimize(inflate_one(in));
        }
        benchmark::ClobberMemory();
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text_bytes));
}

void InflateRawLines(benchmark::State& state) {
    InflateLines(state, GetCorpus().raw_deflate, -15);
}
BENCHMARK(InflateRawLines);

void InflateZlibLines(benchmark::State& state) {
    InflateLines(state, GetCorpus().zlib, 15);
}
BENCHMARK(InflateZlibLines);

void EncodeLzwLines(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    for (auto _ : state) {
        for (const auto& line : c.lines) {
            // The encoded string is built and dropped each time, so its allocation is part of the
            // measured cost.
            benchmark::DoNotOptimize(velq::EncodeLzw(line));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text_bytes));
}
BENCHMARK(EncodeLzwLines);

void DeflateRawLines(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Sized for the bound of the largest output the session allows, so every line's stream fits in
    // a single call.
    std::string out(deflateBound(&z, kOutputCapacity), '\0');
    for (auto _ : state) {
        for (const auto& line : c.lines) {
            // Reset for each line so every line compresses from a fresh state, matching how the
            // lines are expanded.
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
            z.avail_in = static_cast<uInt>(line.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            benchmark::DoNotOptimize(deflate(&z, Z_FINISH));
        }
        benchmark::ClobberMemory();
    }
    deflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text_bytes));
}
BENCHMARK(DeflateRawLines);

// Console output as usual, plus each benchmark's rate kept for the summary.
class RateKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only runs that carry a bytes_per_second counter are kept; repetitions of the same
            // benchmark are summed along with their count.
            const auto rate = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end()) {
                auto& [sum, n] = rates_[run.run_name.function_name];
                sum += rate->second.value;
                ++n;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Mean rate in MB/s over the repetitions, or 0 when the benchmark did not run.
    double MegabytesPerSecond(const std::string& name) const {
        const auto it = rates_.find(name);
        // The mean is the sum over the count, in units of 10^6 bytes. The count is at least 1
        // whenever the name is present.
        return it == rates_.end() ? 0.0 : it->second.first / it->second.second / 1e6;
    }

private:
    std::map<std::string, std::pair<double, int>> rates_;
};

void PrintRatio(const RateKeepingReporter& reporter, const char* label, const char* ours,
                const char* reference) {
    const double a = reporter.MegabytesPerSecond(ours);
    const double b = reporter.MegabytesPerSecond(reference);
    // A ratio is printed only when both benchmarks ran, so filtering one out just drops its line.
    if (a > 0 && b > 0) {
        std::printf("%-34s %9.1f MB/s vs %9.1f MB/s  ratio %.2f\n", label, a, b, a / b);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RateKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The corpus is still cached after the runs. Each size figure is the summed compressed bytes
    // over the text bytes; for example, 0.35 means 35% of the text.
    const Corpus& c = GetCorpus();
    const double text = static_cast<double>(c.text_bytes);
    std::printf("\n%zu quote lines, %zu bytes of text; compressed size per line summed:\n",
                c.lines.size(), c.text_bytes);
    std::printf("  LZW %.3f, raw deflate %.3f, zlib %.3f of the text\n",
                static_cast<double>(TotalSize(c.lzw)) / text,
                static_cast<double>(TotalSize(c.raw_deflate)) / text,
                static_cast<double>(TotalSize(c.zlib)) / text);
    std::printf("Rates in MB/s (10^6 bytes) of uncompressed text:\n");
    PrintRatio(reporter, "ExpandBuffer vs raw inflate", "ExpandBufferLines", "InflateRawLines");
    PrintRatio(reporter, "ExpandBuffer vs zlib inflate", "ExpandBufferLines", "InflateZlibLines");
    PrintRatio(reporter, "EncodeLzw vs raw deflate", "EncodeLzwLines", "DeflateRawLines");
    return 0;
}
