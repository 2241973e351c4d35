/*
 * Assembles files from parsed FILE lines and keeps at most kMaxTransfers unfinished transfers in a
 * vector, one per name. Feed moves one transfer forward per line and returns a result only when a
 * transfer ends: written, refused, restarted, or dropped on an error. Fail removes the transfer,
 * so a later Begin for that name starts clean. Finish resolves the destination again, creates the
 * folders, checks containment and writes atomically.
 */
#include "service/file_receiver.h"

#include "base/atomic_file.h"
#include "base/base64.h"
#include "service/file_destination.h"

#include <algorithm>

namespace velq {

TFileRx::TFileRx(std::filesystem::path base, std::optional<std::string> only_name,
                 std::size_t max_bytes)
    : base_(std::move(base)), only_name_(std::move(only_name)), max_bytes_(max_bytes) {}

// Returns a pointer into transfers_ that any erase or push_back invalidates. Each Feed case
// therefore finishes using it, including building its error text, before Drop changes the vector.
TFileRx::Transfer* TFileRx::Find(std::string_view name) {
    for (Transfer& t : transfers_)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Begin drops a name before adding it, so at most one transfer per name exists.
void TFileRx::Drop(std::string_view name) {
    transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                    [&](const Transfer& t) { return t.name == name; }),
                     transfers_.end());
}

FileRxResult TFileRx::Fail(std::string_view name, std::string error) {
    Drop(name);
    FileRxResult r;
    r.name = std::string(name);
    r.error = std::move(error);
    return r;
}

std::optional<FileRxResult> TFileRx::Feed(const FileLine& line) {
    switch (line.kind) {
    case FileLineKind::Begin: {
        // The single accepted name is compared in exact case.
        if (only_name_ && line.name != *only_name_)
            return Fail(line.name, "file non richiesto: " + std::string(line.name));
        std::string why;
        // The name is checked at Begin, so a bad one is refused before any chunk is stored; Finish
        // resolves it again at write time.
        if (!FileDestination(base_, line.name, &why))
            return Fail(line.name, why);
        // Each chunk carries at most 2048 bytes; a count beyond the cap cannot be honoured.
        const std::int64_t max_chunks = static_cast<std::int64_t>(max_bytes_ / 2048) + 1;
        if (line.number < 0 || line.number > max_chunks)
            return Fail(line.name, "numero di blocchi non valido per " + std::string(line.name));
        const bool restarted = Find(line.name) != nullptr;
        Drop(line.name);
        // New and restarted transfers are appended, so the front entry is the one begun longest
        // ago. It is erased without any result being reported for it.
        if (transfers_.size() >= kMaxTransfers)
            transfers_.erase(transfers_.begin()); // the oldest unfinished one is abandoned
        transfers_.push_back({std::string(line.name), line.number, 0, {}});
        if (restarted) {
            FileRxResult r; // the earlier run of the same name is lost
            r.name = std::string(line.name);
            r.error = "trasferimento di " + r.name + " ricominciato";
            return r;
        }
        return std::nullopt;
    }
    case FileLineKind::Chunk: {
        Transfer* t = Find(line.name);
        if (t == nullptr)
            return Fail(line.name, "blocco di un file non in corso: " + std::string(line.name));
        // Chunks must be numbered 1, 2, 3 and so on. A repeat, a gap, or an index above the
        // announced count fails the whole transfer.
        if (line.number != t->received + 1 || line.number > t->expected)
            return Fail(line.name, "blocco fuori sequenza per " + t->name);
        const auto bytes = Base64Decode(line.data);
        if (!bytes)
            return Fail(line.name, "blocco non decodificabile per " + t->name);
        // The cap applies to decoded bytes and is checked before appending, so content never
        // exceeds max_bytes_.
        if (t->content.size() + bytes->size() > max_bytes_)
            return Fail(line.name, "file troppo grande: " + t->name);
        t->content += *bytes;
        t->received = line.number;
        return std::nullopt;
    }
    case FileLineKind::End: {
        Transfer* t = Find(line.name);
        if (t == nullptr)
            return Fail(line.name, "fine di un file non in corso: " + std::string(line.name));
        // The end count must equal the chunks received, and those must equal the announced count.
        // For example, Begin 3, chunks 1 to 3, then End 3 is written, but End 2 fails.
        if (line.number != t->received || t->received != t->expected)
            return Fail(line.name, "file incompleto: " + t->name);
        FileRxResult r = Finish(*t);
        // The transfer is dropped whether or not the write succeeded.
        Drop(r.name);
        return r;
    }
    case FileLineKind::Error: {
        // A FILE-ERROR abandons every open transfer, and its result carries no name.
        transfers_.clear();
        FileRxResult r;
        r.server_error = true;
        r.error = "Error on Server \"" + std::string(line.data) + "\"";
        return r;
    }
    }
    return std::nullopt;
}

// The first failing step leaves ok false and its reason in error; path is set only on success.
FileRxResult TFileRx::Finish(Transfer& t) {
    FileRxResult r;
    r.name = t.name;
    const auto path = FileDestination(base_, t.name, &r.error);
    if (!path)
        return r;
    if (!PrepareDestination(base_, *path, &r.error))
        return r;
    if (!WriteFileAtomically(*path, t.content, &r.error))
        return r;
    r.ok = true;
    r.path = *path;
    return r;
}

} // namespace velq
