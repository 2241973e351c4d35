// Studies of the real indicator library over arbitrary histories and parameters, through
// the real host: first byte picks the study, the next ones its period and kind, the rest
// are bars of raw doubles (NaN, infinities and extremes included), fed live one bar at a
// time. No crash and no sanitizer report, whatever the values and parameters.
#include "charts/studies/study_host.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace velq;

const TTypeManager& Types() {
    static const TTypeManager types(VELQ_BIN_DIR, 999);
    return types;
}

struct Run {
    explicit Run(const char* code, int period, int kind) : host(Types()) {
        price = host.AddStudy("SEC");
        volume = host.AddStudy("VOL");
        study = host.AddStudy(code);
        if (!study)
            return;
        host.SetParam(*study, "Periodo", std::to_string(period));
        host.SetParam(*study, "Periodo2", std::to_string(period + 3));
        host.SetParam(*study, "TipoMediaMobile", std::to_string(kind));
        for (const TRegParam& p : study->params)
            if (p.ParamName[0] && p.ParamType == VELQ_PARAM_SOURCE)
                host.LinkInput(*study, "BaseDati",
                               p.SourceKind == 2 ? "VOL1_Volume_1" : "SEC1_Line_1", kind + 1);
    }
    void Load(const std::vector<Bar>& bars) {
        SecurityData d;
        for (const Bar& b : bars)
            d.Append(b);
        host.SetData(*price, d);
        host.SetData(*volume, d);
        host.RecalcSecurity(*volume, kRecalcFull);
        host.RecalcSecurity(*price, kRecalcFull);
    }
    StudyHost host;
    HostedStudy* price = nullptr;
    HostedStudy* volume = nullptr;
    HostedStudy* study = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kCodes[] = {"MMO", "BOL", "MAC", "P_O", "V_O", "DPO", "TRI",
                                         "LRL", "SL",  "TD",  "SEC", "MOM", "ROC", "VOC"};
    if (size < 3)
        return 0;
    const char* code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const int period = data[1] % 40; // 0 and 1 included
    const int kind = data[2] % 6;    // kinds beyond the four known too
    data += 3;
    size -= 3;
    std::vector<Bar> bars;
    while (size >= 8 * 3 && bars.size() < 300) {
        double v[3];
        std::memcpy(v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
        Bar b;
        b.time = 40000 + static_cast<double>(bars.size());
        b.open = b.average = v[0];
        b.close = v[1];
        b.high = std::fmax(v[0], v[1]);
        b.low = std::fmin(v[0], v[1]);
        b.volume = v[2];
        bars.push_back(b);
    }
    Run live(code, period, kind);
    if (!live.study)
        return 0;
    live.Load({});
    for (const Bar& b : bars) {
        live.host.Data(*live.price)->Append(b);
        live.host.Data(*live.volume)->Append(b);
        live.host.RecalcSecurity(*live.volume, kRecalcLive);
        live.host.RecalcSecurity(*live.price, kRecalcLive);
    }
    return 0;
}
