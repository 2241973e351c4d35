#pragma once
// A column of doubles that several holders share without copying: each holder sees
// points offset .. offset + count - 1 of one store. Copying a column shares its store;
// a holder that changes or drops cells another holder sees gets its own copy first
// (appending past the store's used end needs none). Growth is amortised and new cells
// are not zero-filled unless resize() asks for them.
//
// A follower (Follow) is the one exception: it sees the cells of the column it follows
// as they are changed in place, and does not make them copy. The host's drawn price
// series follow the security's history this way. A store's used end never moves below
// a follower's points while it is followed: such a shrink goes to a fresh store.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace velq {

class SharedColumn {
public:
    // Read-only container shape (matchers and algorithms take it as a range of doubles).
    using value_type = double;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = double;
    using reference = double;
    using const_iterator = const double*;
    using iterator = const double*;

    SharedColumn() = default;
    SharedColumn(std::initializer_list<double> values);
    explicit SharedColumn(std::span<const double> values);
    SharedColumn(const SharedColumn& other);
    SharedColumn(SharedColumn&& other) noexcept;
    SharedColumn& operator=(const SharedColumn& other);
    SharedColumn& operator=(SharedColumn&& other) noexcept;
    ~SharedColumn();

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Valid until this column or one that shares its store grows or changes.
    const double* data() const { return store_ ? store_->cells.get() + offset_ : nullptr; }
    double operator[](std::size_t i) const { return store_->cells[offset_ + i]; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[count_ - 1]; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + count_; }
    operator std::span<const double>() const { return {data(), count_}; }
    std::span<const double> Span() const { return *this; }
    std::vector<double> ToVector() const { return {begin(), end()}; }
    std::size_t capacity() const;

    void push_back(double value);
    void pop_back() { Truncate(count_ - 1); }
    void Append(const double* values, std::size_t n);
    void Append(std::span<const double> values) { Append(values.data(), values.size()); }
    // Points first .. first + n - 1 of source after the last point: no copy when this
    // column ends where they start in the same store (or is empty).
    void AppendFrom(const SharedColumn& source, std::size_t first, std::size_t n);
    // Grows with zeros (as a vector does) or drops points from the end.
    void resize(std::size_t n);
    void Truncate(std::size_t n);
    void clear();
    void reserve(std::size_t n);
    void Set(std::size_t i, double value);
    // Grows to n points and returns the storage of point size() (before the call) on;
    // the new cells are not initialised and only this column sees them.
    double* GrowUninitialized(std::size_t n);
    // This column's own cells, writable (copied first when another holder sees them).
    double* MutableData();

    // Becomes points first .. first + n - 1 of source, shared.
    void ShareFrom(const SharedColumn& source, std::size_t first, std::size_t n);
    // Becomes a follower of source (see the top of this file).
    void Follow(const SharedColumn& source);
    bool SharesStoreWith(const SharedColumn& other) const {
        return store_ != nullptr && store_ == other.store_;
    }
    bool IsFollower() const { return follower_; }
    // True when another holder (follower or not) may see this column's store.
    bool IsShared() const { return store_ != nullptr && store_.use_count() > 1; }

    friend bool operator==(const SharedColumn& a, const SharedColumn& b);
    friend bool operator==(const SharedColumn& a, const std::vector<double>& b);

private:
    struct Store {
        std::unique_ptr<double[]> cells;
        std::size_t used = 0;     // cells 0 .. used - 1 hold values someone may see
        std::size_t capacity = 0;
        std::size_t holders = 0;  // holders that are not followers
    };
    void Attach(std::shared_ptr<Store> store, std::size_t offset, std::size_t count,
                bool follower);
    void Release();
    // True when changing a cell in place would change what another non-follower sees.
    bool CellsShared() const;
    // Own store holding this column's points, with room for at least capacity of them.
    void Detach(std::size_t capacity);
    // Ready to write past the last point, with room for extra more.
    void PrepareAppend(std::size_t extra);
    static void Grow(Store& store, std::size_t needed);

    std::shared_ptr<Store> store_;
    std::size_t offset_ = 0;
    std::size_t count_ = 0;
    bool follower_ = false;
};

} // namespace velq
