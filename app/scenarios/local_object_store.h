#pragma once
// The object store in local mode: plain files in "scenari" and "tabelle" of the user's folder.
// Nothing is sent anywhere; every answer comes at once.
#include "scenarios/object_store.h"

namespace velq {

class LocalObjectStore final : public ObjectStore {
public:
    LocalObjectStore(std::filesystem::path user_dir, std::filesystem::path prog_dir);

    void Lista(ObjectKind kind, ListDone done) override;
    void Percorso(ObjectKind kind, const std::string& name, PathDone done) override;
    std::optional<std::filesystem::path> PercorsoLocale(ObjectKind kind,
                                                        const std::string& name) override;
    bool Pubblica(ObjectKind, const std::string&) override { return true; }
    bool Elimina(ObjectKind kind, const std::string& name) override;
    bool Rinomina(ObjectKind kind, const std::string& from, const std::string& to) override;
    std::vector<std::string> PreparaCartelleUtente(bool restore) override;
    bool ServiceMode() const override { return false; }

    // The names of a folder's objects (".sce" and ".scx" listed once for scenarios).
    std::vector<std::string> Names(ObjectKind kind) const;

private:
    std::filesystem::path user_dir_, prog_dir_;
};

} // namespace velq
