#include "charts/history/shared_column.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace velq {
namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

SharedColumn::SharedColumn(std::initializer_list<double> values) {
    Append(values.begin(), values.size());
}

SharedColumn::SharedColumn(std::span<const double> values) {
    Append(values.data(), values.size());
}

SharedColumn::SharedColumn(const SharedColumn& other) {
    Attach(other.store_, other.offset_, other.count_, false);
}

SharedColumn::SharedColumn(SharedColumn&& other) noexcept
    : store_(std::move(other.store_)), offset_(other.offset_), count_(other.count_),
      follower_(other.follower_) {
    other.offset_ = other.count_ = 0;
    other.follower_ = false;
}

SharedColumn& SharedColumn::operator=(const SharedColumn& other) {
    if (this != &other) {
        std::shared_ptr<Store> keep = other.store_;
        const std::size_t offset = other.offset_, count = other.count_;
        Release();
        Attach(std::move(keep), offset, count, false);
    }
    return *this;
}

SharedColumn& SharedColumn::operator=(SharedColumn&& other) noexcept {
    if (this != &other) {
        Release();
        store_ = std::move(other.store_);
        offset_ = other.offset_;
        count_ = other.count_;
        follower_ = other.follower_;
        other.offset_ = other.count_ = 0;
        other.follower_ = false;
    }
    return *this;
}

SharedColumn::~SharedColumn() {
    Release();
}

void SharedColumn::Attach(std::shared_ptr<Store> store, std::size_t offset, std::size_t count,
                          bool follower) {
    store_ = std::move(store);
    offset_ = store_ ? offset : 0;
    count_ = store_ ? count : 0;
    follower_ = follower && store_ != nullptr;
    if (store_ && !follower_)
        ++store_->holders;
}

void SharedColumn::Release() {
    if (store_ && !follower_)
        --store_->holders;
    store_.reset();
    offset_ = count_ = 0;
    follower_ = false;
}

bool SharedColumn::CellsShared() const {
    if (store_ == nullptr)
        return false;
    // A follower writing would change what the followed column sees.
    return follower_ || store_->holders > 1;
}

std::size_t SharedColumn::capacity() const {
    return store_ ? store_->capacity - offset_ : 0;
}

void SharedColumn::Grow(Store& store, std::size_t needed) {
    if (needed <= store.capacity)
        return;
    const std::size_t cap = std::max({needed, store.capacity + store.capacity / 2, std::size_t{16}});
    std::unique_ptr<double[]> cells(new double[cap]); // not zero-filled: only written cells are live
    if (store.used > 0)
        std::memcpy(cells.get(), store.cells.get(), store.used * sizeof(double));
    store.cells = std::move(cells);
    store.capacity = cap;
}

void SharedColumn::Detach(std::size_t capacity) {
    auto fresh = std::make_shared<Store>();
    Grow(*fresh, std::max(capacity, count_));
    if (count_ > 0)
        std::memcpy(fresh->cells.get(), store_->cells.get() + offset_, count_ * sizeof(double));
    fresh->used = count_;
    const std::size_t count = count_;
    Release();
    Attach(std::move(fresh), 0, count, false);
}

void SharedColumn::PrepareAppend(std::size_t extra) {
    if (store_ == nullptr) {
        Attach(std::make_shared<Store>(), 0, 0, false);
    } else if (follower_) {
        Detach(count_ + extra);
        return;
    } else if (offset_ + count_ != store_->used) {
        // Cells past this column's end: another holder's, unless nobody else looks.
        if (IsShared()) {
            Detach(count_ + extra);
            return;
        }
        store_->used = offset_ + count_;
    }
    Grow(*store_, offset_ + count_ + extra);
}

void SharedColumn::push_back(double value) {
    // The next cell already holds this value (a line taking its x from the same column):
    // it joins the shared part.
    if (store_ && !follower_ && offset_ + count_ < store_->used &&
        SameBits(store_->cells[offset_ + count_], value)) {
        ++count_;
        return;
    }
    PrepareAppend(1);
    store_->cells[offset_ + count_] = value;
    ++count_;
    store_->used = offset_ + count_;
}

