#pragma once
// Where table files live and the file-level operations on them: paths from names (through the
// name guard), create from the template, rename, delete, and the template itself.
#include "scenarios/object_store.h"
#include "tables/column_catalogue.h"
#include "tables/table_document.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// New-table names: blanks, "-", ".", "_", digits and ASCII letters; trimmed, not empty.
bool IsValidNewTableName(std::string_view name);
// Renamed tables may also use "(", ")", "{", "}".
bool IsValidRenamedTableName(std::string_view name);
// "Nome "%s" non valido. Usare solo lettere alfabetiche, cifre e trattini."
std::string InvalidNameMessage(std::string_view name);

class TableStore {
public:
    // `tables`: the user's "tabelle" folder; `user_template`: "modelli/TabDefault.tbd" of the
    // user; `factory_template`: the copy shipped with the program (may not exist).
    TableStore(std::filesystem::path tables, std::filesystem::path user_template,
               std::filesystem::path factory_template);

    const std::filesystem::path& Folder() const { return tables_; }

    // Tables then live where the object store says (locally, or in its cache of the service's
    // copies). Not owned; null: the folder given above.
    void SetObjectStore(ObjectStore* store) { objects_ = store; }
    // Makes the table readable (fetched from the service when needed); `done(false)`: it is
    // unavailable and must be neither loaded as empty nor saved.
    void Fetch(const std::string& name, std::function<void(bool available)> done) const;
    // The tables of the user, sorted: the object store's list, else the folder's.
    void ListAll(std::function<void(std::vector<std::string>)> done) const;
    // A new version was written at PathFor(name): stores it (on the service in service mode).
    bool Publish(const std::string& name) const;
    const std::filesystem::path& UserTemplate() const { return user_template_; }
    const std::filesystem::path& FactoryTemplate() const { return factory_template_; }

    // "<folder>/<name>.tbx" (or the object store's local path); nullopt when the name is not fit
    // for a file name or the table is unavailable.
    std::optional<std::filesystem::path> PathFor(std::string_view name) const;
    bool Exists(std::string_view name) const;
    // Table names (file stems of "*.tbx"), sorted.
    std::vector<std::string> List() const;

    // A new table file from the template (the user's, else the factory copy, else the default
    // appearance) with the columns of the typical use `use_code`.
    bool CreateFromTemplate(std::string_view name, const ColumnCatalogue& catalogue,
                            std::string_view use_code, std::string* error = nullptr) const;
    // The appearance new tables get.
    TableAppearance TemplateAppearance() const;
    // Writes the user's template (appearance only).
    bool SaveTemplate(const TableAppearance& appearance, std::string* error = nullptr) const;
    // Puts the factory copy back (or removes the user's template when there is none).
    bool RestoreFactoryTemplate(std::string* error = nullptr) const;

    enum class RenameResult { Ok, InvalidName, Exists, Failed };
    RenameResult Rename(std::string_view from, std::string_view to) const;
    bool Remove(std::string_view name, std::string* error = nullptr) const;

private:
    std::filesystem::path tables_;
    std::filesystem::path user_template_;
    std::filesystem::path factory_template_;
    ObjectStore* objects_ = nullptr;
};

// The VlQ2 text of a template: only the appearance elements.
std::string WriteTemplateXml(const TableAppearance& appearance);

} // namespace velq
