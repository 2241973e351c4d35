// The 34 study types of the library: their lines, parameters and entry-point names.
#include "indicators/registration.h"

#include <cstring>
#include <string>

namespace velq::ind {
namespace {

// The four moving-average kinds as one dash-joined string, shared by every TipoMediaMobile choice
// and also stored in the Extra field of TVI's MTV parameter.
constexpr const char* kMaKinds = "Semplice-Esponenziale-Triangolare-Pesata";
// Choice list of every Metodo parameter.
constexpr const char* kPointPercent = "Punto-Percentuale";

// Writes text into a fixed char field. The field is zeroed first and at most N - 1 bytes are
// copied, so the last byte stays zero and longer text is cut. With N 8, "ResetSecurity" keeps its
// first seven characters. Text with no characters leaves all eight bytes zero.
template <std::size_t N> void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// Entry points of a type: which of the optional ones it has.
enum Procs : unsigned { kNone = 0, kCheckReset = 1, kFinalize = 2 };

// Fills one record in call order. lines and params count the Lines and Params slots already used,
// so each Line or Param call takes the next one. Every chaining method returns the Builder except
// Param, which returns the new parameter so its remaining fields can be set.
struct Builder {
    TRegStudio& r;
    int lines = 0;
    int params = 0;

    // fixed is stored as given and defaults to 0; only Security's RIFPREC line passes 1.
    Builder& Line(const char* name, const char* caption, std::uint8_t kind,
                  std::uint8_t fixed = 0) {
        TRegLine& l = r.Lines[lines++];
        l.Kind = kind;
        Put(l.LineName, name);
        Put(l.Caption, caption);
        l.Fixed = fixed;
        return *this;
    }

    // Names the entry points "<prefix><suffix>" on the first line.
    Builder& Entries(const std::string& suffix, unsigned optional) {
        // Proc names always go on Lines[0], however many lines were added, so the call's place in
        // the chain does not matter. With suffix "VROC" and kCheckReset, the names built are
        // ResetVROC, CheckResetVROC, CalcManyVROC, CalcVROC, LastReCalcVROC and InitVROC, while
        // FinalizeName stays zero-filled from Type.
        TRegLine& l = r.Lines[0];
        Put(l.Procs[VELQ_PROC_RESET], "Reset" + suffix);
        // Optional entries that were not asked for are left as Type zeroed them.
        if (optional & kCheckReset)
            Put(l.Procs[VELQ_PROC_CHECK_RESET], "CheckReset" + suffix);
        Put(l.Procs[VELQ_PROC_CALC_MANY], "CalcMany" + suffix);
        Put(l.Procs[VELQ_PROC_CALC], "Calc" + suffix);
        Put(l.Procs[VELQ_PROC_LAST_RECALC], "LastReCalc" + suffix);
        Put(r.InitName, "Init" + suffix);
        if (optional & kFinalize)
            Put(r.FinalizeName, "Finalize" + suffix);
        return *this;
    }

    // Shared by the typed helpers below. Every parameter gets a name, caption, type and default
    // text, and the helpers add limits, a source or a choice list.
    TRegParam& Param(const char* name, const char* caption, std::uint8_t type, const char* value) {
        TRegParam& p = r.Params[params++];
        Put(p.ParamName, name);
        Put(p.Caption, caption);
        p.ParamType = type;
        Put(p.Value, value);
        return p;
    }

    // Every data-source parameter is named BaseDati with default "0". kind, mask and code are
    // copied unchanged, and the caption defaults to Fonte (SimpleLine passes Security).
    Builder& Source(std::uint8_t kind, std::uint16_t mask, std::uint8_t code,
                    const char* caption = "Fonte") {
        TRegParam& p = Param("BaseDati", caption, VELQ_PARAM_SOURCE, "0");
        p.SourceKind = kind;
        p.SourceMask = mask;
        p.SourceCode = code;
        return *this;
    }

