/* SPDX-License-Identifier: MIT */
/*
 * Hexolan's C interface: MaxiCode symbols from C and from any language that calls C
 * (C#, Go, Rust, Java, Node, Python's ctypes). C99 or later.
 *
 * Levels:
 *   - Settings (hexolan_settings) make a symbol (hexolan_symbol, an opaque handle): its 144
 *     codewords and its 33 x 30 module grid.
 *   - A symbol and output options (hexolan_output) make a file: PNG, BMP, SVG, EPS or PDF,
 *     as bytes in memory or written to a path.
 *   - hexolan_encode and hexolan_save do both steps in one call.
 *
 * Structs: both option structs start with their size in bytes. Fill one with its _init
 * function, which sets the size and the library's defaults, then change the fields wanted.
 * Later releases only add fields at the end; a caller built against an older header passes
 * its smaller size, and the fields it does not know keep their defaults. A size larger than
 * the linked library knows (a caller built against a newer header) is refused with error 5.
 *
 * Text: every text a caller passes is UTF-8 unless hexolan_settings.latin1 says its bytes are
 * ISO-8859-1; every text the library hands back is UTF-8.
 *
 * Errors: every function that can fail returns 0 on success or a stable error number:
 *    5 invalid argument (and, with hexolan_settings.strict, a warning), 6 overflow (a number
 *   beyond 16 bits), 7 out of memory, 9 subscript out of range (a message too long for the
 *   mode), 51 internal error (and a file that hexolan_output.verify finds does not read back
 *   as made), 52, 61, 70, 75, 76 file errors (bad file name, disk full, permission denied,
 *   path/file access error, path not found).
 * When `message` is not NULL it receives a description of the failure a person can act on
 * (UTF-8, NUL-terminated; free it with hexolan_free), or NULL on success or when the
 * description itself could not be allocated. The number's standard text is not repeated in
 * front of it: "Mode 7; Mode must be 2 to 6" for error 5, "/tmp/x/label.png: Path not found"
 * for error 76; it is the whole description only where there is nothing more to say ("Out of
 * memory"). Nothing else is allocated or changed by a call that fails: every out-parameter
 * other than `message` is left as it was.
 *
 * Warnings: settings and layouts that still make a symbol and a file, but that a user should
 * hear about (a five-digit US postal code, ECI in a carrier symbol, a symbol printed outside
 * the symbology's size tolerance, ...), are warnings: hexolan_symbol_warnings and
 * hexolan_output_warnings list them, and with hexolan_settings.strict each one is an error 5
 * whose message is the warning's text, so that nothing is made or written.
 *
 * Memory: every pointer the library hands over (file bytes, messages, output warnings) is
 * freed with hexolan_free; a symbol with hexolan_symbol_free. Both accept NULL.
 *
 * Threads: the library shares no mutable state between threads (what it keeps, character-set
 * converters and a PNG compressor, it keeps per thread, freed when the thread ends). Any
 * function may be called from many threads at once; a symbol is never changed after
 * hexolan_symbol_create, so one symbol may be read by many threads at once. Freeing a symbol
 * while another thread reads it is the caller's race.
 *
 * No C++ exception ever leaves a function of this interface.
 */
#ifndef HEXOLAN_H
#define HEXOLAN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(HEXOLAN_C_BUILDING)
#define HEXOLAN_C_API __declspec(dllexport)
#else
#define HEXOLAN_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define HEXOLAN_C_API __attribute__((visibility("default")))
#else
#define HEXOLAN_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The revision of this interface; the shared library's SONAME carries its major number
   (libhexolan_c.so.1). */
#define HEXOLAN_C_INTERFACE_VERSION 1

/* The symbol's size. */
#define HEXOLAN_CODEWORDS 144
#define HEXOLAN_ROWS 33
#define HEXOLAN_COLUMNS 30

/* hexolan_settings.message_length of a message that ends at its first NUL. */
#define HEXOLAN_NUL_TERMINATED SIZE_MAX
/* hexolan_settings.eci and .carrier_header when there is none. */
#define HEXOLAN_NONE (-1)

