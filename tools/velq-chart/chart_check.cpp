/*
 * Each problem found in a chart file becomes one Italian line, and the checks go on after each
 * one, so every problem is listed. The study list is read through ReadChartOptions, the same way
 * the renderer reads it. Each study's type is then looked up to check its section, its placement
 * and its typed parameters.
 */
#include "chart_check.h"

#include "base/numbers.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/param_values.h"

#include <algorithm>
#include <set>

namespace velq {

std::vector<std::string> CheckChartFile(const IniFile& ini, const LayoutBlock& block,
                                        const TTypeManager& types) {
    std::vector<std::string> out;
    if (!ini.ValueExists("OpzGrafico", "Elenco"))
        out.push_back("manca l'elenco degli studi (OpzGrafico, Elenco): si useranno SEC1 e VOL1");
    const auto period = ini.Find("OpzGrafico", "PeriodoRaggr");
    // The period is accepted only as an integer from 0 to 50: 7 passes, while 51 or a non-number
    // is reported.
    if (period && (!ParseInt(*period) || *ParseInt(*period) < 0 || *ParseInt(*period) > 50))
        out.push_back("periodo non valido: " + *period);
    for (const char* key : {"DataInizio", "DataFine", "IntraDataInizio", "IntraDataFine"})
        if (const auto date = ini.Find("OpzGrafico", key); date && !ParseChartDate(*date, 0))
            out.push_back(std::string("data non valida in ") + key + ": " + *date);
    const ChartOptions o = ReadChartOptions(ini, ChartSource::kCurrent, "", ChartDefaults{});
    std::set<std::string> names(o.studies.begin(), o.studies.end());
    for (const std::string& name : o.studies) {
        // The type code is the name with its trailing digits removed: SEC1 gives SEC and VOL12
        // gives VOL; a name made only of digits gives an empty code.
        std::size_t end = name.size();
        while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
            --end;
        const std::string code = name.substr(0, end);
        const TTypeStudio* type = types.FindType(code);
        if (type == nullptr) {
            out.push_back("studio " + name + ": tipo " + code +
                          " sconosciuto o non disponibile al livello dell'account (conservato)");
            continue;
        }
        if (!ini.SectionExists(name))
            out.push_back("studio " + name + ": manca la sezione [" + name + "] (valori predefiniti)");
        const std::string placement = ini.ReadString(name, "Collocazione");
        if (!placement.empty() && names.count(placement) == 0)
            out.push_back("studio " + name + ": collocato su " + placement + ", che non c'e'");
        for (const TRegParam& p : type->Record.Params) {
            const std::string param(BoundedText(p.ParamName));
            const auto text = ini.Find(name, param);
            if (param.empty() || !text)
                continue;
            if (p.ParamType == VELQ_PARAM_SOURCE) {
                // A source input names its study before the first underscore, so MM2_Close gives
                // MM2; a text without an underscore is taken whole, and an empty value is not
                // reported.
                const std::string owner = text->substr(0, text->find('_'));
                if (!text->empty() && names.count(owner) == 0)
                    out.push_back("studio " + name + ": l'ingresso " + param + " usa " + *text +
                                  ", che non c'e'");
            } else if ((IsRealParam(p) || IsIntegerParam(p)) && !ParseChartReal(*text)) {
                out.push_back("studio " + name + ": " + param + " non e' un numero: " + *text);
            }
        }
    }
    if (!block.foreign_lines.empty())
        out.push_back("il blocco [StreamGr] non e' di questo programma: sara' conservato com'e'");
    return out;
}

} // namespace velq
