#pragma once
// The host as a drawing tool sees it: the callback table and the tool's handle, with typed
// calls. Texts the host returns are copied at once (they die at the host's next change).
#include "plugin-contract/velq_study_abi.h"

#include <cstddef>
#include <cstdint>

namespace velq::draw {

class Host {
public:
    Host(const TStudioCallbacks* table, VelqStudyHandle handle) : t_(table), h_(handle) {}

    // The tools need the chart services and the bounded copies of version 3.
    bool Usable() const { return t_ != nullptr && t_->SlotCount >= VELQ_CALLBACK_SLOTS_V3; }
    VelqStudyHandle Handle() const { return h_; }

#define VELQ_DRAW_CALL(name, ...) t_->name.fn(t_->name.context, h_ __VA_OPT__(, ) __VA_ARGS__)
    void* DimWorkArea(std::int32_t size) const { return VELQ_DRAW_CALL(DimWorkArea, size); }
    void* GetWorkArea() const { return VELQ_DRAW_CALL(GetWorkArea); }
    // Another study's work area (the trend line a parallel follows).
    void* WorkAreaOf(VelqStudyHandle other) const {
        return t_->GetWorkArea.fn(t_->GetWorkArea.context, other);
    }
    VelqSeriesRef Series(const char* line) const { return VELQ_DRAW_CALL(GetObjSeriesData, line); }
    std::int32_t ParamInteger(const char* name) const {
        return VELQ_DRAW_CALL(GetParamInteger, name);
    }
    double ParamDouble(const char* name) const { return VELQ_DRAW_CALL(GetParamDouble, name); }
    bool ParamBoolean(const char* name) const {
        return VELQ_DRAW_CALL(GetParamBoolean, name) != 0;
    }
    void SetParamDouble(const char* name, double v) const {
        VELQ_DRAW_CALL(SetParamDouble, name, v);
    }
    void SetParamInteger(const char* name, std::int32_t v) const {
        VELQ_DRAW_CALL(SetParamInteger, name, v);
    }
    bool FindNearPoint(const char* series, const char* param, double* x, double* y,
                       bool x_is_date) const {
        return VELQ_DRAW_CALL(FindNearPoint, series, param, x, y, x_is_date ? 1 : 0) != 0;
    }
    bool FindNearestPointStPos(std::int32_t x, std::int32_t y, double* tv, double* v) const {
        return VELQ_DRAW_CALL(FindNearestPointStPos, x, y, tv, v) != 0;
    }
    VelqStudyHandle FindNearestStudio(std::int32_t x, std::int32_t y, const char* codes,
                                      VelqAxisRef* xa, VelqAxisRef* ya) const {
        return VELQ_DRAW_CALL(FindNearestStudio, x, y, codes, xa, ya);
    }
    double GetValueX(double x, bool to_point) const {
        return VELQ_DRAW_CALL(GetValueX, x, to_point ? 1 : 0);
    }
    void Shape(std::uint8_t shape, VelqSeriesRef series, std::int32_t a, std::int32_t b,
               std::int32_t c, std::int32_t d, std::int32_t e = 0, std::int32_t f = 0,
               std::int32_t g = 0, std::int32_t h = 0) const {
        VELQ_DRAW_CALL(DrawShapeGr, shape, series, a, b, c, d, e, f, g, h);
    }
    void WriteText(const char* text, std::int32_t x, std::int32_t y) const {
        VELQ_DRAW_CALL(WriteText, text, x, y);
    }
    void MsgBox(const char* text) const { VELQ_DRAW_CALL(MsgBox, text); }
    // The axes to draw against; *t becomes 0 for a point-and-figure series.
    bool PosValues(const char* name, std::int32_t x, std::int32_t y, VelqAxisRef* xa,
                   VelqAxisRef* ya, bool by_series, std::uint8_t* t) const {
        return VELQ_DRAW_CALL(GetPosValuesGr, name, x, y, xa, ya, by_series ? 1 : 0, t) != 0;
    }
    // Copies a text parameter into out (always terminated); false when it has none.
    template <std::size_t N> bool CopyParam(const char* name, char (&out)[N]) const {
        out[0] = 0;
        return VELQ_DRAW_CALL(CopyParamText, name, out, static_cast<std::int32_t>(N)) >= 0;
    }
    // The placement's name; an empty text when the tool is placed nowhere (or the name
    // does not fit, which a study name never does).
    template <std::size_t N> void CopyPlacement(char (&out)[N]) const {
        out[0] = 0;
        const std::int32_t n = VELQ_DRAW_CALL(CopyStudioPosName, out, static_cast<std::int32_t>(N));
        if (n < 0 || n >= static_cast<std::int32_t>(N))
            out[0] = 0;
    }
#undef VELQ_DRAW_CALL

private:
    const TStudioCallbacks* t_;
    VelqStudyHandle h_;
};

} // namespace velq::draw
