/* SPDX-License-Identifier: MIT */
/* The C interface from C: symbols that the real reader reads back as they went in, files
   equal to the tool's, every error with its number and text, and many threads at once.
   Run as `hexolan_c_tests NAME` for one group, or with no argument for all. */
#define _POSIX_C_SOURCE 200809L

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hexolan.h"
#include "reader_bridge.h"

/* ---- A small checker: failures are counted and reported with the case's note ---- */

static int failures = 0;
/* The note of the case now running, which the CHECK macros print in brackets. Only the pointer is
   kept, so the text must live as long as checks can print it. Setting it before the first check of
   a case is what ties a failure to that case. */
static const char* trace = "";

/* A failed check is counted and the test goes on, so code after it must itself guard against a
   NULL that the check has just reported. The do-while makes the macro one statement, fit for an if
   without braces. failures has no lock: checks belong on the main thread, which is why work()
   collects a status instead. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: [%s] check failed: %s\n", __FILE__, __LINE__, trace, #condition);                  \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* Each argument is evaluated once, so a call with side effects can stand here, and both values are
   printed on failure. The cast cuts fractions off: 0.88 and 0.5 would both become 0 and pass as
   equal, so doubles are compared through CHECK. */
#define CHECK_INT(actual, expected)                                                                                    \
    do {                                                                                                               \
        const long long a_ = (long long)(actual), e_ = (long long)(expected);                                          \
        if (a_ != e_) {                                                                                                \
            fprintf(stderr, "%s:%d: [%s] %s is %lld, expected %lld\n", __FILE__, __LINE__, trace, #actual, a_, e_);    \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* NULL equals only NULL here: an empty string where NULL is expected fails. CHECK_STR(message,
   NULL) therefore states that a call left no message at all. The pointers are tested before
   strcmp, which must not be given NULL. */
#define CHECK_STR(actual, expected)                                                                                    \
    do {                                                                                                               \
        const char* a_ = (actual);                                                                                     \
        const char* e_ = (expected);                                                                                   \
        if (a_ == NULL || e_ == NULL ? a_ != e_ : strcmp(a_, e_) != 0) {                                               \
            fprintf(stderr, "%s:%d: [%s] %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, trace, #actual,         \
                    a_ ? a_ : "(null)", e_ ? e_ : "(null)");                                                           \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* Settings as hexolan_settings_init leaves them, with the fields a case names changed.
   Designated initialisers that name a field again override the default on purpose. */
#if defined(__clang__)
#pragma clang diagnostic ignored "-Winitializer-overrides"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Woverride-init"
#endif
/* The case's own fields come last because the last initialiser of a field wins: with .mode = 7 the
   list holds .mode = 4 and then .mode = 7, and 7 stays. Fields named nowhere are zero or NULL by
   the rules of C, among them message, latin1, zip_fill, strict and escapes. testDefaults compares
   this list with what the library sets, so a changed default must be changed here too. */
#define SETTINGS(...)                                                                                                  \
    {                                                                                                                  \
        .size = sizeof(hexolan_settings), .message_length = HEXOLAN_NUL_TERMINATED, .mode = 4, .position_of_code = 1,  \
        .process_tilde = 1, .eci = HEXOLAN_NONE, .carrier_header = HEXOLAN_NONE, .encoder = HEXOLAN_ENCODER_AUTO,      \
        __VA_ARGS__                                                                                                    \
    }
/* Works as SETTINGS does. rotation, transparent and verify are not named and so start at 0. A case
   that names only .format gets 200 dpi, modules of 0.88 mm, a quiet zone of 1 and black on white. */
#define OUTPUT(...)                                                                                                    \
    {                                                                                                                  \
        .size = sizeof(hexolan_output), .format = HEXOLAN_FORMAT_PNG, .dpi = 200, .module_mm = 0.88,                   \
        .quiet_zone = 1.0, .bar_colour = 0x000000, .background_colour = 0xFFFFFF, __VA_ARGS__                          \
    }

/* The directory of this run, filled in by makeScratch before the first test. The tests build their
   file paths from it in buffers of 400 bytes, which leaves room for a name after the longest path
   it can hold, 255 characters. */
static char scratch[256];

/* A fresh directory for the files of this run. */
static void makeScratch(void) {
    /* A TMPDIR that is set but empty counts as unset; otherwise the path would start at the root
       directory. */
    const char* tmp = getenv("TMPDIR");
    /* mkdtemp replaces the six X in place, so scratch holds the real name afterwards. They must be
       the last characters: a TMPDIR long enough to have them cut off makes mkdtemp fail. */
    snprintf(scratch, sizeof scratch, "%s/hexolan-c-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (mkdtemp(scratch) == NULL) {
        perror("mkdtemp");
        /* Without a directory no file test means anything, so the run ends here. The status 2
           keeps trouble in the setup apart from 1, which stands for failed checks. */
        exit(2);
    }
}

static void removeScratch(void) {
    char command[400];
    /* The quotes keep a path with spaces one argument. The command adds 9 characters to a path of
       at most 255, well within 400. */
    snprintf(command, sizeof command, "rm -rf '%s'", scratch);
    /* Left-over files are reported but not counted: they say nothing about the library. */
    if (system(command) != 0) fprintf(stderr, "could not remove %s\n", scratch);
}

/* The whole file at `path` (free it), or NULL. */
static unsigned char* readFile(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return NULL;
    unsigned char* data = NULL;
    /* n is the number of bytes read and capacity the number allocated; n never exceeds capacity. */
    size_t n = 0, capacity = 0;
    for (;;) {
        if (n == capacity) {
            /* Starts at 64 KiB and doubles. The first pass always allocates before it reads, so an
               empty file gives a block and a size of 0, not the NULL of a file that could not be
               opened. A file of exactly 65536 bytes fills the first block, and the next pass grows
               it to 131072 just to find the end. */
            capacity = capacity ? 2 * capacity : 65536;
            /* The result goes to a pointer of its own because realloc leaves the old block in
               place when it fails; assigning to data at once would lose that block. */
            unsigned char* grown = realloc(data, capacity);
            if (grown == NULL) break;
            data = grown;
        }
        const size_t got = fread(data + n, 1, capacity - n, f);
        n += got;
        /* Only a read of nothing ends the loop; a short read goes round again. */
        if (got == 0) break;
    }
    fclose(f);
    *size = n;
    /* The block comes from realloc, so callers release it with free and not with hexolan_free,
       which is for what the library hands out. */
    return data;
}

/* F_OK asks only whether the name exists, not whether it can be read. The error tests use this
   after a refused save to show that no file was left behind, not even an empty one. */
static int fileExists(const char* path) { return access(path, F_OK) == 0; }

/* ---- Defaults and version ---- */

static void testDefaults(void) {
    trace = "defaults";
    hexolan_settings s;
    /* Fills the struct with a pattern so that a field the initialiser forgets is seen. Untouched,
       a 32-bit field would read 1515870810 (0x5A5A5A5A); on a zeroed struct a forgotten field
       whose default is 0 would pass. */
    memset(&s, 0x5A, sizeof s);
    hexolan_settings_init(&s);
    /* Comparing with the macro's own values also guards the other tests: their cases start from
       SETTINGS and not from hexolan_settings_init, so the two must agree. */
    const hexolan_settings expected = SETTINGS();
    CHECK_INT(s.size, sizeof(hexolan_settings));
    CHECK(s.message == NULL);
    CHECK_INT(s.message_length, expected.message_length);
    CHECK_INT(s.mode, expected.mode);
    CHECK(s.postal_code == NULL && s.country == NULL && s.service_class == NULL);
    CHECK_INT(s.number_of_codes, expected.number_of_codes);
    CHECK_INT(s.position_of_code, expected.position_of_code);
    CHECK_INT(s.process_tilde, expected.process_tilde);
    CHECK_INT(s.latin1, 0); /* text is UTF-8 */
    CHECK_INT(s.eci, expected.eci);
    CHECK_INT(s.zip_fill, expected.zip_fill);
    CHECK_INT(s.carrier_header, expected.carrier_header);
    CHECK_INT(s.encoder, expected.encoder);
    CHECK_INT(s.strict, 0);
    CHECK_INT(s.escapes, HEXOLAN_ESCAPES_TILDE);

    hexolan_output o;
    memset(&o, 0x5A, sizeof o);
    hexolan_output_init(&o);
    const hexolan_output e = OUTPUT();
    CHECK_INT(o.size, sizeof(hexolan_output));
    CHECK_INT(o.format, e.format);
    CHECK_INT(o.dpi, e.dpi);
    /* An exact comparison of doubles is right here: both sides are a stored constant and no
       arithmetic has rounded either. CHECK_INT would cut both to 0. */
    CHECK(o.module_mm == e.module_mm);
    CHECK(o.quiet_zone == e.quiet_zone);
    CHECK_INT(o.rotation, e.rotation);
    CHECK_INT(o.bar_colour, e.bar_colour);
    CHECK_INT(o.background_colour, e.background_colour);
    CHECK_INT(o.transparent, e.transparent);
    CHECK_INT(o.verify, 0);

    /* There is no result to check: the four calls pass by returning. Other tests count on the last
       two, for they free the file and the symbol without asking whether a failed call left them
       NULL. */
    hexolan_settings_init(NULL);
    hexolan_output_init(NULL);
    hexolan_free(NULL);
    hexolan_symbol_free(NULL);

    CHECK_STR(hexolan_version(), HEXOLAN_EXPECTED_VERSION);
    /* The constant was fixed when this file was compiled and the function answers from the library
       linked to it, so a header and a library that do not belong together are caught here. */
    CHECK_INT(hexolan_interface_version(), HEXOLAN_C_INTERFACE_VERSION);
}

/* ---- Symbols the real reader reads back as they went in ---- */

struct Case {
    const char* note;
    /* Held by value, with the pointers inside it aimed at string literals or at static data, so a
       row can be handed to the library as it stands. */
    hexolan_settings settings;
    const char* bytes; /* what the reader must return, byte for byte (NULL: check `text`) */
    size_t length;     /* its length when it holds NUL bytes, else 0 */
    const char* text;  /* with ECI: the message as UTF-8 */
    int mode;          /* the mode the symbol carries */
    int sequence_size; /* structured append: the set, else 0 */
    int sequence_index;
};

/* A macro that is a literal of its own, so it joins the strings beside it. The separate literal
   matters: a hex escape takes as many hex digits as follow, so "\x1D" and "840" in one literal
   would be read as one long escape. The rows that split a string before "e 1" do so for the same
   reason. */
#define GS "\x1D"
#define RS "\x1E"

/* Takes each case through three stages that fail apart from one another: the codewords the library
   made, the modules it placed from them, and the PNG it drew, which the reader decodes. The first
   stage that complains shows where to look. A row sets either bytes or text, and that choice also
   says whether the reader must report an ECI. */
static void testRoundTrip(void) {
    /* There is no NUL at the end, so this message can be given only with its length, sizeof nul,
       which is 4. The tilde shows that process_tilde = 0 leaves it alone. */
    static const char nul[] = {'A', '\0', 'B', '~'};
    /* Some rows read back as other bytes than they put in. "A~d066~~" gives "AB~", for code 66 is
       B and a doubled tilde is one. "B1050" is padded with a space to the six characters of mode
       3. With zip_fill "12345" becomes "123450000". The header row gains "[)>", RS, "01", GS and
       the year 96 in front. "M\xC3\xBCller" comes back with the single byte FC and no ECI, while
       text that ISO-8859-1 cannot hold needs one. */
    const struct Case cases[] = {
        {.note = "mode 4 text", .settings = SETTINGS(.message = "HELLO WORLD"), .bytes = "HELLO WORLD", .mode = 4},
        {.note = "mode 5", .settings = SETTINGS(.message = "ABC123abc", .mode = 5), .bytes = "ABC123abc", .mode = 5},
        {.note = "mode 6",
         .settings = SETTINGS(.message = "READER SETUP", .mode = 6),
         .bytes = "READER SETUP",
         .mode = 6},
        {.note = "the empty message", .settings = SETTINGS(.message = NULL), .bytes = "", .mode = 4},
        {.note = "a length that stops short of the NUL",
         .settings = SETTINGS(.message = "ABCDEF", .message_length = 3),
         .bytes = "ABC",
         .mode = 4},
        {.note = "NUL bytes inside the message",
         .settings = SETTINGS(.message = nul, .message_length = sizeof nul, .process_tilde = 0),
         .bytes = nul,
         .length = sizeof nul,
         .mode = 4},
        {.note = "ISO-8859-1 bytes asked for",
         .settings = SETTINGS(.message = "caf\xE9", .latin1 = 1),
         .bytes = "caf\xE9",
         .mode = 4},
        {.note = "UTF-8 bytes taken as ISO-8859-1 when asked",
         .settings = SETTINGS(.message = "M\xC3\xBCller", .latin1 = 1),
         .bytes = "M\xC3\xBCller",
         .mode = 4},
        {.note = "tilde escapes", .settings = SETTINGS(.message = "A~d066~~"), .bytes = "AB~", .mode = 4},
        {.note = "zint's escapes",
         .settings = SETTINGS(.message = "1Z\\GUPSN\\x1D~", .escapes = HEXOLAN_ESCAPES_ZINT),
         .bytes = "1Z" GS "UPSN" GS "~",
         .mode = 4},
        {.note = "caret escapes",
         .settings = SETTINGS(.message = "1Z^029UPSN^GS~", .escapes = HEXOLAN_ESCAPES_CARET),
         .bytes = "1Z" GS "UPSN" GS "~",
         .mode = 4},
        {.note = "tilde taken literally",
         .settings = SETTINGS(.message = "A~d066", .process_tilde = 0),
         .bytes = "A~d066",
         .mode = 4},
        {.note = "mode 2 carrier fields",
         .settings = SETTINGS(.message = "PARCEL", .mode = 2, .postal_code = "152382802", .country = "840",
                              .service_class = "001"),
         .bytes = "152382802" GS "840" GS "001" GS "PARCEL",
         .mode = 2},
        {.note = "mode 3 carrier fields",
         .settings =
             SETTINGS(.message = "PARCEL", .mode = 3, .postal_code = "B1050", .country = "056", .service_class = "999"),
         .bytes = "B1050 " GS "056" GS "999" GS "PARCEL",
         .mode = 3},
        {.note = "a mode-2 postal code with letters makes a mode-3 symbol",
         .settings = SETTINGS(.message = "PARCEL", .mode = 2, .postal_code = "AB12CD", .country = "124",
                              .service_class = "100"),
         .bytes = "AB12CD" GS "124" GS "100" GS "PARCEL",
         .mode = 3},
        {.note = "carrier fields from the message",
         .settings = SETTINGS(.message = "12345" GS "840" GS "001" GS "REST", .mode = 2),
         .bytes = "12345" GS "840" GS "001" GS "REST",
         .mode = 2},
        {.note = "zip fill",
         .settings = SETTINGS(.message = "REST", .mode = 2, .postal_code = "12345", .country = "840",
                              .service_class = "001", .zip_fill = 1),
         .bytes = "123450000" GS "840" GS "001" GS "REST",
         .mode = 2},
        {.note = "carrier header",
         .settings = SETTINGS(.message = "152382802" GS "840" GS "001" GS "REST", .mode = 2, .carrier_header = 96),
         .bytes = "[)>" RS "01" GS "96152382802" GS "840" GS "001" GS "REST",
         .mode = 2},
        {.note = "structured append",
         .settings = SETTINGS(.message = "PART TWO", .number_of_codes = 3, .position_of_code = 2),
         .bytes = "PART TWO",
         .mode = 4,
         .sequence_size = 3,
         .sequence_index = 1},
        {.note = "UTF-8 beyond ISO-8859-1, by default",
         .settings = SETTINGS(.message = "\xC5\x81\xC3\xB3\x64\xC5\xBA"), /* Łódź */
         .text = "\xC5\x81\xC3\xB3\x64\xC5\xBA",
         .mode = 4},
        {.note = "UTF-8 that ISO-8859-1 holds, by default",
         .settings = SETTINGS(.message = "M\xC3\xBCller"), /* Müller */
         .bytes = "M\xFCller",
         .mode = 4},
        {.note = "more UTF-8 beyond ISO-8859-1",
         .settings = SETTINGS(.message = "\xCE\xA9mega \xE2\x82\xAC"),
         .text = "\xCE\xA9mega \xE2\x82\xAC",
         .mode = 4},
        {.note = "a UTF-8 address in a mode-2 symbol",
         .settings = SETTINGS(.message = "M\xC3\xBCller, Hauptstra\xC3\x9F"
                                         "e 1",
                              .mode = 2, .postal_code = "152382802", .country = "840", .service_class = "001"),
         .bytes = "152382802" GS "840" GS "001" GS "M\xFCller, Hauptstra\xDF"
                  "e 1",
         .mode = 2},
        {.note = "an ECI for the whole message",
         .settings = SETTINGS(.message = "\xD0\x96\xD0\xB0", .eci = 7),
         .text = "\xD0\x96\xD0\xB0",
         .mode = 4},
        {.note = "the rule order asked for",
         .settings = SETTINGS(.message = "RULES 123456789", .encoder = HEXOLAN_ENCODER_RULES),
         .bytes = "RULES 123456789",
         .mode = 4},
        {.note = "the shortest path asked for",
         .settings = SETTINGS(.message = "SHORTEST 123456789 abc", .encoder = HEXOLAN_ENCODER_SHORTEST),
         .bytes = "SHORTEST 123456789 abc",
         .mode = 4},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct Case* c = &cases[i];
        trace = c->note;
        hexolan_symbol* symbol = NULL;
        char* message = NULL;
        /* On success the symbol is ours to free and message stays NULL; on failure message is a
           text of the library's, to be released with hexolan_free. */
        const int status = hexolan_symbol_create(&c->settings, &symbol, &message);
        CHECK_INT(status, 0);
        CHECK_STR(message, NULL);
        /* The calls below need a symbol, so a case that failed is left here once it has been
           counted. */
        if (status != 0) {
            hexolan_free(message);
            continue;
        }
        /* The mode expected is a field of its own because it can differ from the one asked for:
           postal code "AB12CD" in mode 2 gives a mode-3 symbol. */
        CHECK_INT(hexolan_symbol_mode(symbol), c->mode);
        /* The model's only encoder today is the rule order, whatever was asked. */
        CHECK(hexolan_symbol_encoder(symbol) == HEXOLAN_ENCODER_RULES ||
              hexolan_symbol_encoder(symbol) == HEXOLAN_ENCODER_SHORTEST);
        /* This array is not freed here: it is the symbol's, and it is used only before
           hexolan_symbol_free below. */
        const uint8_t* codewords = hexolan_symbol_codewords(symbol);
        /* The mode sits in the low four bits of the first codeword, so a mode-4 symbol gives 4
           here. This reads it from the data itself, apart from what hexolan_symbol_mode reports. */
        int low_bits_mode = codewords[0] & 0x0F;
        CHECK_INT(low_bits_mode, c->mode);
        /* A codeword is six bits, so 63 is the largest value it can have. */
        for (int k = 0; k < HEXOLAN_CODEWORDS; ++k) CHECK(codewords[k] < 64);
        /* The bridge names a position only when something differs; -1 is no position in the grid. */
        int row = -1, column = -1;
        /* The modules are compared before anything is drawn. When this passes and the reader still
           fails, the fault lies in the drawing or the decoding, not in the placement. */
        const int match = bridge_modules_match(codewords, hexolan_symbol_modules(symbol), &row, &column);
        if (!match) fprintf(stderr, "[%s] module (%d, %d) differs from the model's\n", trace, row, column);
        CHECK(match);

        hexolan_output output;
        /* The defaults matter here: they give a PNG, the one format the bridge decodes, and an
           upright symbol, the only kind the reader finds. */
        hexolan_output_init(&output);
        uint8_t* png = NULL;
        size_t size = 0;
        CHECK_INT(hexolan_symbol_encode(symbol, &output, &png, &size, &message), 0);
        CHECK_STR(message, NULL);
        /* The failed check above does not stop the test, and without a file there is nothing to
           decode. */
        if (png != NULL) {
            bridge_decoded d;
            bridge_decode_png(png, size, &d);
            if (!d.valid) fprintf(stderr, "[%s] the reader: %s\n", trace, d.error);
            CHECK(d.valid);
            if (c->bytes != NULL) {
                /* strlen ends at the first NUL, so it would count 1 for the message A, NUL, B,
                   tilde. Such a row gives its length itself, here 4. */
                const size_t length = c->length ? c->length : strlen(c->bytes);
                CHECK_INT(d.length, length);
                /* The length is tested first, so the bytes are compared only when there are as
                   many as expected. */
                CHECK(d.length == length && memcmp(d.bytes, c->bytes, length) == 0);
                /* A row with bytes also claims that the message needed no ECI: the reader must see
                   plain ISO-8859-1. */
                CHECK_INT(d.has_eci, 0);
            } else {
                CHECK_STR(d.text, c->text);
                CHECK_INT(d.has_eci, 1);
            }
            CHECK_INT(d.mode, c->mode);
            /* Set and position are looked at only for structured append. The reader counts from 0
               and the settings from 1, so position_of_code = 2 is expected as index 1. */
            if (c->sequence_size) {
                CHECK_INT(d.sequence_size, c->sequence_size);
                CHECK_INT(d.sequence_index, c->sequence_index);
            }
        }
        hexolan_free(png);
        hexolan_symbol_free(symbol);
    }
}

/* Smaller than Case on purpose: message and mode are all that the test changes, and the other
   settings stay as the library sets them. */
struct TextCase {
    const char* note;
    const char* message; /* UTF-8 */
    int mode;
    const char* read; /* what the reader reads, as UTF-8 */
};

/* Text from C as a caller leaves it after hexolan_settings_init: UTF-8, read back as itself. */
static void testUtf8ByDefault(void) {
    /* Two rows fit ISO-8859-1 (ü and ß) and two do not (Ł and ź), so text is covered both with and
       without an ECI. The last row also has the carrier fields taken from the front of the
       message, divided by GS. */
    const struct TextCase cases[] = {
        {.note = "a Polish town",
         .message = "\xC5\x81\xC3\xB3\x64\xC5\xBA",
         .mode = 4,
         .read = "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {.note = "a German name", .message = "M\xC3\xBCller", .mode = 4, .read = "M\xC3\xBCller"},
        {.note = "a German address in mode 5",
         .message = "Stra\xC3\x9F"
                    "e 7",
         .mode = 5,
         .read = "Stra\xC3\x9F"
                 "e 7"},
        {.note = "a UTF-8 address in mode 2",
         .message = "152382802" GS "840" GS "001" GS "M\xC3\xBCller, \xC5\x81\xC3\xB3\x64\xC5\xBA",
         .mode = 2,
         .read = "152382802" GS "840" GS "001" GS "M\xC3\xBCller, \xC5\x81\xC3\xB3\x64\xC5\xBA"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct TextCase* c = &cases[i];
        trace = c->note;
        hexolan_settings settings;
        /* Uses the library's initialiser and not the SETTINGS macro, since the subject is what a
           caller gets who sets nothing else. */
        hexolan_settings_init(&settings);
        settings.message = c->message;
        settings.mode = c->mode;
        hexolan_output output;
        hexolan_output_init(&output);
        uint8_t* png = NULL;
        size_t size = 0;
        char* message = NULL;
        CHECK_INT(hexolan_encode(&settings, &output, &png, &size, &message), 0);
        CHECK_STR(message, NULL);
        hexolan_free(message);
        /* No picture was made, and the check above has counted that already; the bridge needs one. */
        if (png == NULL) continue;
        bridge_decoded d;
        bridge_decode_png(png, size, &d);
        CHECK(d.valid);
        /* text is UTF-8 however the symbol carries the message. "Müller" therefore compares equal
           here as it went in, although testRoundTrip sees the single byte FC for the ü. */
        CHECK_STR(d.text, c->read);
        CHECK_INT(d.mode, c->mode);
        hexolan_free(png);
    }
}

/* The one-call forms give the bytes of the two-step form. */
static void testOneCall(void) {
    trace = "one call";
    const hexolan_settings settings = SETTINGS(.message = "ONE CALL", .mode = 5);
    /* Mode 5, SVG and 90 degrees all differ from the defaults, so a form that ignored its settings
       or its output would give other bytes. */
    const hexolan_output output = OUTPUT(.format = HEXOLAN_FORMAT_SVG, .rotation = 90);
    hexolan_symbol* symbol = NULL;
    /* The message pointer may be NULL when the caller wants only the number. */
    CHECK_INT(hexolan_symbol_create(&settings, &symbol, NULL), 0);
    uint8_t *twoStep = NULL, *oneCall = NULL;
    size_t twoSize = 0, oneSize = 0;
    CHECK_INT(hexolan_symbol_encode(symbol, &output, &twoStep, &twoSize, NULL), 0);
    CHECK_INT(hexolan_encode(&settings, &output, &oneCall, &oneSize, NULL), 0);
    /* The pointers and sizes are tested first, so memcmp runs only on two buffers of the same
       length. */
    CHECK(twoStep != NULL && oneCall != NULL && twoSize == oneSize && memcmp(twoStep, oneCall, oneSize) == 0);

    char path[400];
    snprintf(path, sizeof path, "%s/one-call.svg", scratch);
    /* hexolan_save makes the symbol, draws it and writes it in one call. The file must hold what
       hexolan_encode handed over, byte for byte. */
    CHECK_INT(hexolan_save(&settings, &output, path, NULL), 0);
    size_t savedSize = 0;
    unsigned char* saved = readFile(path, &savedSize);
    CHECK(saved != NULL && savedSize == oneSize && oneCall != NULL && memcmp(saved, oneCall, oneSize) == 0);
    free(saved);
    hexolan_free(twoStep);
    hexolan_free(oneCall);
    hexolan_symbol_free(symbol);
}

/* ---- Files: every format and layout option, byte for byte what the tool writes ---- */

struct FileCase {
    const char* note;
    /* Must describe the same picture as toolOptions in the same row. Changing one without the
       other makes the comparison with the tool fail. */
    hexolan_output output;
    const char* toolOptions; /* the same file from the tool */
    const char* magic;       /* how the file starts */
};

/* One symbol is drawn in each layout; every file is checked by its first bytes, by what
   hexolan_symbol_save writes and, where a tool is built, by the tool's own file. The colours are
   written in opposite orders: the struct holds blue, green, red and the tool takes red, green,
   blue. So 0x102030 goes with '#302010', and 0x800000 with '#000080'. */
static void testFiles(void) {
    const struct FileCase cases[] = {
        {.note = "PNG",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PNG),
         .toolOptions = "--format png",
         .magic = "\x89PNG"},
        {.note = "BMP", .output = OUTPUT(.format = HEXOLAN_FORMAT_BMP), .toolOptions = "--format bmp", .magic = "BM"},
        {.note = "SVG",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_SVG),
         .toolOptions = "--format svg",
         .magic = "<?xml"},
        {.note = "EPS",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_EPS),
         .toolOptions = "--format eps",
         .magic = "%!PS-Adobe"},
        {.note = "PDF",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PDF),
         .toolOptions = "--format pdf",
         .magic = "%PDF-"},
        {.note = "PNG at 600 dpi, turned 90 degrees, a quiet zone of 3",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PNG, .dpi = 600, .rotation = 90, .quiet_zone = 3),
         .toolOptions = "--format png --dpi 600 --rotate 90 --quiet-zone 3",
         .magic = "\x89PNG"},
        {.note = "PNG in colour on a transparent background",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PNG, .bar_colour = 0x800000, .transparent = 1),
         .toolOptions = "--format png --fg '#000080' --bg none",
         .magic = "\x89PNG"},
        {.note = "BMP in colours, turned 270 degrees",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_BMP, .bar_colour = 0x102030, .background_colour = 0xE0F0FF,
                          .rotation = 270),
         .toolOptions = "--format bmp --fg '#302010' --bg '#FFF0E0' --rotate 270",
         .magic = "BM"},
        {.note = "SVG at a module width of 1 mm without a quiet zone",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_SVG, .module_mm = 1.0, .quiet_zone = 0),
         .toolOptions = "--format svg --module-mm 1 --quiet-zone 0",
         .magic = "<?xml"},
        {.note = "EPS turned 180 degrees on a transparent background",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_EPS, .rotation = 180, .transparent = 1),
         .toolOptions = "--format eps --rotate 180 --bg none",
         .magic = "%!PS-Adobe"},
        {.note = "PDF in colour",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PDF, .bar_colour = 0x004000, .module_mm = 0.9),
         .toolOptions = "--format pdf --fg '#004000' --module-mm 0.9",
         .magic = "%PDF-"},
    };
    /* The text is written a second time in the tool's command below, and the mode is the tool's by
       default; both must stay the same on the two sides, or the files differ for a reason that is
       not the layout. */
    const hexolan_settings settings = SETTINGS(.message = "FILES 0123", .mode = 4);
    hexolan_symbol* symbol = NULL;
    CHECK_INT(hexolan_symbol_create(&settings, &symbol, NULL), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct FileCase* c = &cases[i];
        trace = c->note;
        uint8_t* bytes = NULL;
        size_t size = 0;
        char* message = NULL;
        /* Encoding leaves the symbol as it was, so one symbol serves all rows. Each call hands
           over a new buffer, freed at the end of the round. */
        CHECK_INT(hexolan_symbol_encode(symbol, &c->output, &bytes, &size, &message), 0);
        CHECK_STR(message, NULL);
        hexolan_free(message);
        if (bytes == NULL) continue;
        /* The size must be greater than the length of the opening, so a file that held only its
           opening would fail. strlen is enough because no opening contains a NUL. */
        CHECK(size > strlen(c->magic) && memcmp(bytes, c->magic, strlen(c->magic)) == 0);
        /* The reader finds upright symbols only; the turned ones are the tool's files. */
        if (c->output.format == HEXOLAN_FORMAT_PNG && c->output.rotation == 0) {
            bridge_decoded d;
            bridge_decode_png(bytes, size, &d);
            CHECK(d.valid);
            CHECK_STR(d.bytes, "FILES 0123");
        }

        char path[400];
        /* The name ends in .out for every format: hexolan_symbol_save must go by output.format and
           not by the name. The index keeps the rows' files apart. */
        snprintf(path, sizeof path, "%s/c-%zu.out", scratch, i);
        CHECK_INT(hexolan_symbol_save(symbol, &c->output, path, &message), 0);
        CHECK_STR(message, NULL);
        size_t savedSize = 0;
        unsigned char* saved = readFile(path, &savedSize);
        /* Ties the two ways out together: what is written to a path is what encode returned for
           the same symbol and output. */
        CHECK(saved != NULL && savedSize == size && memcmp(saved, bytes, size) == 0);
        free(saved);

#ifdef HEXOLAN_CLI_PATH
        /* Indexed by the format's number, so the order must follow the constants: PNG 0, BMP 1,
           SVG 2, EPS 3, PDF 4. A format added to the cases needs its entry here, or the index runs
           past the end. */
        static const char* const extensions[] = {"png", "bmp", "svg", "eps", "pdf"};
        char toolPath[400], command[1200];
        snprintf(toolPath, sizeof toolPath, "%s/tool-%zu.%s", scratch, i, extensions[c->output.format]);
        /* The options go in without quotes around them so that the shell splits them into words.
           The colours carry their own quotes in the table, since a bare # would begin a comment in
           the shell. */
        snprintf(command, sizeof command, "'%s' -d 'FILES 0123' %s -o '%s' 2>/dev/null", HEXOLAN_CLI_PATH,
                 c->toolOptions, toolPath);
        /* system gives 0 only when the shell ran and the tool ended with status 0, so a refused
           option is caught before its file is looked for. */
        CHECK_INT(system(command), 0);
        size_t toolSize = 0;
        unsigned char* tool = readFile(toolPath, &toolSize);
        CHECK(tool != NULL);
        /* Checked apart from the comparison below because it prints both sizes, which tells a file
           that was cut short from one that differs inside. */
        CHECK_INT(toolSize, size);
        CHECK(tool != NULL && toolSize == size && memcmp(tool, bytes, size) == 0);
        free(tool);
#endif
        hexolan_free(bytes);
    }
    hexolan_symbol_free(symbol);
}