/* How the message becomes codewords (hexolan_settings.encoder). */
#define HEXOLAN_ENCODER_AUTO 0     /* the library's choice, see hexolan_settings.encoder */
#define HEXOLAN_ENCODER_RULES 1    /* the fixed rule order */
#define HEXOLAN_ENCODER_SHORTEST 2 /* the fewest codewords the code sets allow */

/* How escapes are typed in the message (hexolan_settings.escapes). */
#define HEXOLAN_ESCAPES_TILDE 0 /* "~~" is "~", "~dNNN" the code NNN */
#define HEXOLAN_ESCAPES_ZINT 1  /* zint's --esc: \G \R \E \dNNN \oNNN \xNN \uNNNN, "\\" is "\" */
#define HEXOLAN_ESCAPES_CARET 2 /* BWIPP's parse: ^NNN, ^GS ^RS ^EOT */

/* File formats (hexolan_output.format). */
#define HEXOLAN_FORMAT_PNG 0
#define HEXOLAN_FORMAT_BMP 1
#define HEXOLAN_FORMAT_SVG 2
#define HEXOLAN_FORMAT_EPS 3
#define HEXOLAN_FORMAT_PDF 4

/* Everything that decides the codewords of a symbol. Texts are UTF-8, or bytes of ISO-8859-1
   when `latin1` is set. Booleans are 0 or not 0. */
typedef struct hexolan_settings {
    size_t size; /* sizeof(hexolan_settings), set by hexolan_settings_init */
    /* The message; NULL is the empty message. */
    const char* message;
    /* Its length in bytes (it may hold NUL bytes), or HEXOLAN_NUL_TERMINATED (the default). */
    size_t message_length;
    int mode; /* 2 to 6; default 4 */
    /* Modes 2 and 3: the structured carrier message, NUL-terminated, NULL for empty. With an
       empty postal code the three fields are taken from the front of the message: postal code
       GS country GS class GS, after a "[)>" RS "01" GS "yy" header when the message starts
       with one. */
    const char* postal_code;
    const char* country;       /* a number 0-1023 */
    const char* service_class; /* a number 0-1023 */
    /* Structured append: symbol `position_of_code` of a set of `number_of_codes` (2 to 8);
       none when `number_of_codes` is 0 (the default; position 1). Other numbers are refused. */
    int number_of_codes;
    int position_of_code;
    /* "~~" is "~" and "~dNNN" the character with code NNN (default on); any other "~" is
       error 5, naming its position. Off: the message is taken as it stands. This and the
       other yes-or-no fields are 1 or 0; other numbers are refused. */
    int process_tilde;
    /* Off (the default): the message and carrier fields are UTF-8, carried as ISO-8859-1 where
       it holds them and with ECI designators where it does not; text that is not UTF-8 is
       refused with error 5. On: they are bytes of ISO-8859-1, carried as they are, whatever
       they hold. */
    int latin1;
    /* One ECI for the whole message, 0 to 999999, or HEXOLAN_NONE (the default). */
    int32_t eci;
    /* A five-digit mode-2 postal code of country 840 is carried with "0000" added (default
       off). */
    int zip_fill;
    /* Modes 2 and 3: the transportation header "[)>" RS "01" GS and this two-digit year, 0 to
       99, in front of the message; HEXOLAN_NONE (the default) for none. */
    int carrier_header;
    /* HEXOLAN_ENCODER_AUTO (the default): text that ISO-8859-1 holds goes by the rule order,
       and by the shortest path only when the rule order does not fit the mode and the shortest
       path does; text that needs an ECI goes by the shortest path. RULES or SHORTEST: that
       encoder alone. */
    int encoder;
    /* Every warning an error (default off): hexolan_symbol_create refuses settings that
       hexolan_symbol_warnings would list, and the symbol's files refuse a layout that
       hexolan_output_warnings would list, each with error 5 and the warning's text. */
    int strict;
    /* With process_tilde, how escapes are typed in the message: HEXOLAN_ESCAPES_TILDE (the
       default, and what a struct without this field gets), _ZINT or _CARET; in the last two
       "~" is literal. A malformed escape is error 5, naming its position and what was meant;
       a style other than tilde without process_tilde is error 5 too. */
    int escapes;
} hexolan_settings;

