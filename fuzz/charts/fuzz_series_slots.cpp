// The zero-copy slots driven as a hostile plug-in would: every byte picks an operation on
// the callback table (views, windows opened with any range, writes anywhere inside the
// storage a window handed out, commits with any count and any generation, changes of the
// series between opening and committing, the end of an entry point), and the same for the
// windows of y only with any input slot and first input point, the input changing under
// them. The host must stay
// consistent: no sanitizer report, every series' count matches its storage once no window
// is open, and a refused commit leaves the points as they were.
#include "charts/studies/study_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace velq;

const TTypeManager& Types() {
    static const TTypeManager types(VELQ_BIN_DIR, 999);
    return types;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return size_ == 0; }
    std::uint8_t Byte() {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    std::int32_t Int() {
        std::int32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8 | Byte());
        return v;
    }
    // Mostly small values near the series' length, sometimes anything.
    std::int32_t Index(std::int32_t near) {
        const std::uint8_t mode = Byte();
        if (mode < 200) {
            const std::int64_t v = static_cast<std::int64_t>(near) + static_cast<std::int8_t>(Byte());
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        }
        return Int();
    }
    double Value() {
        switch (Byte() % 6) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        default:
            return static_cast<double>(Int()) / 7.0;
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

#define CALL(t, name, ...) (t)->name.fn((t)->name.context, __VA_ARGS__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    StudyHost host(Types());
    HostedStudy* price = host.AddStudy("SEC");
    HostedStudy* study = host.AddStudy("MMO");
    if (price == nullptr || study == nullptr)
        return 0;
    host.LinkInput(*study, "BaseDati", "SEC1_Line_1", 1);
    SecurityData d;
    const int bars = in.Byte() % 64;
    for (int i = 0; i < bars; ++i)
        d.Append(Bar{40000.0 + i, 10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i, 100, 10.25 + i});
    host.SetData(*price, std::move(d));
    host.Recalc(*price, kRecalcFull);
    host.Recalc(*study, kRecalcFull);

    const TStudioCallbacks* t = host.Table();
    const VelqStudyHandle h = host.HandleOf(*study);
    HostSeries& out = *study->lines[0].series;
    VelqWriteWindow window{};
    bool open = false;
    while (!in.Empty()) {
        const std::int32_t slot = static_cast<std::int32_t>(in.Byte() % 4); // 0 and beyond too
        switch (in.Byte() % 11) {
        case 0: {
            static const char* const kFields[] = {"X", "Y", "O", "H", "L", "C", "V", "z"};
            VelqSeriesView view{};
            const std::int32_t n = CALL(t, GetSeriesView, h, slot, kFields[in.Byte() % 8], &view);
            if (n > 0) { // the whole view is readable
                volatile double sum = 0;
                for (std::int32_t i = 0; i < n; ++i)
                    sum = sum + view.data[static_cast<std::ptrdiff_t>(i) * view.stride];
            }
            break;
        }
        case 1: {
            const auto count = static_cast<std::int32_t>(out.Count());
            const std::int32_t from = in.Index(count);
            const std::int32_t to = in.Index(from);
            open = CALL(t, OpenSeriesWindow, h, slot, from, to, &window) >= 0;
            break;
        }
        case 2: // writes anywhere in the storage handed out, the guard cells included
            if (open && out.HasWindow()) {
                const std::int64_t room = static_cast<std::int64_t>(window.to) - window.from +
                                          static_cast<std::int64_t>(HostSeries::kWindowGuard);
                const std::int64_t at = (in.Int() & 0x7FFFFFFF) % room;
                const double vx = in.Value();
                if (window.x != nullptr) // a line window has no x
                    window.x[at] = vx;
                window.y[at] = in.Value();
            }
            break;
        case 3: {
            const std::vector<double> before = out.y.ToVector();
            const std::size_t count_before = out.Count();
            const std::uint32_t generation =
                window.generation + static_cast<std::uint32_t>(in.Byte() % 3 == 0 ? 1 : 0);
            const std::int32_t n = CALL(t, CommitSeriesWindow, h, slot, generation,
                                        in.Index(static_cast<std::int32_t>(
                                            static_cast<std::int64_t>(window.to) - window.from)));
            open = false;
            if (n < 0 && !out.HasWindow() && out.Count() == count_before &&
                out.y.size() == before.size() && out.y != before) {
                // A refused commit changed points it was not given.
                bool same = true;
                for (std::size_t i = 0; i < before.size(); ++i)
                    same = same && (std::memcmp(&before[i], out.y.data() + i, sizeof(double)) == 0);
                if (!same)
                    std::abort();
            }
            break;
        }
        case 4:
            CALL(t, AddXYValue, h, slot, in.Value(), in.Value());
            break;
        case 5:
            CALL(t, SetLastYValue, h, slot, in.Value());
            break;
        case 6:
            CALL(t, SeriesDataClear, h, in.Byte() % 2 ? "LineaMA" : "nessuna");
            break;
        case 7: {
            const auto count = static_cast<std::int32_t>(out.Count());
            const std::int32_t from = in.Index(count);
            const std::int32_t to = in.Index(from);
            const std::int32_t input_slot = static_cast<std::int32_t>(in.Byte() % 4);
            const std::int32_t input_first = in.Index(0);
            open = CALL(t, OpenLineWindow, h, slot, from, to, input_slot, input_first, &window) >=
                   0;
            break;
        }
        case 8: {
            const std::vector<double> before = out.y.ToVector();
            const std::size_t count_before = out.Count();
            const std::uint32_t generation =
                window.generation + static_cast<std::uint32_t>(in.Byte() % 3 == 0 ? 1 : 0);
            const std::int32_t n = CALL(t, CommitLineWindow, h, slot, generation,
                                        in.Index(static_cast<std::int32_t>(
                                            static_cast<std::int64_t>(window.to) - window.from)));
            open = false;
            if (n < 0 && !out.HasWindow() && out.Count() == count_before &&
                out.y.size() == before.size() && !before.empty() &&
                std::memcmp(before.data(), out.y.data(), before.size() * sizeof(double)) != 0)
                std::abort(); // a refused commit changed points it was not given
            break;
        }
        case 9: { // the input moves on under an open window: its commit must be refused
            const bool had = out.HasLineWindow();
            const std::uint32_t generation = window.generation;
            SecurityData& prices = *host.Data(*price);
            const double at = 40000.0 + static_cast<double>(prices.Count());
            prices.Append(Bar{at, 10, 11, 9, 10.5, 100, 10.25});
            host.Recalc(*price, kRecalcLive);
            if (had && out.HasLineWindow() &&
                CALL(t, CommitLineWindow, h, 1, generation, 0) >= 0)
                std::abort();
            open = false;
            break;
        }
        default: // an entry point returns: an open window is dropped
            host.Recalc(*study, static_cast<int>(in.Byte() % 4));
            open = false;
            break;
        }
        if (!out.HasWindow() && (out.x.size() != out.Count() || out.y.size() != out.Count()))
            std::abort();
    }
    return 0;
}