struct FormatCase {
    /* Also the note of the case, so the rows need no text of their own. */
    const char* name;
    int format;
};

/* The answer comes from the name alone; none of these files exists. Capitals make no difference
   ("x.Svg"), a directory in front is allowed, and "png" without a dot has no extension. A name
   with no known format, an empty one and NULL all give -1, which is no format's number. */
static void testFormatOfFile(void) {
    const struct FormatCase cases[] = {
        {"label.png", HEXOLAN_FORMAT_PNG},
        {"LABEL.PNG", HEXOLAN_FORMAT_PNG},
        {"a/b.bmp", HEXOLAN_FORMAT_BMP},
        {"x.Svg", HEXOLAN_FORMAT_SVG},
        {"x.eps", HEXOLAN_FORMAT_EPS},
        {"x.pdf", HEXOLAN_FORMAT_PDF},
        {"x.jpg", -1},
        {"png", -1},
        {"", -1},
        {NULL, -1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* The CHECK macros print trace with %s, which must not be given NULL, so the NULL row gets
           a word in its place. */
        trace = cases[i].name ? cases[i].name : "NULL";
        CHECK_INT(hexolan_format_of_file(cases[i].name), cases[i].format);
    }
}

struct SizeCase {
    const char* note;
    hexolan_output output;
    double width, height; /* mm */
    /* 1 when both sides lie in the symbology's range, which the warnings elsewhere in these tests
       give as 24-27 x 22.9-25.8 mm, else 0. */
    int within;
};

static void testSizeMm(void) {
    /* The 33 rows have 32 steps between them. On a hexagonal grid a step is the square root of 3,
       halved, in module widths, so the height is 32 x 0.866 = 27.71. The 30 columns have 29 steps
       of one module width. */
    const double rows = 16 * sqrt(3.0); /* 32 row pitches in module widths */
    /* At 0.88 mm the symbol is 25.52 x 24.39 mm and within the range; at 0.5 mm it is 14.5 x 13.86
       mm and is not. The turned EPS must give the first pair again: neither the rotation nor the
       quiet zone counts. */
    const struct SizeCase cases[] = {
        {.note = "SVG at the nominal module width",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_SVG),
         .width = 29 * 0.88,
         .height = rows * 0.88,
         .within = 1},
        {.note = "PDF at 0.5 mm, too small",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_PDF, .module_mm = 0.5),
         .width = 29 * 0.5,
         .height = rows * 0.5,
         .within = 0},
        {.note = "EPS turned: the size of the symbol, not of the page",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_EPS, .rotation = 90, .quiet_zone = 3),
         .width = 29 * 0.88,
         .height = rows * 0.88,
         .within = 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct SizeCase* c = &cases[i];
        trace = c->note;
        /* No symbol has a size of -1, so a result that the call did not write is seen at once. */
        double width = -1, height = -1;
        int within = -1;
        char* message = NULL;
        CHECK_INT(hexolan_output_size_mm(&c->output, &width, &height, &within, &message), 0);
        CHECK_STR(message, NULL);
        /* The library may multiply in another order than this table, so the last digits can
           differ; a billionth of a millimetre is allowed for that. */
        CHECK(fabs(width - c->width) < 1e-9);
        CHECK(fabs(height - c->height) < 1e-9);
        CHECK_INT(within, c->within);
    }
    trace = "a raster at its whole pixels";
    /* The nominal 25.52 mm would be 301.4 pixels at 300 dpi. That is no whole number, so a raster
       drawn on whole pixels cannot have this width exactly. */
    const hexolan_output png = OUTPUT(.format = HEXOLAN_FORMAT_PNG, .dpi = 300);
    double width = 0;
    char* message = NULL;
    /* Results that are not wanted may be NULL; only the width is asked for here. */
    CHECK_INT(hexolan_output_size_mm(&png, &width, NULL, NULL, &message), 0);
    CHECK_STR(message, NULL);
    hexolan_free(message);
    /* Modules of whole pixels at 300 dpi: within a pixel of the nominal width each. */
    CHECK(width != 29 * 0.88);
    /* A pixel at 300 dpi is 25.4 / 300 = 0.085 mm. One for each of the 29 module widths allows a
       difference of up to 2.46 mm. */
    CHECK(fabs(width - 29 * 0.88) < 29 * 25.4 / 300);
}

