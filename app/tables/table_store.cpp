/*
 * Validates table names, writes template XML and maps table names to their files. TableStore
 * resolves a name through objects_ when that is set, otherwise to "<name>.tbx" under its tables
 * folder; every path passes IsSafeName first, so a rejected name makes each operation fail. Fetch,
 * ListAll and Publish defer to objects_ when set, and otherwise answer at once from the local
 * folder. Templates supply only an appearance, and the user's is tried before the factory's.
 */
#include "tables/table_store.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/name_guard.h"
#include "tables/table_conversion.h"
#include "tables/table_file.h"

#include <algorithm>
#include <pugixml.hpp>
#include <system_error>

namespace velq {
namespace {

namespace fs = std::filesystem;

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool OnlyChars(std::string_view name, std::string_view extra) {
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return IsAsciiAlnum(c) || extra.find(c) != std::string_view::npos;
    });
}

// Returns nullopt for a missing file or for any load status but Loaded, so TemplateAppearance can
// fall back; the file is upgraded on disk before it is read.
std::optional<TableDocument> LoadTemplate(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return std::nullopt;
    AggiornaFormatoTabella(path); // an old template is upgraded in place
    TableLoadResult loaded = LoadTableFile(path);
    if (loaded.status != TableLoadStatus::Loaded)
        return std::nullopt;
    return std::move(loaded.doc);
}

} // namespace

// Checked after trimming, so "  Prezzi 1 " passes; allowed are ASCII letters, digits, space, '-',
// '.' and '_'.
bool IsValidNewTableName(std::string_view name) {
    name = Trim(name);
    return !name.empty() && OnlyChars(name, " -._") && IsSafeName(name);
}

// Not trimmed, and parentheses and braces are allowed in addition, so "Prezzi (2)" passes here but
// not as a new name.
bool IsValidRenamedTableName(std::string_view name) {
    return !name.empty() && OnlyChars(name, " ()-._{}") && IsSafeName(name);
}

std::string InvalidNameMessage(std::string_view name) {
    return "Nome \"" + std::string(name) +
           "\" non valido. Usare solo lettere alfabetiche, cifre e trattini.";
}

// Written through the full table writer, then parsed back and saved with two-space indentation;
// parse_declaration keeps the XML declaration in the saved text.
std::string WriteTemplateXml(const TableAppearance& appearance) {
    TableDocument doc;
    doc.appearance = appearance;
    std::string text = WriteTableXml(doc);
    // Only the appearance belongs to a template: drop the table's own elements again.
    pugi::xml_document xml;
    xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                    pugi::encoding_utf8);
    pugi::xml_node root = xml.document_element();
    for (const char* element : {"sort", "subsets", "instruments", "columns"})
        root.remove_child(element);
    // Collects pugixml's output into a string instead of a file.
    struct Writer final : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } writer;
    xml.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(writer.out);
}

TableStore::TableStore(fs::path tables, fs::path user_template, fs::path factory_template)
    : tables_(std::move(tables)), user_template_(std::move(user_template)),
      factory_template_(std::move(factory_template)) {}

std::optional<fs::path> TableStore::PathFor(std::string_view name) const {
    if (!IsSafeName(name))
        return std::nullopt;
    if (objects_ != nullptr)
        return objects_->PercorsoTabellaLocale(std::string(name));
    return SafeChildPath(tables_, std::string(name) + ".tbx");
}

// Without objects_, done(true) is called at once; otherwise done receives whether objects_ found a
// path for the name.
void TableStore::Fetch(const std::string& name, std::function<void(bool)> done) const {
    if (objects_ == nullptr) {
        done(true);
        return;
    }
    objects_->PercorsoTabella(name, [done = std::move(done)](std::optional<fs::path> path) {
        done(path.has_value());
    });
}

void TableStore::ListAll(std::function<void(std::vector<std::string>)> done) const {
    if (objects_ == nullptr)
        done(List());
    else
        objects_->ListaTabelle(std::move(done));
}

bool TableStore::Publish(const std::string& name) const {
    return objects_ == nullptr || objects_->PubblicaTabella(name);
}

bool TableStore::Exists(std::string_view name) const {
    const auto path = PathFor(name);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

// Names are the stems of the entries whose extension is ".tbx" in any letter case, sorted by byte
// value, so "Zeta" comes before "alfa"; an error in the listing ends it early.
std::vector<std::string> TableStore::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(tables_, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualsNoCase(it->path().extension().string(), ".tbx"))
            names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TableAppearance TableStore::TemplateAppearance() const {
    if (auto doc = LoadTemplate(user_template_))
        return doc->appearance;
    if (auto doc = LoadTemplate(factory_template_))
        return doc->appearance;
    return {};
}

bool TableStore::CreateFromTemplate(std::string_view name, const ColumnCatalogue& catalogue,
                                    std::string_view use_code, std::string* error) const {
    const auto path = PathFor(name);
    if (!path) {
        if (error)
            *error = InvalidNameMessage(name);
        return false;
    }
    TableDocument doc;
    doc.appearance = TemplateAppearance();
    doc.has_columns = true;
    for (int index : catalogue.ColumnsForUse(use_code))
        doc.columns.push_back({index, catalogue.At(index)->Larghezza});
    return SaveTableFile(*path, doc, error);
}

bool TableStore::SaveTemplate(const TableAppearance& appearance, std::string* error) const {
    std::error_code ec;
    fs::create_directories(user_template_.parent_path(), ec);
    return WriteFileAtomically(user_template_, WriteTemplateXml(appearance), error);
}

// Without a factory template, the user's is deleted so that TemplateAppearance falls back to
// defaults, and true is returned whatever the removal did. Otherwise the factory bytes are copied
// and the copy upgraded, and the upgrade's result decides.
bool TableStore::RestoreFactoryTemplate(std::string* error) const {
    std::error_code ec;
    if (!fs::exists(factory_template_, ec)) {
        fs::remove(user_template_, ec);
        return true;
    }
    std::string text;
    if (!ReadWholeFile(factory_template_, text, error))
        return false;
    fs::create_directories(user_template_.parent_path(), ec);
    if (!WriteFileAtomically(user_template_, text, error))
        return false;
    return AggiornaFormatoTabella(user_template_).ok;
}

// The source need only be a safe name; the target must also pass the rename rules.
TableStore::RenameResult TableStore::Rename(std::string_view from, std::string_view to) const {
    const auto source = PathFor(from);
    const auto target = PathFor(to);
    if (!source || !target || !IsValidRenamedTableName(to))
        return RenameResult::InvalidName;
    std::error_code ec;
    // Changing only the letter case of a name renames the same file; any other existing
    // file of that name is another table and is never replaced.
    if (fs::exists(*target, ec) && !fs::equivalent(*source, *target, ec))
        return RenameResult::Exists;
    // Any rename error becomes Failed; nothing is retried.
    fs::rename(*source, *target, ec);
    return ec ? RenameResult::Failed : RenameResult::Ok;
}

// fs::remove returns false for a file that is not there, so removing an absent table reports the
// same error as a failed deletion.
bool TableStore::Remove(std::string_view name, std::string* error) const {
    const auto path = PathFor(name);
    std::error_code ec;
    if (!path || !fs::remove(*path, ec) || ec) {
        if (error)
            *error = "Impossibile eliminare file " + std::string(name) + ".tbx";
        return false;
    }
    return true;
}

} // namespace velq
