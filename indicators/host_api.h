/*
 * Wraps the host's callback table and a study's handle so that studies make typed calls. Each slot
 * gets its own context first and, except for ActivateStudio and the two *Of setters, this study's
 * handle. SlotCount tells which later groups of slots the host filled: bulk transfers, series
 * views and line windows. Only View and the bulk-aware Values and AppendXY check it themselves;
 * the other calls, the window calls included, use their slot directly. The object holds just the
 * two pointers, borrows the table and is cheap to copy.
 */
#pragma once
// The host as a study sees it: the callback table and the study's handle, with typed
// calls. Bulk reads and writes fall back to one call per point when the host's table
// predates the bulk slots.
#include "plugin-contract/velq_study_abi.h"

#include <cstdint>
#include <vector>

namespace velq::ind {

class HostApi {
public:
    HostApi(const TStudioCallbacks* table, VelqStudyHandle handle) : t_(table), h_(handle) {}

    // Each test is a minimum slot count, so a table at or above V4 passes all three; HasBulk is
    // what lets Values and AppendXY use GetValues and AddXYValues.
    bool HasBulk() const { return t_->SlotCount >= VELQ_CALLBACK_SLOTS_V1; }
    bool HasWindows() const { return t_->SlotCount >= VELQ_CALLBACK_SLOTS_V2; }
    bool HasLineWindows() const { return t_->SlotCount >= VELQ_CALLBACK_SLOTS_V4; }

// __VA_OPT__ drops the comma after h_ for slots that take only the handle, such as GetWorkArea, so
// one macro serves every slot; it is undefined again after the last window call.
#define VELQ_CALL_SLOT(name, ...) t_->name.fn(t_->name.context, h_ __VA_OPT__(, ) __VA_ARGS__)
    VelqStudyHandle CreateLinkedStudio(const char* code, const char* color) const {
        return VELQ_CALL_SLOT(CreateLinkedStudio, code, color);
    }
    // Acts on another study, so other takes the place of this study's handle; any nonzero host
    // answer counts as success.
    bool ActivateStudio(VelqStudyHandle other) const {
        return t_->ActivateStudio.fn(t_->ActivateStudio.context, other) != 0;
    }
    void* DimWorkArea(std::int32_t size) const {
        return VELQ_CALL_SLOT(DimWorkArea, size);
    }
    void* GetWorkArea() const {
        return VELQ_CALL_SLOT(GetWorkArea);
    }
    std::int32_t SetDataSourceLink(const char* line, const char* source) const {
        return VELQ_CALL_SLOT(SetDataSourceLink, line, source);
    }
    std::int32_t GetDataSource(const char* line) const {
        return VELQ_CALL_SLOT(GetDataSource, line);
    }
    std::uint8_t GetDataSourceValue(const char* param) const {
        return VELQ_CALL_SLOT(GetDataSourceValue, param);
    }
    std::int32_t GetSeriesData(const char* name) const {
        return VELQ_CALL_SLOT(GetSeriesData, name);
    }
    std::int32_t GetSeriesDataCount(std::int32_t slot) const {
        return VELQ_CALL_SLOT(GetSeriesDataCount, slot);
    }
    std::int32_t GetParamInteger(const char* name) const {
        return VELQ_CALL_SLOT(GetParamInteger, name);
    }
    double GetParamDouble(const char* name) const {
        return VELQ_CALL_SLOT(GetParamDouble, name);
    }
    double GetValue(std::int32_t slot, const char* field, std::int32_t index) const {
        return VELQ_CALL_SLOT(GetValue, slot, field, index);
    }
    // The host answers with an integer; nonzero becomes true.
    bool GetRifPrec(double* value) const {
        return VELQ_CALL_SLOT(GetRifPrec, value) != 0;
    }
    double GetOldLastValue(std::int32_t slot, const char* field) const {
        return VELQ_CALL_SLOT(GetOldLastValue, slot, field);
    }
    void AddColumnGr(std::int32_t slot, double date, double price, std::int32_t boxes) const {
        VELQ_CALL_SLOT(AddColumnGr, slot, date, price, boxes);
    }
    void AddColumnValueGr(std::int32_t slot, double date, std::int32_t boxes) const {
        VELQ_CALL_SLOT(AddColumnValueGr, slot, date, boxes);
    }
    void SetBoxSizeGr(std::int32_t slot, double box, std::int32_t reversal) const {
        VELQ_CALL_SLOT(SetBoxSizeGr, slot, box, reversal);
    }
    void AddXYValue(std::int32_t slot, double x, double y) const {
        VELQ_CALL_SLOT(AddXYValue, slot, x, y);
    }
    void SetXYValue(std::int32_t slot, double x, double y, std::int32_t index) const {
        VELQ_CALL_SLOT(SetXYValue, slot, x, y, index);
    }
    void SetLastYValue(std::int32_t slot, double y) const {
        VELQ_CALL_SLOT(SetLastYValue, slot, y);
    }
    void SetValuesSerie(std::int32_t slot, double x, double y, const char* field,
                        std::int32_t index) const {
        VELQ_CALL_SLOT(SetValuesSerie, slot, x, y, field, index);
    }
    void SeriesDataClear(const char* line) const {
        VELQ_CALL_SLOT(SeriesDataClear, line);
    }
    void SetParamDouble(const char* name, double value) const {
        VELQ_CALL_SLOT(SetParamDouble, name, value);
    }
    // Same slot as SetParamDouble, but addressed to another study's handle, such as one that
    // CreateLinkedStudio returned.
    void SetParamDoubleOf(VelqStudyHandle other, const char* name, double value) const {
        t_->SetParamDouble.fn(t_->SetParamDouble.context, other, name, value);
    }
    void SetParamPCharOf(VelqStudyHandle other, const char* name, const char* text) const {
        t_->SetParamPChar.fn(t_->SetParamPChar.context, other, name, text);
    }
    void MsgBox(const char* text) const {
        VELQ_CALL_SLOT(MsgBox, text);
    }
    // The slot takes an integer, so the flag crosses as 1 or 0.
    void SetCombineAxis(bool value) const {
        VELQ_CALL_SLOT(SetCombineAxis, value ? 1 : 0);
    }
    // A view of a stored column; false when the host has none (or no view slot).
    bool View(std::int32_t slot, const char* field, VelqSeriesView& view) const {
        // A negative host answer means no view; view is meaningful only when this returns true.
        return HasWindows() && VELQ_CALL_SLOT(GetSeriesView, slot, field, &view) >= 0;
    }
    // Unlike View, these window calls use their slot without checking SlotCount.
    std::int32_t OpenSeriesWindow(std::int32_t slot, std::int32_t from, std::int32_t to,
                                  VelqWriteWindow* window) const {
        return VELQ_CALL_SLOT(OpenSeriesWindow, slot, from, to, window);
    }
    std::int32_t CommitSeriesWindow(std::int32_t slot, std::uint32_t generation,
                                    std::int32_t count) const {
        return VELQ_CALL_SLOT(CommitSeriesWindow, slot, generation, count);
    }
    std::int32_t OpenLineWindow(std::int32_t slot, std::int32_t from, std::int32_t to,
                                std::int32_t input_slot, std::int32_t input_first,
                                VelqWriteWindow* window) const {
        return VELQ_CALL_SLOT(OpenLineWindow, slot, from, to, input_slot, input_first, window);
    }
    std::int32_t CommitLineWindow(std::int32_t slot, std::uint32_t generation,
                                  std::int32_t count) const {
        return VELQ_CALL_SLOT(CommitLineWindow, slot, generation, count);
    }
#undef VELQ_CALL_SLOT

    // Values of points first .. first + count - 1 into out (resized); false on a host error.
    bool Values(std::int32_t slot, const char* field, std::int32_t first, std::int32_t count,
                std::vector<double>& out) const;
    // Appends count points; false on a host error.
    bool AppendXY(std::int32_t slot, const double* x, const double* y, std::int32_t count) const;

private:
    // Borrowed and never freed here; it must stay valid for as long as any call is made.
    const TStudioCallbacks* t_;
    // Passed to every slot that acts on this study.
    VelqStudyHandle h_;
};

} // namespace velq::ind