/* ---- Errors: the number, the exact text, and nothing handed over ---- */

struct ErrorCase {
    const char* note;
    hexolan_settings settings;
    /* What the call returns. In these tests 5 stands for most bad values, 6 for a number beyond 16
       bits and 9 for a message the symbol cannot hold. */
    int number;
    const char* message;
};

/* Puts the same settings through create, encode and save, which must refuse them alike: the same
   number, the same text wherever one is asked for, and results left untouched. settings may be
   NULL, which is a case of its own. testWarnings uses it too, for warnings that strict has turned
   into errors. */
static void checkSymbolError(const char* note, const hexolan_settings* settings, int number, const char* text) {
    trace = note;
    /* An address that the library has no reason to return, used only for comparing and never
       followed. Starting from NULL would not show whether a failed call left the pointer alone or
       cleared it. */
    hexolan_symbol* const sentinel = (hexolan_symbol*)&failures;
    hexolan_symbol* symbol = sentinel;
    char* message = NULL;
    CHECK_INT(hexolan_symbol_create(settings, &symbol, &message), number);
    CHECK_STR(message, text);
    CHECK(symbol == sentinel);
    hexolan_free(message);
    /* Without a message pointer: the same number. */
    CHECK_INT(hexolan_symbol_create(settings, &symbol, NULL), number);
    CHECK(symbol == sentinel);
    /* The one-call forms fail the same way and hand over nothing. */
    const hexolan_output output = OUTPUT();
    uint8_t* bytes = (uint8_t*)sentinel;
    /* A value chosen to be recognised again: if it is still there after the call, the size was not
       written. */
    size_t size = 12345;
    CHECK_INT(hexolan_encode(settings, &output, &bytes, &size, &message), number);
    CHECK_STR(message, text);
    CHECK(bytes == (uint8_t*)sentinel && size == 12345);
    hexolan_free(message);
    char path[400];
    snprintf(path, sizeof path, "%s/refused.png", scratch);
    CHECK_INT(hexolan_save(settings, &output, path, NULL), number);
    /* All refused cases share this path, and none may create it. A file left by one case would
       also fail the cases after it. */
    CHECK(!fileExists(path));
}

