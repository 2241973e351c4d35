#pragma once
// Instrument code -> the rows that show it, compared without regard to case. A code may sit in
// several rows (the same instrument twice in a table, or in several tables): all are updated.
// Looked up once per quote record, so it is an open-addressing table with a power-of-two size:
// one cheap hash of the code, no division, and usually one probe.
#include "quotes/code_key.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq {

template <class Row> class QuoteRowIndex {
public:
    void Add(std::string_view code, Row row) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        const std::size_t hash = CodeKeyHash{}(code);
        Slot& slot = slots_[Probe(code, hash)];
        if (slot.count == 0) {
            slot.hash = hash;
            slot.code.assign(code);
            ++count_;
        }
        slot.Add(std::move(row));
    }

    // Removes one entry of `row` under `code`; false when there was none.
    bool Remove(std::string_view code, const Row& row) {
        if (count_ == 0)
            return false;
        const std::size_t i = Probe(code, CodeKeyHash{}(code));
        if (!slots_[i].Remove(row))
            return false;
        if (slots_[i].count == 0)
            Vacate(i);
        return true;
    }

    // Empty when no row shows the code. Invalidated by Add and Remove.
    std::span<const Row> Find(std::string_view code) const {
        if (count_ == 0)
            return {};
        return slots_[Probe(code, CodeKeyHash{}(code))].rows();
    }

    void Clear() {
        slots_.clear();
        count_ = 0;
    }
    std::size_t code_count() const { return count_; }

private:
    // A code's rows: nearly always one, kept in the slot itself so that a lookup touches no
    // other memory; more move to a list of their own.
    struct Slot {
        std::size_t hash = 0;
        std::string code;
        std::size_t count = 0; // 0: the slot is free
        Row first{};
        std::unique_ptr<std::vector<Row>> all; // every row, when there is more than one

        std::span<const Row> rows() const {
            if (count <= 1)
                return {&first, count};
            return *all;
        }
        void Add(Row row) {
            if (count == 0) {
                first = std::move(row);
            } else {
                if (count == 1)
                    all = std::make_unique<std::vector<Row>>(1, first);
                all->push_back(std::move(row));
            }
            ++count;
        }
        bool Remove(const Row& row) {
            if (count == 1) {
                if (!(first == row))
                    return false;
                first = Row{};
                count = 0;
                return true;
            }
            if (count == 0)
                return false;
            const auto pos = std::find(all->begin(), all->end(), row);
            if (pos == all->end())
                return false;
            all->erase(pos);
            if (--count == 1) {
                first = std::move(all->front());
                all.reset();
            }
            return true;
        }
    };

    // The slot holding `code`, or the free slot where it would go. The table is never more than
    // half full, so the walk ends.
    std::size_t Probe(std::string_view code, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.count == 0 || (slot.hash == hash && CodeKeyEqual{}(slot.code, code)))
                return i;
        }
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.clear();
        slots_.resize(old.empty() ? 16 : old.size() * 2);
        for (Slot& slot : old) {
            if (slot.count != 0)
                slots_[Probe(slot.code, slot.hash)] = std::move(slot);
        }
    }

    // Frees slot i and moves back the entries of its probe run that it would cut off.
    void Vacate(std::size_t i) {
        const std::size_t mask = slots_.size() - 1;
        slots_[i] = Slot{};
        --count_;
        for (std::size_t j = (i + 1) & mask; slots_[j].count != 0; j = (j + 1) & mask) {
            const std::size_t home = slots_[j].hash & mask;
            // Entry j may stay when its home lies cyclically in (i, j].
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays)
                continue;
            slots_[i] = std::move(slots_[j]);
            slots_[j] = Slot{};
            i = j;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace velq
