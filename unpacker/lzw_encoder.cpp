#include "unpacker/lzw_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velq {
namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kWidenCode = 257;
constexpr uint32_t kResetCode = 258;
constexpr uint32_t kFirstEntry = 259;
constexpr unsigned kFirstWidth = 9;
constexpr int kMaxWidth = 15;

// Packs codes most significant bit first, 32 bits at a time.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}

    void Put(uint32_t code, unsigned width) {
        acc_ = (acc_ << width) | code;
        pending_ += width;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto v = static_cast<uint32_t>(acc_ >> pending_);
            const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                                   static_cast<char>(v >> 8), static_cast<char>(v)};
            out_.append(bytes, 4);
        }
    }

    // Writes the remaining bits, the last byte padded with zero bits.
    void Finish() {
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<char>(acc_ >> pending_));
        }
        if (pending_ > 0) {
            out_.push_back(static_cast<char>(acc_ << (8 - pending_)));
            pending_ = 0;
        }
    }

private:
    std::string& out_;
    uint64_t acc_ = 0; // only the low `pending_` bits are still to be written
    unsigned pending_ = 0;
};

// (prefix code, next byte) -> code, open addressing with linear probing. Sized for the
// most entries one dictionary period can hold, at most half full.
class Dictionary {
public:
    explicit Dictionary(size_t max_entries) {
        size_t size = 64;
        unsigned bits = 6;
        while (size < 2 * max_entries) {
            size *= 2;
            ++bits;
        }
        slots_.assign(size, Slot{kEmpty, 0});
        mask_ = static_cast<uint32_t>(size - 1);
        shift_ = 32 - bits;
    }

    // Code of (prefix, byte), or 0 when absent; `slot` receives where to add it.
    uint32_t Find(uint32_t prefix, uint8_t byte, uint32_t& slot) const {
        const uint32_t key = (prefix << 8) | byte;
        uint32_t i = (key * 0x9E3779B1u) >> shift_;
        while (slots_[i].key != key) {
            if (slots_[i].key == kEmpty) {
                slot = i;
                return 0;
            }
            i = (i + 1) & mask_;
        }
        return slots_[i].code;
    }

    void Add(uint32_t slot, uint32_t prefix, uint8_t byte, uint32_t code) {
        slots_[slot] = Slot{(prefix << 8) | byte, code};
    }

    void Clear() { std::fill(slots_.begin(), slots_.end(), Slot{kEmpty, 0}); }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no real key: prefixes are < 2^15
    struct Slot {
        uint32_t key;
        uint32_t code;
    };
    std::vector<Slot> slots_;
    uint32_t mask_ = 0;
    unsigned shift_ = 0;
};

} // namespace

std::string EncodeLzw(std::string_view input, const LzwEncodeOptions& options) {
    const int max_width = std::clamp(options.max_width, static_cast<int>(kFirstWidth), kMaxWidth);
    // Dictionary codes one period may define: up to the widest table's last code, or fewer.
    size_t period = (size_t{1} << max_width) - kFirstEntry;
    if (options.reset_after_codes > 0) {
        period = std::min(period, static_cast<size_t>(options.reset_after_codes));
    }

    std::string out;
    out.reserve(input.size() + input.size() / 2 + 16);
    BitWriter writer(out);
    unsigned width = kFirstWidth;
    if (input.empty()) {
        writer.Put(kEndCode, width);
        writer.Finish();
        return out;
    }

    // Widens lazily: a 257 goes out just before the first code that needs the extra bit.
    auto emit = [&](uint32_t code) {
        while ((code >> width) != 0) {
            writer.Put(kWidenCode, width);
            ++width;
        }
        writer.Put(code, width);
    };

    Dictionary dictionary(std::min(period, input.size()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    uint32_t next = kFirstEntry;
    uint32_t current = bytes[0];
    for (size_t i = 1; i < input.size(); ++i) {
        const uint8_t byte = bytes[i];
        uint32_t slot = 0;
        if (const uint32_t code = dictionary.Find(current, byte, slot); code != 0) {
            current = code;
            continue;
        }
        emit(current);
        dictionary.Add(slot, current, byte, next++);
        current = byte;
        if (next - kFirstEntry >= period) {
            writer.Put(kResetCode, width);
            dictionary.Clear();
            next = kFirstEntry;
            width = kFirstWidth;
        }
    }
    emit(current);
    writer.Put(kEndCode, width);
    writer.Finish();
    return out;
}

} // namespace velq
