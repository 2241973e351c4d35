#pragma once
// Values by instrument code (without case) for the quote path, where every record looks its
// code up: open addressing over a power-of-two table, so a lookup is one hash, usually one
// probe and one compare, with no division and no node to chase. It owns nothing: the codes and
// values it points at belong to the caller and must outlive their entries (Clear first).
#include "quotes/code_key.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace velq {

template <class T> class CodeLookup {
public:
    // Null when `code` was not inserted.
    T* Find(std::string_view code) const {
        if (slots_.empty())
            return nullptr;
        const std::size_t hash = CodeKeyHash{}(code);
        for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.value == nullptr)
                return nullptr;
            if (s.hash == hash && s.Holds(code))
                return s.value;
        }
    }

    // `code` (a view of the caller's string) must not be in the lookup yet.
    void Insert(std::string_view code, T* value) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Slot slot{CodeKeyHash{}(code), value, code, {}};
        if (code.size() <= kHeadSize)
            std::memcpy(slot.head, code.data(), code.size());
        Place(slot);
        ++count_;
    }

    void Clear() {
        slots_.clear();
        mask_ = 0;
        shift_ = 64;
        count_ = 0;
    }
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kHeadSize = 16;
    struct Slot {
        std::size_t hash = 0;
        T* value = nullptr; // null: a free slot
        std::string_view code;
        // A copy of a short code (most are): the compare reads the slot alone, not the
        // caller's string somewhere else in memory.
        char head[kHeadSize] = {};

        bool Holds(std::string_view key) const {
            if (key.size() > kHeadSize)
                return CodeKeyEqual{}(code, key);
            return key.size() == code.size() &&
                   CodeKeyEqual{}(std::string_view(head, key.size()), key);
        }
    };


    // The slot a hash starts from: the top bits of a multiplication, which every bit of the
    // hash reaches (codes often share their first bytes, so the low bits alone cluster).
    std::size_t Home(std::size_t hash) const {
        return static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Place(const Slot& slot) {
        std::size_t i = Home(slot.hash);
        while (slots_[i].value != nullptr)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    // At most half full, so that a missing code ends its probe soon.
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(old.empty() ? 16 : old.size() * 2);
        mask_ = slots_.size() - 1;
        shift_ = 64;
        for (std::size_t n = slots_.size(); n > 1; n >>= 1)
            --shift_;
        for (const Slot& s : old)
            if (s.value != nullptr)
                Place(s);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64; // 64 - log2(slots)
    std::size_t count_ = 0;
};

} // namespace velq