/* How a symbol is laid out in a file. */
typedef struct hexolan_output {
    size_t size; /* sizeof(hexolan_output), set by hexolan_output_init */
    int format;  /* HEXOLAN_FORMAT_PNG (the default), _BMP, _SVG, _EPS or _PDF */
    /* Rasters: dots per inch, 1 to 32767 (default 200). */
    int dpi;
    /* The nominal module width in millimetres, 0.1 to 100: vectors are drawn at exactly
       this size, rasters fit it at their resolution (default: the symbology's nominal). */
    double module_mm;
    /* The light margin on every side, in module widths, 0 to 100 (default 1). */
    double quiet_zone;
    /* Clockwise, in degrees: 0 (the default), 90, 180 or 270. */
    int rotation;
    /* Colours as 0x00BBGGRR (red in the low byte): black bars on white by default. */
    uint32_t bar_colour;
    uint32_t background_colour;
    /* Leave the background unpainted where the format can (PNG, SVG, EPS, PDF); BMP paints it
       (default off). */
    int transparent;
    /* Read the file back with the library's own reader before it is handed over or written
       (a vector file at a resolution that shows its modules): error 51, "the symbol drawn does
       not read back as made: WHAT", when it does not hold exactly the symbol made, its message
       and its codewords; nothing is handed over or written then (default off). */
    int verify;
} hexolan_output;

/* An encoded symbol. Opaque; made by hexolan_symbol_create, freed by hexolan_symbol_free. */
typedef struct hexolan_symbol hexolan_symbol;

/* The release of the library that is linked ("0.2.0"); a static string. */
HEXOLAN_C_API const char* hexolan_version(void);
/* HEXOLAN_C_INTERFACE_VERSION of the library that is linked. */
HEXOLAN_C_API int hexolan_interface_version(void);

/* Frees what the library handed over (file bytes, messages). NULL is ignored. */
HEXOLAN_C_API void hexolan_free(void* pointer);

/* Sets `settings->size` and every field to its default. NULL is ignored. */
HEXOLAN_C_API void hexolan_settings_init(hexolan_settings* settings);
/* Sets `output->size` and every field to its default. NULL is ignored. */
HEXOLAN_C_API void hexolan_output_init(hexolan_output* output);

/* The symbol of `settings` into `*symbol`. Errors: 5 for a mode outside 2 to 6, a
   structured-append position outside the set, carrier fields that cannot be packed, an ECI or
   encoder out of range, text that is not UTF-8 (without `latin1`), with `strict` a warning;
   6 for a number beyond 16 bits or a message over 32,767 characters; 9 when the message does
   not fit the mode. */
HEXOLAN_C_API int hexolan_symbol_create(const hexolan_settings* settings, hexolan_symbol** symbol, char** message);
/* NULL is ignored. */
HEXOLAN_C_API void hexolan_symbol_free(hexolan_symbol* symbol);

/* The HEXOLAN_CODEWORDS (144) codewords, 0 to 63 each, check codewords included, owned by the
   symbol. */
HEXOLAN_C_API const uint8_t* hexolan_symbol_codewords(const hexolan_symbol* symbol);
/* The HEXOLAN_ROWS x HEXOLAN_COLUMNS modules row by row, row 0 at the top, 1 dark and 0
   light, owned by the symbol. Odd rows are drawn half a module to the right and have no
   module in the last column (always 0). */
HEXOLAN_C_API const uint8_t* hexolan_symbol_modules(const hexolan_symbol* symbol);
/* The mode the symbol carries: mode 3 where a mode-2 postal code is not all digits. */
HEXOLAN_C_API int hexolan_symbol_mode(const hexolan_symbol* symbol);
/* The encoder that made the message: HEXOLAN_ENCODER_RULES or HEXOLAN_ENCODER_SHORTEST. */
HEXOLAN_C_API int hexolan_symbol_encoder(const hexolan_symbol* symbol);
/* With HEXOLAN_ENCODER_AUTO, when the rule order did not fit the mode and the shortest path
   was taken: the message codewords the rule order needed; else 0. */