/* Messages carry no standard text: the number says it. */
#define INVALID ""

static void testSettingsErrors(void) {
    char tooLong[200];
    /* 199 letters and the NUL. The text expected below speaks of 200 codewords, one more than the
       letters, for the switch to the lower-case set; mode 4 holds 93. */
    memset(tooLong, 'a', sizeof tooLong - 1);
    tooLong[sizeof tooLong - 1] = '\0';
    /* The texts are compared whole, so a change of wording in the library must be made here as
       well. Characters are counted from 1: the bad byte in "A\xFF" is character 2. The two size
       rows rest on a struct of 96 bytes, so adding 8 gives the 104 in the text, and a new field
       changes these numbers. The row with a size of 88 must fail for its tilde and not for its
       size: the shorter struct is still accepted, and its message is read with tilde escapes. */
    const struct ErrorCase cases[] = {
        {.note = "mode 7",
         .settings = SETTINGS(.message = "A", .mode = 7),
         .number = 5,
         .message = "Mode 7; Mode must be 2 to 6"},
        {.note = "mode 1",
         .settings = SETTINGS(.message = "A", .mode = 1),
         .number = 5,
         .message = "Mode 1; Mode must be 2 to 6"},
        {.note = "mode beyond 16 bits",
         .settings = SETTINGS(.message = "A", .mode = 70000),
         .number = 6,
         .message = "70000 does not fit 16 bits"},
        {.note = "a message too long for mode 4",
         .settings = SETTINGS(.message = tooLong),
         .number = 9,
         .message = "message needs 200 codewords; mode 4 holds 93"},
        {.note = "a position beyond the set",
         .settings = SETTINGS(.message = "A", .number_of_codes = 3, .position_of_code = 4),
         .number = 5,
         .message = "position_of_code 4 is not a position 1 to 3"},
        {.note = "a set of nine",
         .settings = SETTINGS(.message = "A", .number_of_codes = 9),
         .number = 5,
         .message = "number_of_codes 9 is not the number of symbols in the set, 2 to 8 (0: no set)"},
        {.note = "an ECI out of range",
         .settings = SETTINGS(.message = "A", .eci = 1000000),
         .number = 5,
         .message = "ECI 1000000; an ECI number is 0 to 999999"},
        {.note = "an unknown encoder",
         .settings = SETTINGS(.message = "A", .encoder = 3),
         .number = 5,
         .message = "encoder 3 is none of HEXOLAN_ENCODER_AUTO (0), HEXOLAN_ENCODER_RULES (1) and "
                    "HEXOLAN_ENCODER_SHORTEST (2)"},
        {.note = "a carrier header in mode 4",
         .settings = SETTINGS(.message = "A", .carrier_header = 96),
         .number = 5,
         .message = "a carrier header is for modes 2 and 3; mode 4 carries no carrier message"},
        {.note = "a carrier header year of 100",
         .settings = SETTINGS(.message = "A", .mode = 2, .carrier_header = 100),
         .number = 5,
         .message = "carrier header 100 is not a year of two digits, 0 to 99"},
        {.note = "a country beyond 1023",
         .settings =
             SETTINGS(.message = "A", .mode = 2, .postal_code = "12345", .country = "1024", .service_class = "1"),
         .number = 5,
         .message = INVALID "country \"1024\" is outside the 10-bit field (0 to 1023)"},
        {.note = "a field that is not UTF-8",
         .settings =
             SETTINGS(.message = "A", .mode = 2, .postal_code = "12345", .country = "8\xE9", .service_class = "1"),
         .number = 5,
         .message = INVALID "country: invalid UTF-8 at character 2"},
        {.note = "a country of ISO-8859-1 bytes asked for, quoted in UTF-8",
         .settings = SETTINGS(.message = "A", .mode = 2, .postal_code = "12345", .country = "8\xE9",
                              .service_class = "1", .latin1 = 1),
         .number = 5,
         .message = INVALID "country \"8\xC3\xA9\" is not a whole number in decimal digits"},
        {.note = "invalid UTF-8",
         .settings = SETTINGS(.message = "A\xFF"),
         .number = 5,
         .message = "message: invalid UTF-8 at character 2"},
        {.note = "the size left at 0",
         .settings = SETTINGS(.message = "A", .size = 0),
         .number = 5,
         .message = INVALID "hexolan_settings->size is 0: this library takes 88 to 96 bytes (set it with "
                            "hexolan_settings_init)"},
        {.note = "a size from a newer header",
         .settings = SETTINGS(.message = "A", .size = sizeof(hexolan_settings) + 8),
         .number = 5,
         .message = INVALID "hexolan_settings->size is 104: this library takes 88 to 96 bytes (set it with "
                            "hexolan_settings_init)"},
        {.note = "the group separator typed without its d",
         .settings = SETTINGS(.message = "1Z00004951~029UPSN"),
         .number = 5,
         .message = INVALID "\"~029\" at character 11 is not an escape: the group separator is ~d029; ~~ is a "
                            "tilde; process_tilde = 0 takes ~ literally"},
        {.note = "a tilde before a letter, in a struct of the first interface",
         .settings = SETTINGS(.message = "A~xB", .size = 88),
         .number = 5,
         .message = INVALID "\"~x\" at character 2 is not an escape: ~dNNN is the character of code NNN (000 to "
                            "255); ~~ is a tilde; process_tilde = 0 takes ~ literally"},
        {.note = "a zint escape beyond a byte",
         .settings = SETTINGS(.message = "A\\d256", .escapes = HEXOLAN_ESCAPES_ZINT),
         .number = 5,
         .message = INVALID "\"\\d256\" at character 2 is not an escape: \\dNNN takes three decimal digits, a "
                            "code 000 to 255; \\\\ is a backslash"},
        {.note = "an unknown escape style",
         .settings = SETTINGS(.message = "A", .escapes = 3),
         .number = 5,
         .message = INVALID "escapes 3 is none of HEXOLAN_ESCAPES_TILDE (0), HEXOLAN_ESCAPES_ZINT (1) and "
                            "HEXOLAN_ESCAPES_CARET (2)"},
        {.note = "a style of escapes with none read",
         .settings = SETTINGS(.message = "A", .process_tilde = 0, .escapes = HEXOLAN_ESCAPES_CARET),
         .number = 5,
         .message = INVALID "escapes 2 reads escapes, and process_tilde = 0 takes the message as it stands"},
        {.note = "a null message with a length",
         .settings = SETTINGS(.message = NULL, .message_length = 5),
         .number = 5,
         .message = "the message is a null pointer with a length of 5"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        checkSymbolError(cases[i].note, &cases[i].settings, cases[i].number, cases[i].message);
    }
    /* NULL has no struct to put in the table, so it is passed directly; all the calls in the
       helper must take it without reading through it. */
    checkSymbolError("null settings", NULL, 5, "hexolan_settings is a null pointer");

    trace = "a null symbol pointer";
    /* Settings without a fault, so the missing place for the symbol is all there is to refuse. The
       helper cannot cover this, for it always passes such a place. */
    const hexolan_settings fine = SETTINGS(.message = "A");
    char* message = NULL;
    CHECK_INT(hexolan_symbol_create(&fine, NULL, &message), 5);
    CHECK_STR(message, "symbol is a null pointer");
    hexolan_free(message);
}

/* Like ErrorCase, but the fault is in the layout: the settings are good and shared by all rows. */
struct OutputErrorCase {
    const char* note;
    hexolan_output output;
    int number;
    const char* message;
};

/* Each faulty layout goes through encode, the one-call form, save and the size query. The symbol
   is made once beforehand, so a refusal can come only from the output. NULL arguments follow at
   the end, one at a time. */
static void testOutputErrors(void) {
    /* The grey row fails on luminance in linear light and not on the raw colour values: 0x80 is
       about 0.216 of white and 0x90 about 0.279, which gives the 6.3 % in the text. A resolution
       has the same range on both sides of 16 bits, so 40000 is refused with 5 and the same words
       as 0. */
    const struct OutputErrorCase cases[] = {
        {.note = "an unknown format",
         .output = OUTPUT(.format = 9),
         .number = 5,
         .message = "format 9 is none of HEXOLAN_FORMAT_PNG (0), _BMP (1), _SVG (2), _EPS (3) and _PDF (4)"},
        {.note = "a resolution of 0",
         .output = OUTPUT(.dpi = 0),
         .number = 5,
         .message = "dpi 0 is not a resolution 1 to 32767"},
        {.note = "a resolution beyond 16 bits",
         .output = OUTPUT(.dpi = 40000),
         .number = 5,
         .message = "dpi 40000 is not a resolution 1 to 32767"},
        {.note = "a rotation of 45",
         .output = OUTPUT(.rotation = 45),
         .number = 5,
         .message = "rotation 45; it must be 0, 90, 180 or 270"},
        {.note = "a negative quiet zone",
         .output = OUTPUT(.quiet_zone = -1),
         .number = 5,
         .message = "quiet zone of -1.000000 module widths; it must be 0 to 100"},
        {.note = "a module width below 0.1 mm",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_SVG, .module_mm = 0.05),
         .number = 5,
         .message = "module width of 0.050000 mm; it must be 0.1 to 100"},
        {.note = "grey on grey",
         .output = OUTPUT(.bar_colour = 0x808080, .background_colour = 0x909090),
         .number = 5,
         .message = "the bars (#808080) and the background (#909090) differ in luminance by 6.3 %; a scanner "
                    "needs 40 % or more between them"},
        {.note = "the size left at 0",
         .output = OUTPUT(.size = 0),
         .number = 5,
         .message = INVALID "hexolan_output->size is 0: this library takes 48 to 56 bytes (set it with "
                            "hexolan_output_init)"},
    };
    const hexolan_settings settings = SETTINGS(.message = "OUTPUT");
    hexolan_symbol* symbol = NULL;
    CHECK_INT(hexolan_symbol_create(&settings, &symbol, NULL), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct OutputErrorCase* c = &cases[i];
        trace = c->note;
        /* As in checkSymbolError: a recognisable address that shows whether a refused call wrote
           to the pointer. */
        uint8_t* const sentinel = (uint8_t*)&failures;
        uint8_t* bytes = sentinel;
        size_t size = 12345;
        char* message = NULL;
        CHECK_INT(hexolan_symbol_encode(symbol, &c->output, &bytes, &size, &message), c->number);
        CHECK_STR(message, c->message);
        CHECK(bytes == sentinel && size == 12345);
        hexolan_free(message);
        CHECK_INT(hexolan_encode(&settings, &c->output, &bytes, &size, &message), c->number);
        CHECK_STR(message, c->message);
        hexolan_free(message);
        char path[400];
        /* A path for each row, so a file made by mistake points to its own case and does not
           disturb the next. */
        snprintf(path, sizeof path, "%s/refused-%zu", scratch, i);
        CHECK_INT(hexolan_symbol_save(symbol, &c->output, path, &message), c->number);
        CHECK_STR(message, c->message);
        hexolan_free(message);
        CHECK(!fileExists(path));
        /* The size query is tried only on rows whose struct size is set and whose format exists. */
        if (c->output.size != 0 && c->output.format != 9) {
            double width = -1;
            const int status = hexolan_output_size_mm(&c->output, &width, NULL, NULL, &message);
            /* The colours are no part of the size. */
            if (c->output.bar_colour == 0) {
                CHECK_INT(status, c->number);
                CHECK_STR(message, c->message);
                /* A refused query must leave the width at the value it was given. */
                CHECK(width == -1);
            }
            hexolan_free(message);
        }
    }

    trace = "null arguments";
    const hexolan_output output = OUTPUT();
    uint8_t* bytes = NULL;
    size_t size = 0;
    char* message = NULL;
    /* From here each call has one NULL among good arguments, so the text must name exactly that
       argument and not the first one looked at. */
    CHECK_INT(hexolan_symbol_encode(NULL, &output, &bytes, &size, &message), 5);
    CHECK_STR(message, "the symbol is a null pointer");
    hexolan_free(message);
    CHECK_INT(hexolan_symbol_encode(symbol, NULL, &bytes, &size, &message), 5);
    CHECK_STR(message, "hexolan_output is a null pointer");
    hexolan_free(message);
    CHECK_INT(hexolan_symbol_encode(symbol, &output, NULL, &size, &message), 5);
    CHECK_STR(message, "bytes is a null pointer");
    hexolan_free(message);
    CHECK_INT(hexolan_symbol_encode(symbol, &output, &bytes, NULL, &message), 5);
    CHECK_STR(message, "size is a null pointer");
    hexolan_free(message);
    CHECK_INT(hexolan_symbol_save(symbol, &output, NULL, &message), 5);
    CHECK_STR(message, "path is a null pointer");
    hexolan_free(message);
    CHECK_INT(hexolan_output_size_mm(NULL, NULL, NULL, NULL, &message), 5);
    CHECK_STR(message, "hexolan_output is a null pointer");
    hexolan_free(message);
    /* These two return a pointer and have no error number, so NULL is their whole answer to a
       missing symbol. */
    CHECK(hexolan_symbol_codewords(NULL) == NULL && hexolan_symbol_modules(NULL) == NULL);
    hexolan_symbol_free(symbol);
}

