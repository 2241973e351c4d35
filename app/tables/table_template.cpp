/*
 * Sets or restores the table template and can carry its appearance into every existing table file.
 * ReplaceAppearanceXml parses a VlQ2 document, builds fresh appearance elements with
 * WriteTemplateXml and splices them into the tree where the old ones stood. ImpostaModelloTabella
 * writes or restores the template first, reads the resulting appearance back from the store, then
 * walks the folder's "*.tbx" files in name order. Each table either goes to an open window through
 * the `shown` callback or has its file read, rewritten and replaced. A failing file is recorded
 * and the loop moves on.
 */
#include "tables/table_template.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "tables/table_file.h"

#include <algorithm>
#include <pugixml.hpp>
#include <system_error>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Only these five elements are replaced; every other child of the root is left as it was.
constexpr const char* kAppearanceElements[] = {"font", "showgrid", "highlight", "backgroundColor",
                                               "histogramEffect"};

// Collects pugixml's output in memory so the rewritten text can be returned rather than saved to a
// file.
struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::optional<std::string>
ReplaceAppearanceXml(std::string_view text, const TableAppearance& appearance, std::string* error) {
    pugi::xml_document xml;
    // parse_declaration keeps an existing XML declaration as a node, so saving writes it back
    // instead of a default one.
    const pugi::xml_parse_result parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                        pugi::encoding_utf8);
    pugi::xml_node root = xml.document_element();
    // A parse failure and a root with another name are both rejected, each with its own error
    // text.
    if (!parsed || std::string_view(root.name()) != "VlQ2") {
        if (error)
            *error = parsed ? "root is not VlQ2" : parsed.description();
        return std::nullopt;
    }
    // The new elements, written the way every table file writes them.
    const std::string look_text = WriteTemplateXml(appearance);
    // Parsed into a separate document so its nodes can be copied into the table's tree.
    pugi::xml_document look;
    look.load_buffer(look_text.data(), look_text.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node look_root = look.document_element();

    for (const char* name : kAppearanceElements) {
        const pugi::xml_node source = look_root.child(name);
        pugi::xml_node first = root.child(name);
        // An element the table lacks is appended after the root's last child.
        if (!first) {
            root.append_copy(source);
            continue;
        }
        // Replaced where it stands, so the file keeps its element order; a repeated element
        // would override the first one when read, so it goes.
        root.insert_copy_before(source, first);
        // `next` is taken before the removal because a removed node has no siblings left to
        // follow; e.g. font, grid, font becomes newfont, grid.
        for (pugi::xml_node node = first; node;) {
            pugi::xml_node next = node.next_sibling(name);
            root.remove_child(node);
            node = next;
        }
    }
    StringWriter writer;
    // Two-space indentation, written as UTF-8.
    xml.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(writer.out);
}

TemplateOutcome ImpostaModelloTabella(const TableStore& store, const TemplateChoice& choice,
                                      const TemplateTargets& targets) {
    TemplateOutcome outcome;
    std::string error;
    // Whichever call runs fills `error`.
    const bool template_ok = choice.restore_factory ? store.RestoreFactoryTemplate(&error)
                                                    : store.SaveTemplate(choice.appearance, &error);
    if (!template_ok) {
        outcome.ok = false;
        outcome.failures.push_back("modelli/TabDefault.tbd: " + error);
        // Nothing is handed on from a template that could not be written.
        outcome.appearance =
            choice.restore_factory ? store.TemplateAppearance() : choice.appearance;
        return outcome;
    }
    // Read back from the store so a restore reports the factory (or default) appearance and a set
    // reports what was written.
    outcome.appearance = store.TemplateAppearance();
    if (!choice.apply_to_existing)
        return outcome;

    std::error_code ec;
    std::vector<fs::path> files;
    // An iteration error ends the listing: files already found are still processed, and a folder
    // that cannot be opened yields no files and leaves `ok` true.
    for (fs::directory_iterator it(store.Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        // The extension is compared without regard to case; entries that are not regular files are
        // skipped.
        if (EqualsNoCase(it->path().extension().string(), ".tbx") && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Sorting makes `applied` and `failures` follow name order.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const std::string name = path.stem().string();
        // A table an open window accepted counts as applied, and its file is not touched here.
        if (targets.shown && targets.shown(name, outcome.appearance)) {
            outcome.applied.push_back(name);
            continue;
        }
        std::string text;
        // `error` is shared and overwritten by each call, so each failure text is built right
        // after its call.
        if (!ReadWholeFile(path, text, &error)) {
            outcome.ok = false;
            outcome.failures.push_back(name + ": " + error);
            continue;
        }
        const auto rewritten = ReplaceAppearanceXml(text, outcome.appearance, &error);
        if (!rewritten) {
            outcome.ok = false;
            outcome.failures.push_back(InvalidTableMessage(name) + " (" + error + ")");
            continue;
        }
        // On a failed write the previous file stays in place.
        if (!WriteFileAtomically(path, *rewritten, &error)) {
            outcome.ok = false;
            outcome.failures.push_back(name + ": " + error);
            continue;
        }
        outcome.applied.push_back(name);
    }
    return outcome;
}

} // namespace velq
