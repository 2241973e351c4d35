/*
 * Decodes the binary ".sce" scenario into the same ScenarioDoc elements a ".scx" gives. A Reader
 * walks the byte view with one cursor, and every read returns nullopt rather than moving past the
 * end. ReadLegacyScenario reads the header, the main and monitor rectangles and the monitor flag,
 * then tagged records until a tag is unknown or a record is cut short. The main and monitor
 * elements come first in the result, then the windows in file order; "Bravo" and "ChartHeight"
 * records only add variables to the main element.
 */
#include "scenarios/scenario_legacy.h"

#include "base/ascii.h"
#include "base/cp1252.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace velq {
namespace {

// Reads forward over a borrowed view, so the caller's bytes must outlive it. at_ advances only
// after a check that enough bytes remain, which keeps at_ <= bytes_.size() and stops bytes_.size()
// - at_ from wrapping.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::int32_t> Int() {
        if (bytes_.size() - at_ < 4)
            return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
        at_ += 4;
        // Built byte by byte so the result does not depend on host byte order: 01 00 00 00 gives
        // 1. The memcpy turns the unsigned bits into a signed value, so FF FF FF FF gives -1.
        const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
        std::int32_t out;
        std::memcpy(&out, &v, 4);
        return out;
    }
    // One byte, and any nonzero byte counts as true.
    std::optional<bool> Bool() {
        if (at_ >= bytes_.size())
            return std::nullopt;
        return bytes_[at_++] != 0;
    }
    // A 32-bit length, then that many raw bytes. A negative length, one longer than what is left,
    // or one over kMaxString fails the read.
    std::optional<std::string> String() {
        const auto n = Int();
        if (!n || *n < 0 || static_cast<std::size_t>(*n) > bytes_.size() - at_ ||
            *n > kMaxString)
            return std::nullopt;
        std::string out(bytes_.substr(at_, static_cast<std::size_t>(*n)));
        at_ += static_cast<std::size_t>(*n);
        return out;
    }
    // The four integers are read in order: left, top, width, height. Once one read fails, the
    // later ones fail as well, because the cursor has not moved.
    std::optional<ScenarioRect> Rect() {
        const auto l = Int(), t = Int(), w = Int(), h = Int();
        if (!l || !t || !w || !h)
            return std::nullopt;
        return ScenarioRect{*l, *t, *w, *h};
    }

private:
    // Caps any single string at 64 KiB, whatever length the file claims.
    static constexpr std::int32_t kMaxString = 64 * 1024;
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::string Text(const std::string& cp1252) {
    return Cp1252ToUtf8(cp1252);
}

} // namespace

// doc.elements is cleared first, so a failed read leaves no elements behind.
bool ReadLegacyScenario(std::string_view bytes, ScenarioDoc& doc, std::string* error) {
    doc.elements.clear();
    const auto fail = [&](const char* why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // The size limit is checked before any parsing starts.
    if (bytes.size() > kMaxScenarioBytes)
        return fail("file troppo grande");
    Reader in(bytes);
    const auto header = in.String();
    if (!header || *header != kLegacyScenarioHeader)
        return fail("intestazione mancante");
    const auto main_rect = in.Rect();
    const auto monitor_rect = in.Rect();
    const auto monitor_visible = in.Bool();
    if (!main_rect || !monitor_rect || !monitor_visible)
        return fail("file troncato");
    // Main and monitor are built from the fixed part but pushed only after the loop. This lets
    // "Bravo" and "ChartHeight" records found anywhere later in the file still set variables on
    // main.
    ScenarioElement main;
    main.kind = "MainWnd";
    main.pos = *main_rect;
    ScenarioElement monitor;
    monitor.kind = "RxMonitor";
    monitor.pos = *monitor_rect;
    monitor.SetVar("visible", *monitor_visible ? "1" : "0");
    std::vector<ScenarioElement> windows;
    // The loop ends at the end of the data, at an unknown tag, or at a truncated record. In each
    // case the function still returns true with the records read so far, and the partly read
    // record is dropped.
    while (true) {
        const auto tag = in.String();
        if (!tag)
            break;
        ScenarioElement e;
        if (EqualsNoCase(*tag, "Chart")) {
            const auto code = in.String(), description = in.String();
            const auto r = in.Rect();
            if (!code || !description || !r)
                break;
            e.kind = "Chart";
            e.SetVar("code", Text(*code));
            e.SetVar("description", Text(*description));
            e.pos = *r;
        } else if (EqualsNoCase(*tag, "Book")) {
            const auto code = in.String(), description = in.String();
            // A book's two trailing integers are read and discarded; the element gets no position.
            if (!code || !description || !in.Int() || !in.Int())
                break;
            e.kind = "Book";
            e.SetVar("code", Text(*code));
            e.SetVar("description", Text(*description));
        } else if (EqualsNoCase(*tag, "FormWeb") || EqualsNoCase(*tag, "FormWeb2")) {
            // "FormWeb2" records carry one more string, between the name and the URI, which is
            // read and skipped.
            const bool second = EqualsNoCase(*tag, "FormWeb2");
            const auto name = in.String();
            if (second && !in.String())
                break; // the URL, superseded by the web tab's own address
            const auto uri = in.String();
            const auto r = in.Rect();
            if (!name || !uri || !r)
                break;
            e.kind = "WebForm";
            e.SetVar("name", Text(*name));
            e.SetVar("URI", Text(*uri));
            e.SetVar("becomeTabSheet", "True");
            e.pos = *r;
        } else if (EqualsNoCase(*tag, "FormPush")) {
            const auto name = in.String();
            const auto r = in.Rect();
            if (!name || !r)
                break;
            e.kind = "PushForm";
            e.SetVar("name", Text(*name));
            e.pos = *r;
        } else if (EqualsNoCase(*tag, "Bravo")) {
            const auto index = in.Int();
            if (!index)
                break;
            // `continue` skips the push, so a "Bravo" record adds no element and only sets main's
            // ActivePageIndex.
            main.SetVar("ActivePageIndex", std::to_string(*index));
            continue;
        } else if (EqualsNoCase(*tag, "ChartHeight")) {
            const auto height = in.Int();
            if (!height)
                break;
            main.SetVar("ChartHeight", std::to_string(*height));
            continue;
        } else {
            break;
        }
        windows.push_back(std::move(e));
    }
    doc.elements.push_back(std::move(main));
    doc.elements.push_back(std::move(monitor));
    for (ScenarioElement& e : windows)
        doc.elements.push_back(std::move(e));
    return true;
}

} // namespace velq