/* The path is part of the text expected, and the scratch directory has a new name in each run, so
   a row holds only the end of the message. */
struct FileErrorCase {
    const char* note;
    const char* name; /* under the scratch directory; NULL: the path is `path` as it stands */
    const char* path;
    int number;
    const char* message; /* after the path, or whole when `name` is NULL */
};

static void testFileErrors(void) {
    /* "missing" is never created, so the path fails at its directory. "dir" is created below and
       is a directory where a file should go. The last row leaves name NULL and passes the empty
       path, so its message begins at the colon. */
    const struct FileErrorCase cases[] = {
        {.note = "no such directory", .name = "missing/x.png", .number = 76, .message = ": Path not found"},
        {.note = "a directory in the way", .name = "dir", .number = 75, .message = ": Path/File access error"},
        {.note = "an empty name", .path = "", .number = 52, .message = ": Bad file name or number"},
    };
    char dir[400];
    snprintf(dir, sizeof dir, "%s/dir", scratch);
    /* Must come before the cases: without this directory the save to "dir" would simply succeed. */
    CHECK_INT(mkdir(dir, 0777), 0);
    const hexolan_settings settings = SETTINGS(.message = "FILE");
    const hexolan_output output = OUTPUT();
    hexolan_symbol* symbol = NULL;
    CHECK_INT(hexolan_symbol_create(&settings, &symbol, NULL), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct FileErrorCase* c = &cases[i];
        trace = c->note;
        /* The second buffer has to hold a whole path and the text after it. */
        char path[400], expected[800];
        if (c->name) {
            snprintf(path, sizeof path, "%s/%s", scratch, c->name);
        } else {
            snprintf(path, sizeof path, "%s", c->path);
        }
        /* Builds the full message from the path exactly as it is passed, since the library quotes
           it back. */
        snprintf(expected, sizeof expected, "%s%s", path, c->message);
        char* message = NULL;
        CHECK_INT(hexolan_symbol_save(symbol, &output, path, &message), c->number);
        CHECK_STR(message, expected);
        hexolan_free(message);
        /* The one-call form must report a path it cannot write with the same number and text as
           the form with a symbol. */
        CHECK_INT(hexolan_save(&settings, &output, path, &message), c->number);
        CHECK_STR(message, expected);
        hexolan_free(message);
    }
    hexolan_symbol_free(symbol);
}

