/* SPDX-License-Identifier: MIT */
/* What the C tests ask of the C++ side: the real reader, and the module rule of the model. */
#ifndef HEXOLAN_READER_BRIDGE_H
#define HEXOLAN_READER_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bridge_decoded {
    int valid;
    char error[200];  /* the reader's complaint when not valid */
    char bytes[2000]; /* the message, one byte per ISO-8859-1 character, NUL-terminated */
    size_t length;    /* its length in bytes */
    char text[4000];  /* the message as UTF-8, read through its ECI designators */
    int has_eci;
    int mode; /* the symbol mode the reader saw, 0 when none */
    int sequence_index;
    int sequence_size;
} bridge_decoded;

/* Decodes PNG bytes with zxing-cpp. */
void bridge_decode_png(const uint8_t* bytes, size_t size, bridge_decoded* out);

/* 1 when `modules` (33 x 30, row by row) are the model's modules of `codewords` on the
   symbology's grid; else 0, with the first position that differs in `*row`, `*column`. */
int bridge_modules_match(const uint8_t* codewords, const uint8_t* modules, int* row, int* column);

#ifdef __cplusplus
}
#endif

#endif
