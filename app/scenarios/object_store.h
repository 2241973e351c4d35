#pragma once
// The object store every part of the program goes through to list, locate, store, delete and
// rename the user's tables and scenarios, kept locally or on the service. Locating may have to
// fetch the object first, so it answers in a callback; an object whose fetch failed is
// unavailable (nullopt) and is never saved or published until it has been fetched.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velq {

enum class ObjectKind { Scenario, Table };

struct ObjectKindInfo {
    const char* obj_type;  // "scenario", "watchlist"
    const char* extension; // ".scx", ".tbx"
    const char* folder;    // under the user's folder: "scenari", "tabelle"
    const char* list_file; // in the cache: "Scenari.list", "Tabelle.list"
};
const ObjectKindInfo& Info(ObjectKind kind);

class ObjectStore {
public:
    using ListDone = std::function<void(std::vector<std::string> names)>;
    using PathDone = std::function<void(std::optional<std::filesystem::path> path)>;
    virtual ~ObjectStore() = default;

    // Scenarios in the store's order, tables sorted without case.
    virtual void Lista(ObjectKind kind, ListDone done) = 0;
    // Where to read the object (fetched first when needed); nullopt: unavailable.
    virtual void Percorso(ObjectKind kind, const std::string& name, PathDone done) = 0;
    // Where a writer puts a new version before Pubblica; nullopt for a name unfit for a file,
    // or an object that may not be written now (its fetch failed).
    virtual std::optional<std::filesystem::path> PercorsoLocale(ObjectKind kind,
                                                                const std::string& name) = 0;
    virtual bool Pubblica(ObjectKind kind, const std::string& name) = 0;
    virtual bool Elimina(ObjectKind kind, const std::string& name) = 0;
    virtual bool Rinomina(ObjectKind kind, const std::string& from, const std::string& to) = 0;
    // Seeds the user's folders from the program's (always with `restore`), checks the scenarios.
    // Returns the messages met (status line and log).
    virtual std::vector<std::string> PreparaCartelleUtente(bool restore) = 0;
    virtual bool ServiceMode() const = 0;
    // The data connection is up: what waits for the service (uploads not yet confirmed, local
    // objects to transfer after a login) goes out now.
    virtual void SessionOnline() {}

    void ListaScenari(ListDone done) { Lista(ObjectKind::Scenario, std::move(done)); }
    void ListaTabelle(ListDone done) { Lista(ObjectKind::Table, std::move(done)); }
    void PercorsoScenario(const std::string& n, PathDone d) { Percorso(ObjectKind::Scenario, n, std::move(d)); }
    void PercorsoTabella(const std::string& n, PathDone d) { Percorso(ObjectKind::Table, n, std::move(d)); }
    std::optional<std::filesystem::path> PercorsoScenarioLocale(const std::string& n) { return PercorsoLocale(ObjectKind::Scenario, n); }
    std::optional<std::filesystem::path> PercorsoTabellaLocale(const std::string& n) { return PercorsoLocale(ObjectKind::Table, n); }
    bool PubblicaScenario(const std::string& n) { return Pubblica(ObjectKind::Scenario, n); }
    bool PubblicaTabella(const std::string& n) { return Pubblica(ObjectKind::Table, n); }
    bool EliminaScenario(const std::string& n) { return Elimina(ObjectKind::Scenario, n); }
    bool EliminaTabella(const std::string& n) { return Elimina(ObjectKind::Table, n); }
    bool RinominaScenario(const std::string& a, const std::string& b) { return Rinomina(ObjectKind::Scenario, a, b); }
    bool RinominaTabella(const std::string& a, const std::string& b) { return Rinomina(ObjectKind::Table, a, b); }
};

} // namespace velq