/* ---- Warnings, and strict making them errors ---- */

/* 94 codewords by the rule order, 93 by the shortest path; mode 4 holds 93. */
#define TIGHT                                                                                                          \
    "ab1ab1a,a 112345678a1b2c3a1b2c3a11a\xc3\x80"                                                                      \
    "a\xc3\x80"                                                                                                        \
    "aBab1aB\xc3\xa9"                                                                                                  \
    "1a1b2c3\xc3\xa9"                                                                                                  \
    "1aBAb12345678\xc3\x80"                                                                                            \
    "a\xc3\x80"
/* Named because two rows expect it; the row with two warnings needs the same words as the row with
   one. */
#define ECI_IN_MODE_2 "the message is carried with ECI in a mode-2 symbol: some carriers' readers expect no ECI there"
#define US_FIVE_DIGITS "a US postal code of 5 digits: carriers expect 9 (ZIP+4); hexolan_settings.zip_fill adds 0000"

/* A row describes a symbol that is made in spite of its warnings, so it holds both the warnings
   and what the reader must still find. */
struct WarningCase {
    const char* note;
    hexolan_settings settings;
    /* Room for two warnings and the NULL that ends them. A row that names none has NULL
       throughout, since C clears what an initialiser leaves out. */
    const char* warnings[3]; /* in order, then NULL */
    const char* text;        /* what the reader reads, as UTF-8 */
    int mode;
};

/* The warnings the symbol lists, exactly `expected` and then NULL. */
static void checkWarnings(const char* const* got, size_t count, const char* const* expected) {
    /* Counts the expected texts up to the NULL, so the tables carry no count of their own. */
    size_t n = 0;
    while (expected[n] != NULL) ++n;
    CHECK_INT(count, n);
    /* With nothing to warn of the list is still there: a pointer to a single NULL, so callers can
       walk it without a test. */
    CHECK(got != NULL);
    if (got == NULL) return;
    /* Stops at the shorter of the two lists. The count has been compared above, and a wrong one
       must not lead the loop past either end. */
    for (size_t k = 0; k < n && k < count; ++k) CHECK_STR(got[k], expected[k]);
    /* The library's list ends in NULL as well, so it can be walked without the count. */
    CHECK(got[count] == NULL);
}

static void testWarnings(void) {
    /* The order of two warnings is part of the contract, because strict reports the first: the ECI
       comes before the postal code. "AB12" moves the symbol to mode 3 and is read back padded to
       six characters, "AB12  ". The last row fits only just: its text needs 94 codewords by the
       rule order where mode 4 holds 93, so the shortest path is taken and a warning says so. */
    const struct WarningCase cases[] = {
        {.note = "nothing to say", .settings = SETTINGS(.message = "PLAIN"), .text = "PLAIN", .mode = 4},
        {.note = "a mode-2 postal code with a letter",
         .settings =
             SETTINGS(.message = "PARCEL", .mode = 2, .postal_code = "AB12", .country = "840", .service_class = "001"),
         .warnings = {"postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"},
         .text = "AB12  " GS "840" GS "001" GS "PARCEL",
         .mode = 3},
        {.note = "a US postal code of five digits",
         .settings =
             SETTINGS(.message = "PARCEL", .mode = 2, .postal_code = "12345", .country = "840", .service_class = "001"),
         .warnings = {US_FIVE_DIGITS},
         .text = "12345" GS "840" GS "001" GS "PARCEL",
         .mode = 2},
        {.note = "ECI in a carrier symbol",
         .settings = SETTINGS(.message = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0", .mode = 2,
                              .postal_code = "152382802", .country = "840", .service_class = "001"),
         .warnings = {ECI_IN_MODE_2},
         .text = "152382802" GS "840" GS "001" GS "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0",
         .mode = 2},
        {.note = "two at once, in the order found",
         .settings = SETTINGS(.message = "\xC5\x81\xC3\xB3\x64\xC5\xBA", .mode = 2, .postal_code = "12345",
                              .country = "840", .service_class = "001"),
         .warnings = {ECI_IN_MODE_2, US_FIVE_DIGITS},
         .text = "12345" GS "840" GS "001" GS "\xC5\x81\xC3\xB3\x64\xC5\xBA",
         .mode = 2},
        {.note = "only the shortest path fits",
         .settings = SETTINGS(.message = TIGHT),
         .warnings = {"encoded by the shortest path: the rule order needs 94 codewords"},
         .text = TIGHT,
         .mode = 4},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct WarningCase* c = &cases[i];
        trace = c->note;
        hexolan_symbol* symbol = NULL;
        char* message = NULL;
        CHECK_INT(hexolan_symbol_create(&c->settings, &symbol, &message), 0);
        CHECK_STR(message, NULL);
        if (symbol == NULL) continue;
        /* Starts at a number no row expects, so a count of 0 must have been written by the
           library. */
        size_t count = 99;
        const char* const* warnings = hexolan_symbol_warnings(symbol, &count);
        checkWarnings(warnings, count, c->warnings);
        /* Both calls must give the same pointer: the symbol keeps the list and does not build one
           per call, which is why nothing is freed here. It also shows that the count may be left
           out. */
        CHECK(hexolan_symbol_warnings(symbol, NULL) == hexolan_symbol_warnings(symbol, &count));
        /* A warning is no fault: the symbol reads as meant. */
        const hexolan_output output = OUTPUT();
        uint8_t* png = NULL;
        size_t size = 0;
        CHECK_INT(hexolan_symbol_encode(symbol, &output, &png, &size, NULL), 0);
        if (png != NULL) {
            bridge_decoded d;
            bridge_decode_png(png, size, &d);
            CHECK(d.valid);
            /* text is compared and not bytes because some of these messages travel with an ECI and
               others do not; as UTF-8 they compare alike. */
            CHECK_STR(d.text, c->text);
            CHECK_INT(d.mode, c->mode);
        }
        hexolan_free(png);
        hexolan_symbol_free(symbol);

        /* Strict: the first warning is the error, and nothing is made or written. */
        if (c->warnings[0] != NULL) {
            /* A copy, since the table is const and the row is to differ in this one field only. */
            hexolan_settings strict = c->settings;
            strict.strict = 1;
            /* The wording of the warning becomes the wording of the error, with number 5. */
            checkSymbolError(c->note, &strict, 5, c->warnings[0]);
        }
    }
    trace = "a NULL symbol";
    size_t count = 99;
    /* With no symbol there is no list, unlike the empty list of a symbol without warnings, and the
       count is set to 0 so that a loop over it does nothing. */
    CHECK(hexolan_symbol_warnings(NULL, &count) == NULL);
    CHECK_INT(count, 0);
}

