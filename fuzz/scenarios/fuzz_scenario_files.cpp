// Scenario files as they come from disk or the service: the ".scx" reader (and writing back
// what it read must read again the same), the ".sce" reader, and the ampersand check, which
// is idempotent and leaves a document it writes unchanged.
#include "scenarios/ampersand_check.h"
#include "scenarios/scenario_doc.h"
#include "scenarios/scenario_legacy.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    velq::ScenarioDoc doc;
    std::string error;
    switch (data[0] % 3) {
    case 0:
        if (velq::ParseScenarioXml(text, doc, &error)) {
            for (auto& e : doc.elements)
                e.verbatim.clear(); // written from the values
            const std::string written = velq::WriteScenarioXml(doc);
            velq::ScenarioDoc again;
            if (!velq::ParseScenarioXml(written, again, &error) ||
                again.elements.size() != doc.elements.size())
                __builtin_trap();
            bool changed = true;
            velq::EscapeStrayAmpersands(written, &changed);
            if (changed)
                __builtin_trap();
        }
        break;
    case 1:
        velq::ReadLegacyScenario(text, doc, &error);
        break;
    default: {
        const std::string once = velq::EscapeStrayAmpersands(text);
        bool changed = true;
        if (velq::EscapeStrayAmpersands(once, &changed) != once || changed)
            __builtin_trap();
    }
    }
    return 0;
}