    // min and max default to no text, which leaves those fields zero; callers such as WR's Periodo
    // pass neither.
    Builder& Int(const char* name, const char* caption, const char* value, const char* min = "",
                 const char* max = "") {
        TRegParam& p = Param(name, caption, VELQ_PARAM_INTEGER, value);
        Put(p.MinValue, min);
        Put(p.MaxValue, max);
        return *this;
    }

    // Sets a minimum only; MaxValue stays zero.
    Builder& Real(const char* name, const char* caption, const char* value, const char* min = "") {
        TRegParam& p = Param(name, caption, VELQ_PARAM_REAL, value);
        Put(p.MinValue, min);
        return *this;
    }

    // choices goes into Extra; the default value is text, like every other default.
    Builder& Choice(const char* name, const char* caption, const char* value, const char* choices) {
        TRegParam& p = Param(name, caption, VELQ_PARAM_CHOICE, value);
        Put(p.Extra, choices);
        return *this;
    }
};

// The header bytes of one type; columns as in the type table.
Builder Type(TRegStudio& r, const char* code, const char* name, std::uint8_t is_security,
             std::uint8_t value_type, std::uint8_t preferred, std::uint8_t reserved1,
             std::uint8_t other_axis, std::int32_t level) {
    // The whole record is zeroed first, so any field that no builder call sets is zero, and
    // nothing remains from a type filled earlier into the same record.
    std::memset(&r, 0, sizeof r);
    Put(r.Code, code);
    Put(r.Name, name);
    // The short name is the code itself, so SEC's short name is SEC.
    Put(r.ShortName, code);
    r.IsSecurity = is_security;
    r.ValueType = value_type;
    r.PreferredSource = preferred;
    r.Reserved1 = reserved1;
    const std::string c = code;
    // Reserved2 is 1 only for SEC, VOL and TD, and 0 for every other type.
    r.Reserved2 = (c == "SEC" || c == "VOL" || c == "TD") ? 1 : 0;
    // Set to 1 for every type; the other-axis flag comes from the caller.
    r.DefaultCombineAxis = 1;
    r.DefaultOtherAxis = other_axis;
    r.RequiredLevel = level;
    // The Builder keeps a reference to r, so it must not outlive the record.
    return Builder{r};
}

// Security builds its lines and procs by hand. Its whole-study procs go into StudyProcs instead of
// Lines[0], the RIFPREC line gets its own reset proc, and it has no BaseDati parameter.
void Security(TRegStudio& r) {
    Builder b = Type(r, "SEC", "Security", 1, 0, 0, 0, 0, 0);
    b.Line("LINEA", "Linea", VELQ_LINE_FAST)
        .Line("OHLC", "Candele o Barre", VELQ_LINE_CANDLE)
        .Line("AREA", "Area", VELQ_LINE_AREA)
        .Line("PointFigure", "Point and Figure", VELQ_LINE_POINT_FIGURE)
        .Line("RIFPREC", "Riferimento precedente", VELQ_LINE_FAST, 1);
    Put(r.Lines[4].Procs[VELQ_PROC_RESET], "ResetSecurityRifPrec");
    Put(r.StudyProcs[VELQ_PROC_RESET], "ResetSecurity");
    Put(r.StudyProcs[VELQ_PROC_CALC_MANY], "CalcManySecurity");
    Put(r.StudyProcs[VELQ_PROC_CALC], "CalcSecurity");
    Put(r.StudyProcs[VELQ_PROC_LAST_RECALC], "LastRecalcSecurity");
    Put(r.InitName, "InitSecurity");
    b.Choice("ShowValue", "Rappresentazione valori", "0", "Assoluta-Percentuale");
    // Param is used directly because these two also set EditedElsewhere, which no typed helper
    // writes. BoxSize gets a minimum and ReversalAmount a range of 1 to 200.
    TRegParam& box = b.Param("BoxSize", "Box Size", VELQ_PARAM_REAL, "0");
    Put(box.MinValue, "0.0005");
    Put(box.EditedElsewhere, "3");
    TRegParam& rev = b.Param("ReversalAmount", "Reversal Amount", VELQ_PARAM_INTEGER, "3");
    Put(rev.MinValue, "1");
    Put(rev.MaxValue, "200");
    Put(rev.EditedElsewhere, "3");
}

void SimpleLine(TRegStudio& r) {
    Type(r, "SL", "Simple Line", 0, 7, 1, 1, 1, 200)
        .Line("LineaSecLine", "Linea", VELQ_LINE_FAST)
        .Entries("SecLine", kNone)
        .Source(3, 0x3FE, 1, "Security");
    // Replaces the LastReCalcSecLine name that Entries wrote to the same slot, so this type's
    // last-recalc entry is spelled LastRecalcSecLine.
    Put(r.Lines[0].Procs[VELQ_PROC_LAST_RECALC], "LastRecalcSecLine");
}

// Volume has one line and no Entries call, so it names no procs and has no parameters.
void Volume(TRegStudio& r) {
    Type(r, "VOL", "Volume", 1, 5, 0, 2, 0, 0).Line("Volume", "Volume", VELQ_LINE_VOLUME);
}

} // namespace

// The exported registrars fill a record the way RegisterStudy's cases do, and RegisterStudy calls
// each one for its own index (31 for this one).
void RegisterVROC(TRegStudio& r) {
    Type(r, "VOC", "Volume Rate-of-Change (ROC)", 0, 5, 0, 1, 0, 200)
        .Line("LineaVROC", "Linea", VELQ_LINE_FAST)
        .Entries("VROC", kCheckReset)
        .Source(2, 0, 0)
        .Int("Periodo", "Periodo", "12", "1")
        .Choice("Metodo", "Metodo", "0", kPointPercent);
}

// Reached from index 11; its entries include CheckReset and Finalize.
void RegisterMassIndex(TRegStudio& r) {
    Type(r, "MI", "Mass Index", 0, 7, 1, 1, 0, 200)
        .Line("LineaMI", "Mass Index", VELQ_LINE_FAST)
        .Entries("MassIndex", kCheckReset | kFinalize)
        .Source(1, 0, 0)
        .Int("Periodo", "Periodo", "25", "1");
}

void RegisterMFI(TRegStudio& r) {
    Type(r, "MFI", "Money Flow Index", 0, 7, 1, 1, 0, 200)
        .Line("LineaMFI", "Linea", VELQ_LINE_FAST)
        .Entries("MFI", kCheckReset | kFinalize)
        .Source(1, 0, 0)
        .Int("Periodo", "Periodo", "14", "2");
}

void RegisterTRIX(TRegStudio& r) {
    Type(r, "TRI", "TRIX", 0, 7, 1, 1, 0, 200)
        .Line("LineaTRIX", "Linea", VELQ_LINE_FAST)
        .Entries("TRIX", kNone)
        .Source(0, 0x3FE, 1)
        .Int("Periodo", "Periodo", "12", "2");
}

// The only type with a flag parameter, VolumiEffettivi, which defaults to True. Param is the
// chain's last call because it returns the parameter, not the Builder.
void RegisterTickDistribution(TRegStudio& r) {
    Type(r, "TD", "Tick Distribution", 0, 5, 0, 2, 0, 200)
        .Line("HorizBarTD", "Barre Orizzontali", VELQ_LINE_HORIZ_BAR)
        .Entries("TickDistribution", kNone)
        .Source(0, 0, 0)
        .Param("VolumiEffettivi", "Volumi Effettivi", VELQ_PARAM_FLAG, "True");
}

// Dispatches on index: 0 to 33 each fill r and return true. Any other index returns false without
// calling Type, so r is left as it was.
bool RegisterStudy(std::int32_t index, TRegStudio& r) {
    switch (index) {
    case 0:
        Security(r);
        return true;
    case 1:
        SimpleLine(r);
        return true;
    case 2:
        Volume(r);
        return true;
    case 3:
        // Type 3's entry points use the suffix Ten, as in ResetTen and InitTen.
        Type(r, "LRL", "Linear Regression", 0, 7, 0, 1, 1, 100)
            .Line("Linea", "Linea", VELQ_LINE_FAST)
            .Entries("Ten", kNone)
            .Source(0, 0, 0);
        return true;
    case 4:
        // Suffixes are used exactly as given, underscore included, so this type's init entry is
        // Init_AccDis.
        Type(r, "A_D", "Accumulation/Distribution", 0, 7, 0, 1, 0, 100)
            .Line("LineaAD", "Linea", VELQ_LINE_FAST)
            .Entries("_AccDis", kNone)
            .Source(3, 0, 0);
        return true;
    case 5:
        // Each of the three lines stores its name and caption in its own slot; the entry names go
        // only on the first line, ADX.
        Type(r, "ADX", "Average Directional Index (ADX)", 0, 7, 0, 1, 0, 100)
            .Line("ADX", "Linea", VELQ_LINE_FAST)
            .Line("+DI", "+DI", VELQ_LINE_FAST)
            .Line("-DI", "-DI", VELQ_LINE_FAST)
            .Entries("ADX", kCheckReset)
            .Source(1, 0x001, 0)
            .Int("Periodo", "Periodo", "14", "2");
        return true;
    case 6:
        Type(r, "ATR", "Average True Range", 0, 7, 1, 1, 0, 200)
            .Line("LineaATR", "Linea", VELQ_LINE_FAST)
            .Entries("ATR", kCheckReset)
            .Source(1, 0, 0)
            .Int("Periodo", "Periodo", "14", "1");
        return true;
    case 7:
        // Periodo2 is read by the Bollinger study as a real deviation multiplier with minimum 0.1.
        // Its entries add Finalize to the required ones but have no CheckReset.
        Type(r, "BOL", "Bollinger Bands", 0, 7, 1, 1, 1, 100)
            .Line("Upper", "Upper Band", VELQ_LINE_FAST)
            .Line("Lower", "Lower Band", VELQ_LINE_FAST)
            .Line("Middle", "Middle Band", VELQ_LINE_FAST)
            .Entries("BB", kFinalize)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "20", "1")
            .Real("Periodo2", "Deviazione", "2", "0.1")
            .Choice("TipoMediaMobile", "Tipologia", "0", kMaKinds);
        return true;
    case 8:
        Type(r, "CCI", "Commodity Channel Index (CCI)", 0, 7, 0, 1, 0, 100)
            .Line("LineaCCI", "Linea", VELQ_LINE_FAST)
            .Entries("CCI", kCheckReset | kFinalize)
            .Source(1, 0, 0)
            .Int("Periodo", "Periodo", "14", "2");
        return true;
    case 9:
        Type(r, "CLV", "Close Location Value", 0, 7, 0, 1, 0, 100)
            .Line("LineaCLV", "Linea", VELQ_LINE_FAST)
            .Entries("CLV", kNone)
            .Source(1, 0, 0);
        return true;
    case 10:
        Type(r, "DPO", "Detrended Price Oscillator", 0, 7, 1, 1, 0, 200)
            .Line("LineaDPO", "Linea", VELQ_LINE_FAST)
            .Entries("DPO", kNone)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "10", "1");
        return true;
    case 11:
        RegisterMassIndex(r);
        return true;
    case 12:
        Type(r, "MOM", "Momentum", 0, 7, 1, 1, 0, 100)
            .Line("LineaMom", "Linea", VELQ_LINE_FAST)
            .Entries("Momentum", kCheckReset)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "12", "1");
        return true;
    case 13:
        // The third line, Differenza, is a volume-kind line. The signal average kind defaults to
        // "1", while every other average choice defaults to "0".
        Type(r, "MAC", "Mov.Avg. Conv/Diver (MACD)", 0, 7, 1, 1, 0, 100)
            .Line("MACD", "MACD", VELQ_LINE_FAST)
            .Line("Trigger", "Trigger", VELQ_LINE_FAST)
            .Line("Differenza", "Difference", VELQ_LINE_VOLUME)
            .Entries("MACD", kCheckReset | kFinalize)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo superiore", "26", "1")
            .Int("Periodo2", "Periodo inferiore", "12", "1")
            .Int("PeriodoSegnale", "Periodo Segnale", "9", "1")
            .Choice("TipoMediaMobile", "Tipologia Segnale", "1", kMaKinds);
        return true;
    case 14:
        // The required level is 0 here, as it is for Security, Volume and Stochastic.
        Type(r, "MMO", "Moving Average", 0, 7, 1, 1, 1, 0)
            .Line("LineaMA", "MA", VELQ_LINE_FAST)
            .Entries("MediaMobile", kFinalize)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "12", "1")
            .Choice("TipoMediaMobile", "Tipologia", "0", kMaKinds);
        return true;
    case 15:
        RegisterMFI(r);
        return true;
    case 16:
        Type(r, "NVI", "Negative Volume Index", 0, 7, 1, 1, 0, 200)
            .Line("LineaNVI", "Linea", VELQ_LINE_FAST)
            .Entries("NVI", kNone)
            .Source(3, 0x1FE, 1);
        return true;
    case 17:
        Type(r, "OBV", "On Balance Volume", 0, 7, 1, 1, 0, 100)
            .Line("LineaOBV", "Linea", VELQ_LINE_FAST)
            .Entries("OBV", kNone)
            .Source(3, 0x3FE, 1);
        return true;
    case 18:
        Type(r, "PER", "Performance", 0, 7, 0, 1, 0, 200)
            .Line("LineaPerf", "Linea", VELQ_LINE_FAST)
            .Entries("Perf", kNone)
            .Source(0, 0x3FE, 1);
        return true;
    case 19:
        Type(r, "PVI", "Positive Volume Index", 0, 7, 1, 1, 0, 200)
            .Line("LineaPVI", "Linea", VELQ_LINE_FAST)
            .Entries("PVI", kNone)
            .Source(3, 0x1FE, 1);
        return true;
    case 20:
        Type(r, "PVT", "Price and Volume Trend", 0, 7, 1, 1, 0, 200)
            .Line("LineaPVT", "Linea", VELQ_LINE_FAST)
            .Entries("PVT", kNone)
            .Source(3, 0x1FE, 1);
        return true;
    case 21:
        // The Long-term period has no minimum, unlike Short-term's 1.
        Type(r, "P_O", "Price Oscillator", 0, 7, 1, 1, 0, 100)
            .Line("LineaPO", "Linea", VELQ_LINE_FAST)
            .Entries("PriceOsc", kCheckReset | kFinalize)
            .Source(1, 0x1FE, 1)
            .Int("Periodo", "Short-term", "1", "1")
            .Int("Periodo2", "Long-term", "25")
            .Choice("Metodo", "Metodo", "0", kPointPercent)
            .Choice("TipoMediaMobile", "Tipologia", "0", kMaKinds);
        return true;
    case 22:
        Type(r, "ROC", "Price Rate-of-Change (ROC)", 0, 7, 1, 1, 0, 100)
            .Line("LineaROC", "Linea", VELQ_LINE_FAST)
            .Entries("ROC", kCheckReset)
            .Source(0, 0x1FE, 1)
            .Int("Periodo", "Periodo", "12", "1")
            .Choice("Metodo", "Metodo", "0", kPointPercent);
        return true;
    case 23:
        Type(r, "RSI", "Relative Strength Index (RSI)", 0, 7, 1, 1, 0, 100)
            .Line("LineaRSI", "Linea", VELQ_LINE_FAST)
            .Entries("RSI", kCheckReset)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "14", "2");
        return true;
    case 24:
        // The %D period has no minimum.
        Type(r, "STO", "Stochastic", 0, 7, 0, 1, 0, 0)
            .Line("Linea", "Stochastic", VELQ_LINE_FAST)
            .Line("Segnale", "Trigger", VELQ_LINE_FAST)
            .Entries("STO", kCheckReset | kFinalize)
            .Source(1, 0, 0)
            .Int("Periodo", "Periodo %K", "5", "1")
            .Int("Lentezza", "Lentezza %K", "3", "1")
            .Int("PeriodoSegnale", "Periodo %D", "3")
            .Choice("TipoMediaMobile", "Tipologia %D", "0", kMaKinds);
        return true;
    case 25:
        RegisterTickDistribution(r);
        return true;
    case 26:
        RegisterTRIX(r);
        return true;
    case 27: {
        // Written as a block because the parameter is added with Param and then given an Extra
        // field that the chain cannot set.
        Builder b = Type(r, "TVI", "Trade Volume Index", 0, 7, 1, 1, 0, 200);
        b.Line("LineaTVI", "Linea Trade Volume Index", VELQ_LINE_FAST)
            .Entries("TVI", kCheckReset)
            .Source(3, 0x3FE, 1);
        TRegParam& mtv = b.Param("MTV", "Minimum tick", VELQ_PARAM_REAL, "0.001");
        Put(mtv.Extra, kMaKinds);
        return true;
    }
    case 28:
        Type(r, "VHF", "Vertical Horizontal Filter", 0, 7, 1, 1, 0, 200)
            .Line("LineaVHF", "Linea", VELQ_LINE_FAST)
            .Entries("VHF", kCheckReset)
            .Source(0, 0x3FE, 1)
            .Int("Periodo", "Periodo", "12", "2");
        return true;
    case 29:
        Type(r, "CK", "Volatility (Chaikin's)", 0, 7, 0, 1, 0, 200)
            .Line("LineaCK", "Linea", VELQ_LINE_FAST)
            .Entries("CK", kCheckReset | kFinalize)
            .Source(1, 0x001, 0)
            .Int("Periodo", "Periodo", "10", "1")
            .Int("RateOfChange", "Rate-of-change", "10", "1");
        return true;
    case 30:
        // Both periods are Int without limits. Besides Security's 0, value type 5 is used by VOL,
        // VOC, TD and this type, and 7 by every other type.
        Type(r, "V_O", "Volume Oscillator", 0, 5, 0, 1, 0, 100)
            .Line("LineaVO", "Linea", VELQ_LINE_FAST)
            .Entries("VolumeOsc", kCheckReset | kFinalize)
            .Source(2, 0, 0)
            .Int("Periodo", "Short term", "1")
            .Int("Periodo2", "Long term", "25")
            .Choice("Metodo", "Metodo", "0", kPointPercent)
            .Choice("TipoMediaMobile", "Tipologia", "0", kMaKinds);
        return true;
    case 31:
        RegisterVROC(r);
        return true;
    case 32:
        Type(r, "WR", "Williams' %R", 0, 7, 0, 1, 0, 200)
            .Line("LineaWR", "Linea", VELQ_LINE_FAST)
            .Entries("WR", kCheckReset)
            .Source(1, 0x001, 0)
            .Int("Periodo", "Periodo", "14");
        return true;
    case 33:
        Type(r, "WAD", "Williams' Accum/Distrib", 0, 7, 0, 1, 0, 200)
            .Line("LineaWAD", "Linea", VELQ_LINE_FAST)
            .Entries("WilliamsAD", kNone)
            .Source(1, 0, 0);
        return true;
    // Index 34, the last one kIndexCount lets the host try, lands here.
    default:
        return false;
    }
}

} // namespace velq::ind