/* One warning at most in each row, then the NULL that checkWarnings needs to stop. */
struct OutputWarningCase {
    const char* note;
    hexolan_output output;
    const char* warnings[2];
};

static void testOutputWarnings(void) {
    /* The sizes follow from 29 module widths by 27.71: at 0.6 mm that is 17.4 x 16.6 mm, at 1.2 mm
       it is 34.8 x 33.3 mm. The light bars are measured in linear light, where #EEEEEE is about
       0.855 of white, hence the 14.5 %. */
    const struct OutputWarningCase cases[] = {
        {.note = "nothing to say", .output = OUTPUT()},
        {.note = "a raster too small",
         .output = OUTPUT(.module_mm = 0.6),
         .warnings = {"at 200 dpi the symbol is 17.4 x 16.6 mm, outside the 24-27 x 22.9-25.8 mm of the symbology"}},
        {.note = "a vector too large",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_SVG, .module_mm = 1.2),
         .warnings = {"drawn at this module width the symbol is 34.8 x 33.3 mm, outside the 24-27 x 22.9-25.8 mm of "
                      "the symbology"}},
        {.note = "a transparent BMP",
         .output = OUTPUT(.format = HEXOLAN_FORMAT_BMP, .transparent = 1),
         .warnings = {"BMP has no transparency: the background is painted #FFFFFF (hexolan_output.transparent is for "
                      "PNG, SVG, EPS and PDF)"}},
        {.note = "light bars on nothing",
         .output = OUTPUT(.bar_colour = 0xEEEEEE, .transparent = 1),
         .warnings = {"the bars (#EEEEEE) differ from white by 14.5 % in luminance: on a transparent background the "
                      "symbol shows only where it is laid on a dark colour"}},
    };
    const hexolan_settings lenient = SETTINGS(.message = "WARNED");
    /* strict is a setting of the symbol, yet it decides about warnings of the output too: the
       symbol carries it to encode and save. The message itself gives no warning, so the strict
       symbol can still be made. */
    const hexolan_settings strict = SETTINGS(.message = "WARNED", .strict = 1);
    hexolan_symbol *plain = NULL, *strictSymbol = NULL;
    CHECK_INT(hexolan_symbol_create(&lenient, &plain, NULL), 0);
    CHECK_INT(hexolan_symbol_create(&strict, &strictSymbol, NULL), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct OutputWarningCase* c = &cases[i];
        trace = c->note;
        char** warnings = NULL;
        size_t count = 99;
        char* message = NULL;
        CHECK_INT(hexolan_output_warnings(&c->output, &warnings, &count, &message), 0);
        CHECK_STR(message, NULL);
        /* C does not turn char** into const char* const* by itself, so the cast is needed to share
           the helper with the symbols' warnings. */
        checkWarnings((const char* const*)warnings, count, c->warnings);
        /* This list belongs to the caller, unlike the one a symbol keeps. One hexolan_free of the
           list releases it; the texts are not freed one by one. */
        hexolan_free(warnings);

        /* Without strict the file is drawn; with it the first warning refuses it. */
        uint8_t* bytes = NULL;
        size_t size = 0;
        CHECK_INT(hexolan_symbol_encode(plain, &c->output, &bytes, &size, NULL), 0);
        CHECK(bytes != NULL);
        hexolan_free(bytes);
        char path[400];
        snprintf(path, sizeof path, "%s/warned-%zu", scratch, i);
        /* With nothing to warn of, strict must change nothing: the file is written. The refusals
           below are for the other rows. */
        if (c->warnings[0] == NULL) {
            CHECK_INT(hexolan_symbol_save(strictSymbol, &c->output, path, NULL), 0);
            CHECK(fileExists(path));
            continue;
        }
        uint8_t* const sentinel = (uint8_t*)&failures;
        /* Set only now, after the lenient buffer has been freed, so that the strict calls start
           from a value that can be recognised. */
        bytes = sentinel;
        size = 12345;
        CHECK_INT(hexolan_symbol_encode(strictSymbol, &c->output, &bytes, &size, &message), 5);
        CHECK_STR(message, c->warnings[0]);
        CHECK(bytes == sentinel && size == 12345);
        hexolan_free(message);
        /* Here strict comes from the settings given in the call, not from a symbol made earlier;
           both must refuse in the same words. */
        CHECK_INT(hexolan_encode(&strict, &c->output, &bytes, &size, &message), 5);
        CHECK_STR(message, c->warnings[0]);
        CHECK(bytes == sentinel && size == 12345);
        hexolan_free(message);
        CHECK_INT(hexolan_symbol_save(strictSymbol, &c->output, path, &message), 5);
        CHECK_STR(message, c->warnings[0]);
        hexolan_free(message);
        CHECK_INT(hexolan_save(&strict, &c->output, path, NULL), 5);
        /* The lenient symbol was only encoded and never saved, so a file at this path could come
           only from a refused save. */
        CHECK(!fileExists(path));
    }

    trace = "output warnings refused";
    /* The same device as before, for a list: neither of the next two refusals may write to it or
       to the count. */
    char** const sentinel = (char**)&failures;
    char** warnings = sentinel;
    size_t count = 12345;
    char* message = NULL;
    CHECK_INT(hexolan_output_warnings(NULL, &warnings, &count, &message), 5);
    CHECK_STR(message, "hexolan_output is a null pointer");
    hexolan_free(message);
    /* A format that does not exist is an error and not a warning, so no list is returned for it. */
    const hexolan_output unknown = OUTPUT(.format = 9);
    CHECK_INT(hexolan_output_warnings(&unknown, &warnings, &count, NULL), 5);
    CHECK(warnings == sentinel && count == 12345);
    const hexolan_output fine = OUTPUT();
    CHECK_INT(hexolan_output_warnings(&fine, NULL, &count, &message), 5);
    CHECK_STR(message, "warnings is a null pointer");
    hexolan_free(message);
    hexolan_symbol_free(plain);
    hexolan_symbol_free(strictSymbol);
}

/* ---- Verify: the file read back before it is handed over ---- */

