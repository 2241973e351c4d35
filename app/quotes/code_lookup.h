#pragma once
// Values by instrument code (without case) for the quote path, where every record looks its
// code up: open addressing over a power-of-two table, so a lookup is one hash, usually one
// probe and one compare, with no division and no node to chase. It owns nothing: the codes and
// values it points at belong to the caller and must outlive their entries (Clear first).
#include "quotes/code_key.h"

#include <cstdint>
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
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.value == nullptr)
                return nullptr;
            if (s.hash == hash && CodeKeyEqual{}(s.code, code))
                return s.value;
        }
    }

    // `code` (a view of the caller's string) must not be in the lookup yet.
    void Insert(std::string_view code, T* value) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Place(Slot{CodeKeyHash{}(code), code, value});
        ++count_;
    }

    void Clear() {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }
    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::size_t hash = 0;
        std::string_view code;
        T* value = nullptr; // null: a free slot
    };

    void Place(const Slot& slot) {
        std::size_t i = slot.hash & mask_;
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
        for (const Slot& s : old)
            if (s.value != nullptr)
                Place(s);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace velq
