// Reading and applying a scenario of 200 windows: the file is parsed, its ampersands checked
// and its elements applied to kinds that only count them, reported beside pugixml's parse of
// the same text alone (the floor any reader pays).
#include "scenarios/ampersand_check.h"
#include "scenarios/scenario_doc.h"
#include "scenarios/window_kinds.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

std::string Scenario(int windows) {
    velq::ScenarioDoc doc;
    velq::ScenarioElement main;
    main.kind = "MainWnd";
    main.SetVar("ActivePageIndex", "Titoli & indici");
    main.pos = velq::ScenarioRect{0, 0, 1200, 800};
    doc.elements.push_back(main);
    for (int i = 0; i < windows; ++i) {
        velq::ScenarioElement e;
        e.kind = i % 2 == 0 ? "Chart" : "PushForm";
        e.SetVar(i % 2 == 0 ? "code" : "name", "11_CODE" + std::to_string(i));
        e.SetVar("description", "Descrizione del titolo numero " + std::to_string(i));
        e.pos = velq::ScenarioRect{i, i, 400, 300};
        doc.elements.push_back(std::move(e));
    }
    return velq::WriteScenarioXml(doc);
}

class CountingKind final : public velq::WindowKind {
public:
    explicit CountingKind(std::string element) : element_(std::move(element)) {}
    std::string_view Element() const override { return element_; }
    void Save(std::function<void(Elements)> done) override { done({}); }
    void Restore(const velq::ScenarioElement& e, velq::RestoreContext&) override {
        count += e.pos ? e.pos->width : 0;
    }
    long long count = 0;

private:
    std::string element_;
};

const std::string& Text() {
    static const std::string text = Scenario(200);
    return text;
}

void BM_PugixmlParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document xml;
        benchmark::DoNotOptimize(xml.load_buffer(Text().data(), Text().size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_PugixmlParseAlone);

void BM_ReadCheckApply(benchmark::State& state) {
    CountingKind main("MainWnd"), chart("Chart"), push("PushForm");
    velq::WindowKindRegistry registry;
    registry.Register(&main);
    registry.Register(&chart);
    registry.Register(&push);
    for (auto _ : state) {
        bool changed = false;
        const std::string checked = velq::EscapeStrayAmpersands(Text(), &changed);
        velq::ScenarioDoc doc;
        std::string error;
        const auto unknown = registry.UnknownKinds();
        if (!velq::ParseScenarioXml(checked, doc, &error, &unknown))
            state.SkipWithError("scenario not read");
        velq::RestoreContext context;
        registry.Apply(doc, context);
    }
    benchmark::DoNotOptimize(chart.count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_ReadCheckApply);

} // namespace

BENCHMARK_MAIN();
