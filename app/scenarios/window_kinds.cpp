/*
 * Implements the window-kind registry and StoredElementKind, a kind that only remembers an
 * element. SaveAll sends a Save request to every registered kind and joins their answers through
 * one shared Pending record. A generation counter shared through save_generation_ lets a newer
 * SaveAll, or the registry's destruction, cancel an older one. Apply closes all windows and then
 * restores elements; KeepUnknown carries forward elements no kind reads.
 */
#include "scenarios/window_kinds.h"

#include <algorithm>

namespace velq {

// current_ can copy defaults_ here because defaults_ is declared first and so is already built.
StoredElementKind::StoredElementKind(ScenarioElement defaults)
    : defaults_(std::move(defaults)), current_(defaults_) {}

void StoredElementKind::Save(std::function<void(Elements)> done) {
    ScenarioElement e = current_;
    // The saved element carries only its kind and fields, not verbatim text from an earlier read.
    e.verbatim.clear();
    // Answers at once, inside the SaveAll loop.
    done({std::move(e)});
}

void StoredElementKind::Restore(const ScenarioElement& element, RestoreContext&) {
    current_ = element;
}

ScenarioElement DefaultBannerElement() {
    ScenarioElement e;
    e.kind = "Bunner";
    for (const auto& [name, value] :
         {std::pair{"ShowTicker", "1"}, {"TickerTheme", "1"}, {"TickerFullName", "0"},
          {"TickerTime", "0"}, {"TickerLogo", "1"}, {"TickerRow1", "0"}, {"TickerRow2", "3"},
          {"HideBanner", "0"}})
        e.SetVar(name, value);
    return e;
}

ScenarioElement DefaultMonitorElement() {
    ScenarioElement e;
    e.kind = "RxMonitor";
    e.pos = ScenarioRect{0, 100, 400, 400};
    e.SetVar("visible", "0");
    return e;
}

void WindowKindRegistry::Register(WindowKind* kind) {
    // Registering the same pointer twice keeps a single entry, so that kind is asked only once per
    // save.
    if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end())
        kinds_.push_back(kind);
}

void WindowKindRegistry::Unregister(WindowKind* kind) {
    kinds_.erase(std::remove(kinds_.begin(), kinds_.end(), kind), kinds_.end());
}

WindowKind* WindowKindRegistry::Find(std::string_view element) const {
    // When two kinds write the same element, the one registered first is found.
    for (WindowKind* k : kinds_)
        if (k->Element() == element)
            return k;
    return nullptr;
}

void WindowKindRegistry::SaveAll(std::function<void(ScenarioDoc)> done) {
    // Each kind answers into its own slot; the last answer writes the document in order.
    struct Pending {
        std::vector<WindowKind::Elements> parts;
        std::size_t missing = 0;
        int generation = 0;
        std::function<void(ScenarioDoc)> done;
    };
    // Bumping the shared counter makes every earlier save that is still waiting see a mismatch in
    // finish_one.
    const int generation = ++*save_generation_;
    auto pending = std::make_shared<Pending>();
    pending->parts.resize(kinds_.size());
    // With 3 kinds, missing starts at 4. Even if all 3 answer inside the loop, the count only
    // falls to 1, and the call after the loop brings it to 0. So done never runs while kinds are
    // still being asked. With no kinds at all, that last call runs done with an empty document.
    pending->missing = kinds_.size() + 1; // +1 until every kind was asked
    pending->generation = generation;
    pending->done = std::move(done);
    // Holding the counter weakly means a registry that was destroyed makes lock() fail, and the
    // answers that arrive later do nothing.
    std::weak_ptr<int> current = save_generation_;
    const auto finish_one = [pending, current] {
        if (--pending->missing != 0)
            return;
        const auto alive = current.lock();
        if (!alive || *alive != pending->generation)
            return; // superseded, or the registry is gone
        ScenarioDoc doc;
        for (auto& part : pending->parts)
            for (auto& e : part)
                doc.elements.push_back(std::move(e));
        if (auto d = std::move(pending->done))
            d(std::move(doc));
    };
    const std::vector<WindowKind*> kinds = kinds_; // a kind may unregister while answering
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // A per-kind flag ignores a second call of the same callback, so one kind cannot count
        // twice or overwrite its slot.
        auto answered = std::make_shared<bool>(false);
        kinds[i]->Save([pending, i, answered, finish_one](WindowKind::Elements elements) {
            if (*answered)
                return;
            *answered = true;
            pending->parts[i] = std::move(elements);
            finish_one();
        });
    }
    finish_one();
}

void WindowKindRegistry::Apply(const ScenarioDoc& doc, RestoreContext& context) {
    const std::vector<WindowKind*> kinds = kinds_;
    for (WindowKind* k : kinds)
        k->CloseAll();
    // Find looks at the live list, so a kind that unregistered during CloseAll gets no elements.
    // Elements of unknown kinds are skipped.
    for (const ScenarioElement& e : doc.elements)
        if (WindowKind* k = Find(e.kind))
            k->Restore(e, context);
}

ScenarioDoc WindowKindRegistry::KeepUnknown(ScenarioDoc fresh, const ScenarioDoc& previous) const {
    for (const ScenarioElement& e : previous.elements) {
        // Known kinds are already in `fresh`. Unknown elements without verbatim text have nothing
        // to write, so both are skipped.
        if (Find(e.kind) != nullptr || e.verbatim.empty())
            continue;
        ScenarioElement kept;
        kept.kind = e.kind;
        kept.verbatim = e.verbatim;
        fresh.elements.push_back(std::move(kept));
    }
    return fresh;
}

} // namespace velq