static void testVerify(void) {
    /* Three ways for the message to be carried: with an ECI, as ISO-8859-1 behind carrier fields
       in mode 2, and from ISO-8859-1 bytes in mode 5. Verification has to read each of them back
       as made. */
    const hexolan_settings cases[] = {
        SETTINGS(.message = "\xC5\x81\xC3\xB3\x64\xC5\xBA"),
        SETTINGS(.message = "M\xC3\xBCller", .mode = 2, .postal_code = "152382802", .country = "840",
                 .service_class = "001"),
        SETTINGS(.message = "caf\xE9", .latin1 = 1, .mode = 5),
    };
    /* Verification covers the vector formats too, not only the rasters. */
    const int formats[] = {HEXOLAN_FORMAT_PNG, HEXOLAN_FORMAT_BMP, HEXOLAN_FORMAT_SVG, HEXOLAN_FORMAT_EPS,
                           HEXOLAN_FORMAT_PDF};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (size_t f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
            /* trace keeps only the address of this buffer, which ends with each round. The next
               round, or the line after the loops, gives trace a new text before another check can
               print it. */
            char note[80];
            snprintf(note, sizeof note, "verified: symbol %zu, format %d", i, formats[f]);
            trace = note;
            const hexolan_output plain = OUTPUT(.format = formats[f]);
            const hexolan_output verified = OUTPUT(.format = formats[f], .verify = 1);
            uint8_t *bytes = NULL, *checked = NULL;
            size_t size = 0, checkedSize = 0;
            char* message = NULL;
            CHECK_INT(hexolan_encode(&cases[i], &plain, &bytes, &size, NULL), 0);
            CHECK_INT(hexolan_encode(&cases[i], &verified, &checked, &checkedSize, &message), 0);
            CHECK_STR(message, NULL);
            hexolan_free(message);
            /* Asking for verification may refuse a file but must not alter it, so both buffers
               have to be equal. */
            CHECK(bytes != NULL && checked != NULL && size == checkedSize && memcmp(bytes, checked, size) == 0);
            char path[400];
            snprintf(path, sizeof path, "%s/verified-%zu-%zu", scratch, i, f);
            CHECK_INT(hexolan_save(&cases[i], &verified, path, NULL), 0);
            size_t savedSize = 0;
            unsigned char* saved = readFile(path, &savedSize);
            CHECK(saved != NULL && bytes != NULL && savedSize == size && memcmp(saved, bytes, size) == 0);
            free(saved);
            hexolan_free(bytes);
            hexolan_free(checked);
        }
    }

    /* Every check reads a blank picture: a verified file is refused, an unverified one not. */
    trace = "a file that does not read back";
    /* The environment belongs to the whole process: from here on the library checks a blank
       picture in place of the one drawn, until the variable is removed below. It is set while no
       other thread is running, as changing the environment while others read it is not allowed. */
    CHECK_INT(setenv("HEXOLAN_TEST_BLANK_VERIFIED_PICTURES", "1", 1), 0);
    const char* const refusal = "the symbol drawn does not read back as made: no symbol was found in the picture";
    hexolan_symbol* symbol = NULL;
    /* Making the symbol succeeds even now: what is verified is the drawn file, not the symbol. */
    CHECK_INT(hexolan_symbol_create(&cases[0], &symbol, NULL), 0);
    for (size_t f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
        const hexolan_output plain = OUTPUT(.format = formats[f]);
        const hexolan_output verified = OUTPUT(.format = formats[f], .verify = 1);
        uint8_t* const sentinel = (uint8_t*)&failures;
        uint8_t* bytes = sentinel;
        size_t size = 12345;
        char* message = NULL;
        /* 51 is returned only for this failure in these tests, so it cannot be mistaken for the 5
           of a bad setting. */
        CHECK_INT(hexolan_symbol_encode(symbol, &verified, &bytes, &size, &message), 51);
        CHECK_STR(message, refusal);
        CHECK(bytes == sentinel && size == 12345);
        hexolan_free(message);
        CHECK_INT(hexolan_encode(&cases[0], &verified, &bytes, &size, &message), 51);
        CHECK_STR(message, refusal);
        hexolan_free(message);
        char path[400];
        snprintf(path, sizeof path, "%s/unverified-%zu", scratch, f);
        CHECK_INT(hexolan_symbol_save(symbol, &verified, path, &message), 51);
        CHECK_STR(message, refusal);
        hexolan_free(message);
        CHECK_INT(hexolan_save(&cases[0], &verified, path, NULL), 51);
        /* The check comes before the file is handed over, so a refused save leaves nothing at the
           path. */
        CHECK(!fileExists(path));
        /* The same symbol without verify is still drawn while the variable is set, so the refusal
           comes from the verification and not from the drawing. */
        CHECK_INT(hexolan_symbol_encode(symbol, &plain, &bytes, &size, NULL), 0);
        CHECK(bytes != sentinel);
        hexolan_free(bytes);
    }
    hexolan_symbol_free(symbol);
    /* Without this, a test added after this one that verifies its files would be refused as well. */
    CHECK_INT(unsetenv("HEXOLAN_TEST_BLANK_VERIFIED_PICTURES"), 0);
}

/* ---- Many threads at once ---- */

#define THREADS 8
/* With 8 threads this makes 96 symbols at once, and the same 96 again one after another for
   comparison. */
#define ROUNDS 12

/* Each thread writes to a struct of its own, so no lock is needed, and the main thread reads it
   only after joining. status gathers the results with a bitwise or: it is 0 only if every call
   succeeded, and otherwise need not be a real error number. The PNGs are freed by testThreads. */
struct Work {
    int thread;
    uint8_t codewords[ROUNDS][HEXOLAN_CODEWORDS];
    size_t pngSize[ROUNDS];
    unsigned char* png[ROUNDS];
    int status;
};

/* The text depends on nothing but the two numbers, so a second run asks for exactly the same
   symbols, and no two rounds share a text. Thread 3 in round 4 gives "THREAD 3 ROUND 4 3004". */
static void messageOf(int thread, int round, char* out, size_t size) {
    snprintf(out, size, "THREAD %d ROUND %d %d", thread, round, thread * 1000 + round);
}

/* Serves as the start of a thread and as a plain call for the comparison. It uses none of the
   CHECK macros, since failures and trace are shared and have no lock; trouble goes into status,
   which the main thread checks. */
static void* work(void* argument) {
    struct Work* w = argument;
    /* From 150 dpi for thread 0 to 220 for thread 7, so the threads draw at different sizes;
       anything mixed up between them would show in the bytes. */
    const hexolan_output output = OUTPUT(.dpi = 150 + 10 * w->thread);
    for (int round = 0; round < ROUNDS; ++round) {
        char text[64];
        messageOf(w->thread, round, text, sizeof text);
        /* Even rounds make mode 4 and odd rounds mode 5. */
        const hexolan_settings settings = SETTINGS(.message = text, .mode = 4 + round % 2);
        hexolan_symbol* symbol = NULL;
        w->status |= hexolan_symbol_create(&settings, &symbol, NULL);
        /* A round that failed leaves its png NULL and status not 0, and testThreads looks at both. */
        if (symbol == NULL) continue;
        /* Copied because the array goes away with the symbol at the end of the round. */
        memcpy(w->codewords[round], hexolan_symbol_codewords(symbol), HEXOLAN_CODEWORDS);
        uint8_t* png = NULL;
        w->status |= hexolan_symbol_encode(symbol, &output, &png, &w->pngSize[round], NULL);
        /* The buffer is kept in the struct and outlives the symbol; whoever reads the struct frees
           it. */
        w->png[round] = png;
        hexolan_symbol_free(symbol);
    }
    return NULL;
}

static void testThreads(void) {
    trace = "threads";
    /* Static storage starts out zeroed, which the bitwise or into status and the test for a NULL
       png depend on. It also keeps the large arrays off the stack. */
    static struct Work works[THREADS];
    pthread_t threads[THREADS];
    for (int t = 0; t < THREADS; ++t) {
        works[t].thread = t;
        CHECK_INT(pthread_create(&threads[t], NULL, work, &works[t]), 0);
    }
    /* All threads are joined before any result is read: only then are their writes complete and
       visible here. */
    for (int t = 0; t < THREADS; ++t) CHECK_INT(pthread_join(threads[t], NULL), 0);
    /* Each result is what one thread alone makes of the same settings. */
    for (int t = 0; t < THREADS; ++t) {
        CHECK_INT(works[t].status, 0);
        /* Naming one member sets the others to zero, so this struct begins as the static ones did. */
        struct Work alone = {.thread = t};
        work(&alone);
        for (int round = 0; round < ROUNDS; ++round) {
            CHECK(memcmp(works[t].codewords[round], alone.codewords[round], HEXOLAN_CODEWORDS) == 0);
            /* The NULL test and the sizes come first, so memcmp is reached only with a buffer from
               the thread and the same length on both sides. */
            CHECK(works[t].png[round] != NULL && works[t].pngSize[round] == alone.pngSize[round] &&
                  memcmp(works[t].png[round], alone.png[round], alone.pngSize[round]) == 0);
            hexolan_free(works[t].png[round]);
            hexolan_free(alone.png[round]);
        }
    }
    /* One symbol read by every thread. */
    char text[64];
    messageOf(3, 4, text, sizeof text);
    const hexolan_settings settings = SETTINGS(.message = text);
    hexolan_symbol* symbol = NULL;
    CHECK_INT(hexolan_symbol_create(&settings, &symbol, NULL), 0);
    bridge_decoded d;
    uint8_t* png = NULL;
    size_t size = 0;
    const hexolan_output output = OUTPUT();
    CHECK_INT(hexolan_symbol_encode(symbol, &output, &png, &size, NULL), 0);
    bridge_decode_png(png, size, &d);
    CHECK_STR(d.bytes, text);
    hexolan_free(png);
    hexolan_symbol_free(symbol);
}

/* ---- The runner ---- */

struct Test {
    /* What the first argument on the command line must equal, capitals included. */
    const char* name;
    void (*run)(void);
};

/* Ends with 0 when every check passed, 1 when some failed, and 2 when the scratch directory could
   not be made or the name is unknown. */
int main(int argc, char** argv) {
    /* The tests run in this order, and each makes its own symbols, so one can be run alone. A new
       test function does nothing until it has a row here. */
    const struct Test tests[] = {
        {"Defaults", testDefaults},
        {"RoundTrip", testRoundTrip},
        {"Utf8ByDefault", testUtf8ByDefault},
        {"OneCall", testOneCall},
        {"Files", testFiles},
        {"FormatOfFile", testFormatOfFile},
        {"SizeMm", testSizeMm},
        {"SettingsErrors", testSettingsErrors},
        {"OutputErrors", testOutputErrors},
        {"FileErrors", testFileErrors},
        {"Warnings", testWarnings},
        {"OutputWarnings", testOutputWarnings},
        {"Verify", testVerify},
        {"Threads", testThreads},
    };
    /* Done once for the whole run and before any test, because tests put scratch at the front of
       their paths without asking whether it is set. */
    makeScratch();
    int ran = 0;
    for (size_t i = 0; i < sizeof tests / sizeof tests[0]; ++i) {
        if (argc > 1 && strcmp(argv[1], tests[i].name) != 0) continue;
        tests[i].run();
        ++ran;
    }
    /* Removed whether or not checks failed, so the files of a failed case are gone afterwards;
       only the messages on stderr remain. */
    removeScratch();
    /* The table is not empty, so nothing can have run only if a name was given; argv[1] is
       therefore there to print. */
    if (ran == 0) {
        fprintf(stderr, "no test called %s\n", argv[1]);
        return 2;
    }
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    /* The count itself would make a poor exit status: only its low 8 bits reach the parent
       process, and 256 failures would look like success. */
    return failures ? 1 : 0;
}
