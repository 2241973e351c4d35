/*
 * Keeps pending uploads in one file as tab-separated lines "OP, kind, name, new name, original".
 * Load rebuilds the in-memory list from the file. Add and Remove change that list and rewrite the
 * whole file through Save, and Holds answers from memory only. Save writes just the in-memory
 * entries, so Load has to run before any Add or Remove, or earlier lines in the file are lost.
 */
#include "scenarios/upload_journal.h"

#include "base/atomic_file.h"
#include "base/name_guard.h"

#include <algorithm>

namespace velq {
namespace {

// Every tab yields a field, empty ones included. For example, "a\t\tb" gives {"a", "", "b"}, text
// with no tab gives one field, and an empty line gives one empty field.
std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find('\t', at);
        out.emplace_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
        if (tab == std::string_view::npos)
            return out;
        at = tab + 1;
    }
}

} // namespace

void UploadJournal::Load() {
    entries_.clear();
    std::string text, error;
    if (!ReadWholeFile(file_, text, &error))
        return;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const auto f = SplitTabs(line);
        // A line needs exactly five fields and a name that passes IsSafeName; anything else is
        // skipped without a message.
        if (f.size() != 5 || !IsSafeName(f[2]))
            continue;
        JournalEntry e;
        // Any operation text other than "DEL" or "REN" reads as Set. Likewise, any kind other than
        // "watchlist" reads as Scenario.
        e.op = f[0] == "DEL" ? JournalEntry::Op::Delete
               : f[0] == "REN" ? JournalEntry::Op::Rename
                               : JournalEntry::Op::Set;
        e.kind = f[1] == "watchlist" ? ObjectKind::Table : ObjectKind::Scenario;
        e.name = f[2];
        e.new_name = f[3];
        e.original = f[4];
        if (e.op == JournalEntry::Op::Rename && !IsSafeName(e.new_name))
            continue;
        entries_.push_back(std::move(e));
    }
}

void UploadJournal::Add(JournalEntry entry) {
    // The match ignores new_name and original. Two renames of one name therefore leave only the
    // later one, and that entry moves to the end of the list.
    std::erase_if(entries_, [&](const JournalEntry& e) {
        return e.op == entry.op && e.kind == entry.kind && e.name == entry.name;
    });
    entries_.push_back(std::move(entry));
    Save();
}

void UploadJournal::Remove(const JournalEntry& entry) {
    const auto before = entries_.size();
    // Only an entry equal in every field is removed. The file is rewritten only when something
    // actually left.
    std::erase(entries_, entry);
    if (entries_.size() != before)
        Save();
}

bool UploadJournal::Holds(ObjectKind kind, const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const JournalEntry& e) {
        // Only a pending Set counts; a Delete or Rename waiting for the same name does not.
        return e.op == JournalEntry::Op::Set && e.kind == kind && e.name == name;
    });
}

void UploadJournal::Save() const {
    std::string text;
    for (const JournalEntry& e : entries_) {
        text += e.op == JournalEntry::Op::Delete   ? "DEL"
                : e.op == JournalEntry::Op::Rename ? "REN"
                                                   : "SET";
        text += std::string("\t") + Info(e.kind).obj_type + "\t" + e.name + "\t" + e.new_name +
                "\t" + e.original + "\n";
    }
    std::string error;
    std::error_code ec;
    // The folder is created before writing. Neither the directory error nor the write error is
    // passed back to the caller.
    std::filesystem::create_directories(file_.parent_path(), ec);
    WriteFileAtomically(file_, text, &error);
}

} // namespace velq
