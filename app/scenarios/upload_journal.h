#pragma once
// The uploads the service has not confirmed yet, kept in the cache folder so that a later
// login sends them again. An entry leaves the journal only once a read-back showed the service
// holds what was sent (the object byte for byte, or the list after a delete or rename).
#include "scenarios/object_store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velq {

struct JournalEntry {
    enum class Op { Set, Delete, Rename };
    Op op = Op::Set;
    ObjectKind kind = ObjectKind::Scenario;
    std::string name;
    std::string new_name;      // Rename
    std::string original;      // Set of a local file being transferred: its path, else empty
    bool operator==(const JournalEntry&) const = default;
};

class UploadJournal {
public:
    explicit UploadJournal(std::filesystem::path file) : file_(std::move(file)) {}

    // Reads the file; damaged lines are dropped.
    void Load();
    const std::vector<JournalEntry>& Entries() const { return entries_; }
    // An entry replaces an earlier one of the same operation and name.
    void Add(JournalEntry entry);
    void Remove(const JournalEntry& entry);
    // Names a pending Set keeps in the cache.
    bool Holds(ObjectKind kind, const std::string& name) const;

private:
    void Save() const;
    std::filesystem::path file_;
    std::vector<JournalEntry> entries_;
};

} // namespace velq
