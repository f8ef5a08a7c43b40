/* SPDX-License-Identifier: MIT */
/* Prints what a caller compiled against hexolan.h depends on besides the symbols: the
   structs' sizes and field offsets, and the constants' values. check_abi.py compares it with
   the symbols file. */
#include <stdalign.h>
#include <stddef.h>
#include <stdio.h>

#include "hexolan.h"

/* Turns the compiler's own view of the header into text, one line per fact. Each macro prints its
   argument with #, so the name printed is the one measured beside it. The numbers follow the
   target's pointer size and alignment rules, so they hold for one platform's ABI at a time. main
   names each field by hand: a new field that is not listed shows at most as a changed struct size. */
#define STRUCT(type) printf("struct %s size %zu align %zu\n", #type, sizeof(type), alignof(type))
/* The null pointer is never followed: sizeof takes the type of its operand without evaluating it.
   Both results are size_t, hence %zu. */
#define FIELD(type, field)                                                                                             \
    printf("field %s.%s offset %zu size %zu\n", #type, #field, offsetof(type, field), sizeof(((type*)0)->field))
/* # takes the name before the preprocessor expands it, so the name is printed and not its value.
   The cast lets one format serve constants of differing integer types. */
#define CONSTANT(name) printf("constant %s %lld\n", #name, (long long)(name))

int main(void) {
    STRUCT(hexolan_settings);
    FIELD(hexolan_settings, size);
    FIELD(hexolan_settings, message);
    FIELD(hexolan_settings, message_length);
    FIELD(hexolan_settings, mode);
    FIELD(hexolan_settings, postal_code);
    FIELD(hexolan_settings, country);
    FIELD(hexolan_settings, service_class);
    FIELD(hexolan_settings, number_of_codes);
    FIELD(hexolan_settings, position_of_code);
    FIELD(hexolan_settings, process_tilde);
    FIELD(hexolan_settings, latin1);
    FIELD(hexolan_settings, eci);
    FIELD(hexolan_settings, zip_fill);
    FIELD(hexolan_settings, carrier_header);
    FIELD(hexolan_settings, encoder);
    FIELD(hexolan_settings, strict);
    FIELD(hexolan_settings, escapes);
    STRUCT(hexolan_output);
    FIELD(hexolan_output, size);
    FIELD(hexolan_output, format);
    FIELD(hexolan_output, dpi);
    FIELD(hexolan_output, module_mm);
    FIELD(hexolan_output, quiet_zone);
    FIELD(hexolan_output, rotation);
    FIELD(hexolan_output, bar_colour);
    FIELD(hexolan_output, background_colour);
    FIELD(hexolan_output, transparent);
    FIELD(hexolan_output, verify);
    CONSTANT(HEXOLAN_C_INTERFACE_VERSION);
    CONSTANT(HEXOLAN_CODEWORDS);
    CONSTANT(HEXOLAN_ROWS);
    CONSTANT(HEXOLAN_COLUMNS);
    CONSTANT(HEXOLAN_NUL_TERMINATED);
    CONSTANT(HEXOLAN_NONE);
    CONSTANT(HEXOLAN_ENCODER_AUTO);
    CONSTANT(HEXOLAN_ENCODER_RULES);
    CONSTANT(HEXOLAN_ENCODER_SHORTEST);
    CONSTANT(HEXOLAN_ESCAPES_TILDE);
    CONSTANT(HEXOLAN_ESCAPES_ZINT);
    CONSTANT(HEXOLAN_ESCAPES_CARET);
    CONSTANT(HEXOLAN_FORMAT_PNG);
    CONSTANT(HEXOLAN_FORMAT_BMP);
    CONSTANT(HEXOLAN_FORMAT_SVG);
    CONSTANT(HEXOLAN_FORMAT_EPS);
    CONSTANT(HEXOLAN_FORMAT_PDF);
    return 0;
}