HEXOLAN_C_API size_t hexolan_symbol_rule_order_needs(const hexolan_symbol* symbol);
/* What making the symbol tells a user, in the order found: a mode-2 postal code with a
   character that is not a digit (the symbol is mode 3), a five-digit US postal code without
   zip_fill, ECI in a carrier symbol, a message that took the shortest path because the rule
   order does not fit the mode. An array of UTF-8 NUL-terminated texts ending with a NULL,
   owned by the symbol (empty, {NULL}, when there is nothing to say); `*count`, when `count`
   is not NULL, receives their number. NULL (count 0) for a NULL symbol. */
HEXOLAN_C_API const char* const* hexolan_symbol_warnings(const hexolan_symbol* symbol, size_t* count);

/* The file of `symbol` laid out by `output`, into `*bytes` (free with hexolan_free) and
   `*size`. Errors: 5 for a layout that cannot be drawn (rotation, quiet zone, module width,
   resolution below 1, a raster module too narrow to read, an unknown format), bars and
   background a scanner cannot tell apart, or a symbol made `strict` and an output warning;
   6 for a resolution above 32767; 51 when `output->verify` finds the file does not read
   back as made. */
HEXOLAN_C_API int hexolan_symbol_encode(const hexolan_symbol* symbol, const hexolan_output* output, uint8_t** bytes,
                                        size_t* size, char** message);
/* The same file written to `path` (UTF-8 bytes as the system takes them) atomically:
   complete or not at all. File errors name the path. */
HEXOLAN_C_API int hexolan_symbol_save(const hexolan_symbol* symbol, const hexolan_output* output, const char* path,
                                      char** message);

/* hexolan_symbol_create and hexolan_symbol_encode in one call. */
HEXOLAN_C_API int hexolan_encode(const hexolan_settings* settings, const hexolan_output* output, uint8_t** bytes,
                                 size_t* size, char** message);
/* hexolan_symbol_create and hexolan_symbol_save in one call. */
HEXOLAN_C_API int hexolan_save(const hexolan_settings* settings, const hexolan_output* output, const char* path,
                               char** message);

/* The format of a file name's extension (".png", ".bmp", ".svg", ".eps", ".pdf", in any
   case), or -1 for a name without one of them. */
HEXOLAN_C_API int hexolan_format_of_file(const char* name);

/* What a file of `output` tells a user though it is drawn: a symbol outside the symbology's
   size tolerance, a transparent BMP (BMP paints the background), bars too light for a
   transparent background on white paper. Into `*warnings` an array of UTF-8 NUL-terminated
   texts ending with a NULL, in one block freed with hexolan_free(*warnings) (no warning:
   {NULL}), and into `*count`, when `count` is not NULL, their number. A layout that cannot be
   drawn has no warnings: drawing it fails. Errors: 5 for a NULL `warnings` or an output
   hexolan_symbol_encode refuses before it draws (its size, its format). */
HEXOLAN_C_API int hexolan_output_warnings(const hexolan_output* output, char*** warnings, size_t* count,
                                          char** message);

/* The size of the symbol a file of `output` shows, as the symbology's size tolerance measures
   it (29 module pitches by 32 row pitches), in millimetres: the vectors at exactly
   `module_mm`, the rasters at their whole pixels at `dpi`. `*within_tolerance` is 1 when that
   size is within the symbology's tolerance and 0 when a reader may refuse it. Any of the
   three out-parameters may be NULL. Errors as hexolan_symbol_encode for the layout. */
HEXOLAN_C_API int hexolan_output_size_mm(const hexolan_output* output, double* width_mm, double* height_mm,
                                         int* within_tolerance, char** message);

#ifdef __cplusplus
}
#endif

#endif /* HEXOLAN_H */
