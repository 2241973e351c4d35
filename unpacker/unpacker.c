/* Expander of the service's compressed lines: variable-width LZW, codes written most
 * significant bit first, 256 = end of stream, 257 = codes one bit wider from now on,
 * 258 = dictionary reset, 259 and up = dictionary strings.
 *
 * A dictionary string is always a run of bytes already written to the output (the string
 * of the previous code plus the first byte of the next one, which follows it directly), so
 * each entry is stored as (position, length) in the output and a code expands with one
 * forward copy instead of a walk along prefix codes. Only entries up to the next free code
 * are ever read, and each of those was written earlier in the same call, so the block
 * needs no clearing between buffers. */
#include "unpacker/unpacker.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum {
    kEndCode = 256,
    kWidenCode = 257,
    kResetCode = 258,
    kFirstEntry = 259,
    kFirstWidth = 9,
    kMaxWidth = 15,
    /* The dictionary's room, what the caller's block is sized for. With 15-bit codes the
     * entries past 32767 can never be referenced, but a stream may still define them. */
    kLastEntry = 35070
};

typedef struct {
    uint32_t pos; /* offset in the output of the string's first byte */
    uint32_t len;
} Entry;

typedef struct {
    /* Where the last buffer stopped; kept for inspection, never read back. */
    uint32_t next_code;
    uint32_t width;
    /* Indexed by code. Literals have length 1 and take their byte from `literals`, so
     * literals and strings go through the same copy; 256..258 are never read. */
    Entry entries[kLastEntry + 1];
    /* literals[i] == i, with room for a 16-byte read from the last one. */
    uint8_t literals[256 + 16];
} ExpanderState;

/* The caller's block may be unaligned: the state starts at the first aligned byte. */
_Static_assert(sizeof(ExpanderState) + _Alignof(ExpanderState) - 1 <= UNPACKER_STATE_SIZE,
               "expander state does not fit the caller's block");

static ExpanderState* StateOf(void* block) {
    uintptr_t p = (uintptr_t)block;
    uintptr_t align = _Alignof(ExpanderState);
    return (ExpanderState*)(void*)(((p + align - 1) / align) * align);
}

/* MSB-first bit reader over a 64-bit window: the `count` top bits of `buf` are unread
 * input; the bits below them are either zero or the very next input bits, so a refill may
 * OR the same bytes in again. */
typedef struct {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t buf;
    unsigned count;
} BitReader;

static inline void Refill(BitReader* r) {
    if (r->end - r->p >= 8) {
        uint64_t v;
        memcpy(&v, r->p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        r->buf |= v >> r->count;
        r->p += (63 - r->count) >> 3;
        r->count |= 56;
    } else {
        while (r->count <= 56 && r->p < r->end) {
            r->buf |= (uint64_t)*r->p++ << (56 - r->count);
            r->count += 8;
        }
    }
}

/* Reads `width` bits into *code; 0 when the input ends first. */
static inline int ReadCode(BitReader* r, unsigned width, uint32_t* code) {
    if (r->count < width) {
        Refill(r);
        if (r->count < width) {
            return 0;
        }
    }
    *code = (uint32_t)(r->buf >> (64 - width));
    r->buf <<= width;
    r->count -= width;
    return 1;
}

/* Forward copy of `len` bytes from src to dst, where src is earlier in the output (the
 * ranges may overlap, which repeats the pattern as a byte-by-byte copy would) or in the
 * literal table. `room` is the writable space from dst on; wide copies may write up to 15
 * bytes past the string but stay inside it. */
static inline void CopyString(uint8_t* dst, const uint8_t* src, uint32_t len, uint32_t room) {
    const uintptr_t dist = (uintptr_t)dst - (uintptr_t)src;
    if (dist >= 16 && room >= len + 15) {
        memcpy(dst, src, 16);
        for (uint32_t i = 16; i < len; i += 16) {
            memcpy(dst + i, src + i, 16);
        }
    } else {
        for (uint32_t i = 0; i < len; ++i) {
            dst[i] = src[i];
        }
    }
}

UNPACKER_EXPORT int ExpandInit(void* state) {
    if (state != NULL) {
        ExpanderState* st = StateOf(state);
        st->next_code = kFirstEntry;
        st->width = kFirstWidth;
    }
    return 0;
}

UNPACKER_EXPORT int ExpandBuffer(void* state, const unsigned char* input, int input_length,
                                 unsigned char* output, int* output_length) {
    if (output_length == NULL) {
        return 0;
    }
    int capacity = *output_length;
    *output_length = 0;
    if (state == NULL || input_length < 0 || capacity < 0 || (input == NULL && input_length > 0) ||
        (output == NULL && capacity > 0)) {
        return 0;
    }

    ExpanderState* st = StateOf(state);
    Entry* entries = st->entries;
    for (uint32_t c = 0; c < 256; ++c) {
        entries[c].pos = 0;
        entries[c].len = 1;
        st->literals[c] = (uint8_t)c;
    }
    BitReader r = {input, input + input_length, 0, 0};
    const uint32_t cap = (uint32_t)capacity;
    /* Invariant: count < cap. A string is written only when count + len < cap, so the
     * caller always has a byte left for a terminator. */
    uint32_t count = 0;
    uint32_t next = kFirstEntry;
    unsigned width = kFirstWidth;
    int result = 0;

    for (;;) {
        /* Start of the stream or after a reset: a 9-bit literal or the end code. */
        next = kFirstEntry;
        width = kFirstWidth;
        uint32_t code;
        if (!ReadCode(&r, width, &code)) {
            goto done;
        }
        if (code == kEndCode) {
            result = 1;
            goto done;
        }
        if (code > 255 || cap - count <= 1) {
            goto done;
        }
        output[count] = (uint8_t)code;
        uint32_t old_pos = count;
        uint32_t old_len = 1;
        count += 1;

        for (;;) {
            if (!ReadCode(&r, width, &code)) {
                goto done;
            }
            if (code - kEndCode < 3) {
                if (code == kEndCode) {
                    result = 1;
                    goto done;
                }
                if (code == kResetCode) {
                    break;
                }
                if (width == kMaxWidth) {
                    goto done;
                }
                ++width;
                continue;
            }
            if (code > next || next > kLastEntry) {
                goto done;
            }
            /* The entry this code defines: the previous string followed by the first byte
             * of this one, which lands right after it in the output. Stored first, so
             * that a code equal to it (the string being defined) reads it like any other;
             * the overlapping forward copy then produces its last byte. */
            entries[next].pos = old_pos;
            entries[next].len = old_len + 1;
            const uint32_t len = entries[code].len;
            const uint8_t* src = output + entries[code].pos;
            if (code < 256) {
                src = st->literals + code;
            }
            if (len >= cap - count) {
                goto done;
            }
            CopyString(output + count, src, len, cap - count);
            ++next;
            old_pos = count;
            old_len = len;
            count += len;
        }
    }

done:
    st->next_code = next;
    st->width = width;
    *output_length = (int)count;
    return result;
}
