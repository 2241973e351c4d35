/*
 * Fills the host's registration records for the trend line (index 0), the parallel trend line (1),
 * the Fibonacci arc (2) and the horizontal line (3). Common sets the codes, names, single line and
 * required level. The entry-point names tell the host which exported functions to call for each
 * event. Builder appends the parameters in call order. The three two-point tools share the init,
 * finalize, check-reset, modify-phase and draw entries; the arc also reuses the trend line's mouse
 * and draw-modify entries.
 */
#include "drawtools/registration.h"

#include <cstring>

namespace velq::draw {
namespace {

// The whole field is zeroed, then at most N - 1 bytes are copied, so the text is always
// terminated. A text that is too long is cut: with N = 4, "Linea" becomes "Lin".
template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    const std::size_t n = std::strlen(text);
    std::memcpy(field, text, n < N - 1 ? n : N - 1);
}

// params counts the entries filled so far. Each Param call takes the next slot, so the order of
// the calls is the order of the parameters.
struct Builder {
    TRegStudio& r;
    int params = 0;

    // The reference is returned so that the caller can fill the entry's other fields, such as
    // Extra for the choice list.
    TRegParam& Param(const char* name, const char* caption, std::uint8_t type,
                     const char* value = "", bool hidden = false) {
        TRegParam& p = r.Params[params++];
        Put(p.ParamName, name);
        Put(p.Caption, caption);
        p.ParamType = type;
        Put(p.Value, value);
        p.Hidden = hidden ? 1 : 0;
        return p;
    }
};

void Common(TRegStudio& r, const char* code, const char* name, const char* short_name,
            const char* line, const char* caption, std::int32_t level) {
    Put(r.Code, code);
    Put(r.Name, name);
    Put(r.ShortName, short_name);
    r.Reserved2 = 1;
    r.DefaultCombineAxis = 1;
    r.DefaultOtherAxis = 1;
    // Each tool has a single line, in slot 0; its LineName is the name that the painters look up
    // with Series.
    r.Lines[0].Kind = VELQ_LINE_FAST;
    Put(r.Lines[0].LineName, line);
    Put(r.Lines[0].Caption, caption);
    r.RequiredLevel = level;
}

void TwoPointEntries(TRegStudio& r, TRegInteractive& i) {
    Put(r.InitName, "InitTrendLine");
    Put(r.FinalizeName, "FinalizeTrendLine");
    Put(r.StudyProcs[VELQ_PROC_CHECK_RESET], "CheckResetTrendLine");
    Put(i.ModifyPhaseName, "ModifyPhaseTrendLine");
    Put(i.DrawName, "DrawTrendLine");
}

// The two anchors and the line through them; `hidden` hides what the parallel line
// copies from the line it follows.
void Anchors(Builder& b, bool hidden) {
    b.Param("DataStart", "Data inizio", VELQ_PARAM_DATE, "-1", hidden);
    b.Param("ValueStart", "Valore inizio", VELQ_PARAM_REAL, "-1", hidden);
    b.Param("DataEnd", "Data fine", VELQ_PARAM_DATE, "-1", hidden);
    b.Param("ValueEnd", "Valore fine", VELQ_PARAM_REAL, "-1", hidden);
    b.Param("AngCoeff", "", VELQ_PARAM_REAL, "-1", true);
    b.Param("CoeffValue", "", VELQ_PARAM_REAL, "-1", true);
}

void TrendLine(TRegStudio& r, TRegInteractive& i, bool parallel) {
    if (parallel)
        Common(r, "TLP", "Parallel Trend Line", "TLP", "LINEA", "Linea", 100);
    else
        Common(r, "TRD", "Trend Line", "Trd", "LINEA", "Linea", 100);
    TwoPointEntries(r, i);
    Put(i.ResetName, "ResetTrendLine");
    Put(i.MouseDownName, parallel ? "InsPointMouseDownParallelTL" : "InsPointMouseDownTrendLine");
    Put(i.MouseUpName, parallel ? "InsPointMouseUpParallelTL" : "InsPointMouseUpTrendLine");
    Put(i.DrawModifyName, parallel ? "DrawModifyParallelTL" : "DrawModifyTrendLine");
    Put(i.DistPointName, "DistPointTrendLine");
    Builder b{r};
    // The parallel hides the link and the anchors, which it copies from the line it follows.
    b.Param("Collegamento", "Collegamento a valori", VELQ_PARAM_VALUE_LINK, "", parallel);
    TRegParam& visual =
        b.Param("Visual", "Visualizzazione", VELQ_PARAM_CHOICE, parallel ? "3" : "0");
    // The dash-separated choices are in the order of the Visual values 0 to 3.
    Put(visual.Extra, "Segmento-Semiretta origine Sx-Semiretta origine Dx-Retta");
    b.Param("Descr", "Descrizione", VELQ_PARAM_TEXT);
    Anchors(b, parallel);
    // This hidden flag is what InitTwoPoint reads into the state's parallel field.
    b.Param("Parallel", "", VELQ_PARAM_FLAG, parallel ? "1" : "0", true);
}

void FibonacciArc(TRegStudio& r, TRegInteractive& i) {
    // The line name "ARCS" is the series PaintArc looks up. The arc has no Visual parameter;
    // ResetTwoPoint always uses kSegment for it.
    Common(r, "FBA", "Fibonacci Arc", "Fba", "ARCS", "Archi", 200);
    TwoPointEntries(r, i);
    Put(i.ResetName, "ResetFibonacciArc");
    Put(i.MouseDownName, "InsPointMouseDownTrendLine");
    Put(i.MouseUpName, "InsPointMouseUpTrendLine");
    Put(i.DrawModifyName, "DrawModifyTrendLine");
    Put(i.DistPointName, "DistPointFibonacciArc");
    Builder b{r};
    b.Param("Collegamento", "Collegamento a valori", VELQ_PARAM_VALUE_LINK);
    b.Param("Descr", "Descrizione", VELQ_PARAM_TEXT);
    Anchors(b, false);
}

void HorizontalLine(TRegStudio& r, TRegInteractive& i) {
    // The line name "Linea" is the series the horizontal line's drawing code looks up.
    Common(r, "HLN", "Horizontal line", "HLN", "Linea", "Linea", 100);
    Put(r.InitName, "InitHorizLine");
    Put(i.ModifyPhaseName, "ModifyPhaseHorizLine");
    Put(i.ResetName, "ResetHorizLine");
    // There is no mouse-down entry: a single release places the line.
    Put(i.MouseUpName, "InsPointMouseUpHorizLine");
    Put(i.DrawName, "DrawHorizLine");
    Put(i.DrawModifyName, "DrawModifyHorizLine");
    Put(i.DistPointName, "DistPointHorizLine");
    Builder b{r};
    b.Param("Collocazione", "Collocazione", VELQ_PARAM_PLACEMENT);
    b.Param("Valore", "Valore", VELQ_PARAM_REAL, "0");
    b.Param("Descr", "Descrizione", VELQ_PARAM_TEXT);
}

} // namespace

// Index 0 to 3 picks the tool, matching kToolCount. Any other index, or an area without a Base
// record, fills nothing.
bool RegisterTool(std::int32_t index, TRegInteractive& area) {
    if (area.Base == nullptr)
        return false;
    TRegStudio& r = *area.Base;
    switch (index) {
    case 0:
        TrendLine(r, area, false);
        return true;
    case 1:
        TrendLine(r, area, true);
        return true;
    case 2:
        FibonacciArc(r, area);
        return true;
    case 3:
        HorizontalLine(r, area);
        return true;
    default:
        return false;
    }
}

} // namespace velq::draw
