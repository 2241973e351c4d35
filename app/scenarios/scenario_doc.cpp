/*
 * Converts between scenario XML text and ScenarioDoc using pugixml. ParseScenarioXml keeps each
 * element child of the root with its vars, its first pos and, if asked, its raw XML text.
 * WriteScenarioXml builds a fresh document and writes an element from its raw text only when it
 * has no vars and no pos; otherwise it writes from the fields. StringWriter collects pugixml
 * output into a string for both directions. ScenarioElement's var lookups are linear and keep
 * insertion order.
 */
#include "scenarios/scenario_doc.h"

#include "base/numbers.h"

#include <pugixml.hpp>

namespace velq {
namespace {

struct StringWriter final : pugi::xml_writer {
    std::string out;
    // pugixml may call write several times, so each chunk is appended.
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

int IntAttr(const pugi::xml_node& node, const char* name) {
    const auto n = ParseInt(node.attribute(name).value());
    // A non-numeric value or one outside ±1,000,000 gives 0; for example, "2000000" gives 0. This
    // keeps the cast to int in range.
    return n && *n >= -1'000'000 && *n <= 1'000'000 ? static_cast<int>(*n) : 0;
}

} // namespace

const std::string* ScenarioElement::Var(std::string_view name) const {
    // The first matching name wins, so a var repeated in the file reads as its first value. The
    // returned pointer stays valid only until vars changes.
    for (const auto& [key, value] : vars)
        if (key == name)
            return &value;
    return nullptr;
}

std::string ScenarioElement::VarOr(std::string_view name, std::string_view fallback) const {
    const std::string* v = Var(name);
    return v ? *v : std::string(fallback);
}

long long ScenarioElement::IntVar(std::string_view name, long long fallback) const {
    const std::string* v = Var(name);
    if (v == nullptr)
        return fallback;
    const auto n = ParseInt(*v);
    // A present value that ParseInt rejects falls back the same way as an absent one.
    return n ? *n : fallback;
}

void ScenarioElement::SetVar(std::string name, std::string value) {
    // Replaces the first match in place, keeping its position; a new name is appended at the end.
    for (auto& [key, v] : vars)
        if (key == name) {
            v = std::move(value);
            return;
        }
    vars.emplace_back(std::move(name), std::move(value));
}

bool ParseScenarioXml(std::string_view text, ScenarioDoc& doc, std::string* error,
                      const std::function<bool(std::string_view)>* keep_verbatim) {
    // Every failure below happens before any element is pushed, so after a failure the doc is
    // empty and holds nothing from an earlier parse.
    doc.elements.clear();
    const auto fail = [&](std::string why) {
        if (error != nullptr)
            *error = std::move(why);
        return false;
    };
    // The size is checked first, so oversized text never reaches the parser.
    if (text.size() > kMaxScenarioBytes)
        return fail("file troppo grande");
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return fail(parsed.description());
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != kScenarioRoot)
        return fail("radice diversa da VlqScenario");
    for (const pugi::xml_node& node : root.children()) {
        // Comments, text and processing instructions under the root are skipped.
        if (node.type() != pugi::node_element)
            continue;
        ScenarioElement e;
        e.kind = node.name();
        for (const pugi::xml_node& child : node.children()) {
            const std::string_view name = child.name();
            // A var missing the name or value attribute gets an empty string, because pugixml's
            // value() returns "" for an absent attribute.
            if (name == "var")
                e.vars.emplace_back(child.attribute("name").value(),
                                    child.attribute("value").value());
            else if (name == "pos" && !e.pos)
                e.pos = ScenarioRect{IntAttr(child, "left"), IntAttr(child, "top"),
                                     IntAttr(child, "width"), IntAttr(child, "height")};
        }
        if (keep_verbatim == nullptr || (*keep_verbatim)(e.kind)) {
            StringWriter w;
            // The whole element is printed raw, without indentation, into verbatim.
            node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
            e.verbatim = std::move(w.out);
        }
        doc.elements.push_back(std::move(e));
    }
    return true;
}

std::string WriteScenarioXml(const ScenarioDoc& doc) {
    pugi::xml_document xml;
    pugi::xml_node decl = xml.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = xml.append_child(kScenarioRoot);
    for (const ScenarioElement& e : doc.elements) {
        // An element that is not written from raw text becomes an element of its kind built from
        // its fields. One with no vars, no pos and empty raw text is written as an empty element.
        if (e.vars.empty() && !e.pos && !e.verbatim.empty()) {
            pugi::xml_document fragment;
            if (fragment.load_buffer(e.verbatim.data(), e.verbatim.size(), pugi::parse_default,
                                     pugi::encoding_utf8))
                for (const pugi::xml_node& n : fragment.children())
                    root.append_copy(n);
            continue;
        }
        pugi::xml_node node = root.append_child(e.kind.c_str());
        for (const auto& [name, value] : e.vars) {
            pugi::xml_node var = node.append_child("var");
            var.append_attribute("name") = name.c_str();
            var.append_attribute("value") = value.c_str();
        }
        if (e.pos) {
            pugi::xml_node pos = node.append_child("pos");
            pos.append_attribute("left") = e.pos->left;
            pos.append_attribute("top") = e.pos->top;
            pos.append_attribute("width") = e.pos->width;
            pos.append_attribute("height") = e.pos->height;
        }
    }
    StringWriter w;
    // The output uses two-space indentation and UTF-8.
    xml.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(w.out);
}

} // namespace velq
