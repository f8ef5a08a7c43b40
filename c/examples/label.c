/* SPDX-License-Identifier: MIT */
/* A mode-2 parcel label as a PNG file, and its codewords on standard output. */
#include <stdio.h>

#include <hexolan.h>

/* Makes one symbol from fixed settings, saves it and prints its codewords: each step runs only
   while `status` is still 0, so one error branch serves both and frees the message and the symbol,
   either of which may be NULL there. */
int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "label.png";

    hexolan_settings settings;
    hexolan_settings_init(&settings);
    settings.mode = 2;
    settings.postal_code = "152382802";
    settings.country = "840";
    settings.service_class = "001";
    /* The literal is split after the second \x1d because a hex escape takes every hex digit that
       follows: joined, \x1d06 would be read as a single escape. */
    settings.message = "1Z00004951\x1dUPSN\x1d"
                       "06X610";

    hexolan_output output;
    hexolan_output_init(&output);
    output.format = HEXOLAN_FORMAT_PNG;
    output.dpi = 300;

    hexolan_symbol* symbol = NULL;
    char* message = NULL;
    int status = hexolan_symbol_create(&settings, &symbol, &message);
    if (status == 0) status = hexolan_symbol_save(symbol, &output, path, &message);
    if (status != 0) {
        fprintf(stderr, "error %d: %s\n", status, message ? message : "(no message)");
        hexolan_free(message);
        hexolan_symbol_free(symbol);
        return 1;
    }

    const uint8_t* codewords = hexolan_symbol_codewords(symbol);
    for (int i = 0; i < HEXOLAN_CODEWORDS; ++i) printf("%d%c", codewords[i], i + 1 < HEXOLAN_CODEWORDS ? ' ' : '\n');
    printf("mode %d, written to %s with Hexolan %s\n", hexolan_symbol_mode(symbol), path, hexolan_version());
    hexolan_symbol_free(symbol);
    return 0;
}
