/* Unpacker: expands the service's compressed lines (variable-width LZW with explicit
 * widen and reset codes). All working state lives in a block the caller owns. */
#ifndef VELQ_UNPACKER_H
#define VELQ_UNPACKER_H

#ifdef __cplusplus
extern "C" {
#endif

#define UNPACKER_EXPORT __attribute__((visibility("default")))

/* Size in bytes of the caller-owned state block. */
#define UNPACKER_STATE_SIZE 455928

/* Prepares the block for the next buffer. Returns 0. */
UNPACKER_EXPORT int ExpandInit(void* state);

/* Expands `input_length` bytes of `input` into `output`. On entry *output_length is the
 * output capacity, on return the number of bytes written. Returns 1 when the
 * end-of-stream code was reached, 0 when the input ran out first, the output would
 * overflow, or the stream is malformed. Never writes outside `output` and `state`. */
UNPACKER_EXPORT int ExpandBuffer(void* state, const unsigned char* input, int input_length,
                                 unsigned char* output, int* output_length);

#ifdef __cplusplus
}
#endif

#endif