void SharedColumn::Append(const double* values, std::size_t n) {
    // Leading values equal to the cells that follow this column in a shared store join it
    // (a window's x taken from the same input, a restored window): no copy for them.
    if (store_ && !follower_ && offset_ + count_ < store_->used) {
        const double* next = store_->cells.get() + offset_ + count_;
        const std::size_t room = std::min(n, store_->used - offset_ - count_);
        std::size_t m = 0;
        while (m < room && SameBits(next[m], values[m]))
            ++m;
        count_ += m;
        values += m;
        n -= m;
    }
    if (n == 0)
        return;
    if (store_ && std::less_equal<>()(store_->cells.get(), values) &&
        std::less<>()(values, store_->cells.get() + store_->capacity)) {
        // Values of this very store (another view of it): growing may move them.
        const std::vector<double> copy(values, values + n);
        Append(copy.data(), n);
        return;
    }
    PrepareAppend(n);
    std::memcpy(store_->cells.get() + offset_ + count_, values, n * sizeof(double));
    count_ += n;
    store_->used = offset_ + count_;
}

void SharedColumn::AppendFrom(const SharedColumn& source, std::size_t first, std::size_t n) {
    if (n == 0)
        return;
    if (empty() && !follower_) {
        ShareFrom(source, first, n);
        return;
    }
    if (!follower_ && store_ && store_ == source.store_ &&
        offset_ + count_ == source.offset_ + first) {
        count_ += n;
        return;
    }
    // A short head of its own equal to the source's points just before these (a line's
    // first points written one by one): the whole line becomes a view of the source.
    // Compared only when that costs no more than the copy it saves.
    if (!follower_ && count_ <= first && count_ <= std::max<std::size_t>(n, 64) &&
        source.store_ != nullptr &&
        std::memcmp(data(), source.data() + (first - count_), count_ * sizeof(double)) == 0) {
        const std::size_t head = count_;
        ShareFrom(source, first - head, head + n);
        return;
    }
    Append(source.data() + first, n);
}

void SharedColumn::resize(std::size_t n) {
    if (n <= count_) {
        Truncate(n);
        return;
    }
    const std::size_t old = count_;
    double* cells = GrowUninitialized(n);
    std::fill(cells, cells + (n - old), 0.0);
}

void SharedColumn::Truncate(std::size_t n) {
    if (n >= count_)
        return;
    if (n == 0) {
        Release();
        return;
    }
    // Only a store nobody else looks at gives its cells back; a shared one keeps them and
    // this column just sees fewer.
    if (!IsShared() && offset_ + count_ == store_->used)
        store_->used = offset_ + n;
    count_ = n;
}

void SharedColumn::clear() {
    if (store_ && !IsShared()) {
        store_->used = 0;
        offset_ = count_ = 0;
        return;
    }
    Release();
}

void SharedColumn::reserve(std::size_t n) {
    if (n > count_)
        PrepareAppend(n - count_);
}

void SharedColumn::Set(std::size_t i, double value) {
    if (SameBits((*this)[i], value))
        return;
    MutableData()[i] = value;
}

double* SharedColumn::GrowUninitialized(std::size_t n) {
    const std::size_t old = count_;
    if (n <= old) {
        Truncate(n);
        return MutableData() + n;
    }
    // Cells the caller writes later must be this column's alone.
    if (store_ && (CellsShared() || IsShared()))
        Detach(n);
    else
        PrepareAppend(n - old);
    count_ = n;
    store_->used = offset_ + n;
    return store_->cells.get() + offset_ + old;
}

double* SharedColumn::MutableData() {
    if (store_ == nullptr)
        return nullptr;
    if (CellsShared())
        Detach(count_);
    return store_->cells.get() + offset_;
}

void SharedColumn::ShareFrom(const SharedColumn& source, std::size_t first, std::size_t n) {
    if (n == 0 || source.store_ == nullptr) {
        Release();
        return;
    }
    std::shared_ptr<Store> keep = source.store_;
    const std::size_t offset = source.offset_ + first;
    Release();
    Attach(std::move(keep), offset, n, false);
}

void SharedColumn::Follow(const SharedColumn& source) {
    if (source.store_ == nullptr) {
        Release();
        return;
    }
    if (follower_ && store_ == source.store_) { // following on: no count to move
        offset_ = source.offset_;
        count_ = source.count_;
        return;
    }
    std::shared_ptr<Store> keep = source.store_;
    const std::size_t offset = source.offset_, count = source.count_;
    Release();
    Attach(std::move(keep), offset, count, true);
}

bool operator==(const SharedColumn& a, const SharedColumn& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const SharedColumn& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace velq
