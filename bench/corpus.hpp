// SPDX-License-Identifier: MIT
// The messages the encoders are measured on: about 1,200, made by a seeded generator so that
// every run, on every machine, measures the same ones. Addresses in several languages, carrier
// messages with the transportation header, tracking numbers, digit runs of many lengths, mixed
// case and punctuation, control characters and binary bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hexolan::bench {

// Builds the test messages from a single Random that makeCorpus seeds and passes by reference to
// the helpers in corpus_detail, so each draw moves the same sequence on. The helpers put together
// pieces (digits, letters, words) and whole messages (addresses, tracking numbers, carrier
// messages) from the word lists, and makeCorpus labels each result with a category and appends it.
// Since later messages depend on how many draws came before, adding, removing or reordering a draw
// changes the messages after it. Text starts as UTF-8 and is turned into ISO-8859-1 bytes for the
// languages that fit that set.
struct CorpusMessage {
    std::string category;
    std::string bytes;    // UTF-8 text when `unicode`, else bytes of ISO-8859-1
    bool unicode = false; // text beyond ISO-8859-1, carried with ECI designators
};

// splitmix64: the same numbers from the same seed on every platform (the standard
// distributions are not specified bit for bit, so none is used).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state only steps by an odd constant, so it passes through all 64-bit values before
        // it repeats; the shifts and multiplications below scramble a copy. Wrap-around in the
        // unsigned arithmetic is part of the method.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; n > 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // lo to hi inclusive.
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::size_t>(hi - lo + 1))); }
    // A percent of 0 never holds and 100 always does. A draw is used up either way, so changing a
    // percentage does not itself shift the sequence.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The size comes from the array type, so a vector or plain pointer will not do. On a char
    // array such as kUpper it would count the terminating NUL as an item, which is why letters are
    // taken by index with below(26) instead.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

  private:
    // A copied Random would repeat the draws of its source, so the helpers take it by reference.
    std::uint64_t state_;
};

namespace corpus_detail {

struct Language {
    const char* name;
    bool unicode; // beyond ISO-8859-1
    // Each list needs at least one entry, because the index is drawn with below(size), which
    // divides by the size.
    std::vector<const char*> names, streets, cities;
};

// Made-up people, streets and towns, spelled as each language writes them.
inline const std::vector<Language>& languages() {
    // Order matters: makeCorpus takes indexes 0 to 2 as the ISO-8859-1 languages and the rest as
    // those that need ECI, without looking at the flag. A new ISO-8859-1 language therefore also
    // needs a change to those bounds. Each added language brings 20 more addresses, whose draws
    // shift the messages made after them.
    static const std::vector<Language> kLanguages = {
        {"German",
         false,
         {"Jürgen Größ", "Björn Möller", "Käthe Weiß", "Ulrike Schäfer", "Dr. Heinz Bäumler"},
         {"Hauptstraße", "Königsallee", "Müllerweg", "Schloßplatz", "Am Bächle", "Lindenstraße"},
         {"80331 München", "50667 Köln", "40213 Düsseldorf", "90403 Nürnberg", "97070 Würzburg"}},
        {"French",
         false,
         {"Françoise Lefèvre", "Hélène Benoît", "Jérôme Dupré", "Zoé Mañé", "Anaïs Gauthier"},
         {"rue de l'Église", "boulevard Saint-Michel", "allée des Châtaigniers", "place du Marché"},
         {"25000 Besançon", "45000 Orléans", "30000 Nîmes", "16000 Angoulême", "75005 Paris"}},
        {"Spanish",
         false,
         {"José Núñez", "María Ibáñez", "Íñigo Peña", "Sofía Muñoz", "Ramón Güell"},
         {"Calle de Peñalver", "Avenida de la Constitución", "Plaza Mayor", "Paseo de Gràcia"},
         {"26001 Logroño", "11001 Cádiz", "29001 Málaga", "15001 A Coruña", "28013 Madrid"}},
        {"Czech",
         true,
         {"Jiří Dvořák", "Věra Nováková", "Tomáš Růžička", "Zdeněk Šťastný"},
         {"Náměstí Míru", "Českých bratří", "Žitná", "Vodičkova"},
         {"602 00 Brno", "301 00 Plzeň", "400 01 Ústí nad Labem", "143 00 Řeporyje"}},
        {"Polish",
         true,
         {"Łukasz Wiśniewski", "Bożena Żółkiewska", "Grzegorz Dąbrowski", "Małgorzata Ćwik"},
         {"ul. Świętokrzyska", "ul. Piękna", "al. Jerozolimskie", "ul. Źródlana"},
         {"31-000 Kraków", "80-001 Gdańsk", "90-001 Łódź", "65-001 Zielona Góra"}},
        {"Greek",
         true,
         {"Γιώργος Παπαδόπουλος", "Ελένη Νικολάου", "Δημήτρης Οικονόμου"},
         {"Οδός Ερμού", "Λεωφόρος Κηφισίας", "Οδός Αιόλου"},
         {"105 63 Αθήνα", "546 21 Θεσσαλονίκη", "262 21 Πάτρα"}},
        {"Russian",
         true,
         {"Иван Петров", "Анна Смирнова", "Сергей Кузнецов"},
         {"ул. Ленина", "проспект Мира", "Невский пр."},
         {"101000 Москва", "190000 Санкт-Петербург", "630000 Новосибирск"}},
        {"Hebrew",
         true,
         {"דוד כהן", "שרה לוי", "משה מזרחי"},
         {"רחוב הרצל", "שדרות רוטשילד", "רחוב יפו"},
         {"תל אביב", "ירושלים", "חיפה"}},
        {"Arabic",
         true,
         {"محمد أحمد", "فاطمة علي", "خالد حسن"},
         {"شارع التحرير", "شارع الملك فهد", "طريق الكورنيش"},
         {"القاهرة", "الرياض", "دبي"}},
        {"Thai",
         true,
         {"สมชาย ใจดี", "สุดา รักไทย", "ประยุทธ์ มั่นคง"},
         {"ถนนสุขุมวิท", "ถนนพระราม 4", "ซอยอารีย์"},
         {"กรุงเทพมหานคร 10110", "เชียงใหม่ 50000", "ภูเก็ต 83000"}},
        {"Chinese",
         true,
         {"王小明", "李华", "张伟"},
         {"建国路", "南京东路", "天河路"},
         {"北京市朝阳区", "上海市黄浦区", "广州市天河区"}},
        {"Japanese",
         true,
         {"山田太郎", "佐藤花子", "鈴木一郎"},
         {"丸の内", "さくら通り", "本町"},
         {"東京都千代田区", "大阪市北区", "名古屋市中区"}},
        {"Korean",
         true,
         {"김철수", "이영희", "박민준"},
         {"테헤란로", "세종대로", "해운대로"},
         {"서울특별시 강남구", "부산광역시", "대구광역시"}},
    };
    return kLanguages;
}

inline constexpr const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char kLower[] = "abcdefghijklmnopqrstuvwxyz";
// Draw from it with sizeof minus 1, so that the terminating NUL is never chosen.
inline constexpr const char kPunctuation[] = ".,-/:;!?()'\"&@#%*+=_[]{}<>|\\~`^$";

// Leading zeros are possible, so the result is text of exactly n digits and not a number.
inline std::string digits(Random& r, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + r.below(10));
    return s;
}
// The set must hold at least 26 characters, since the index runs from 0 to 25 whatever is passed.
inline std::string letters(Random& r, int n, const char* set = kUpper) {
    std::string s;
    for (int k = 0; k < n; ++k) s += set[r.below(26)];
    return s;
}
inline std::string alnum(Random& r, int n) {
    std::string s;
    // Each character costs two draws, one to choose digit (60%) or capital letter and one to
    // choose which.
    for (int k = 0; k < n; ++k) s += r.chance(60) ? static_cast<char>('0' + r.below(10)) : kUpper[r.below(26)];
    return s;
}

// UTF-8 to ISO-8859-1 bytes, for the languages that set holds.
inline std::string latin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Every byte from 0x80 up is taken as the lead of a two-byte sequence, so the input
            // must be well-formed and hold nothing above U+00FF. For example ü is C3 BC: (0x03 <<
            // 6) | 0x3C gives 0xFC.
            const auto d = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F));
        }
    }
    return out;
}

inline std::string address(Random& r, const Language& l) {
    const char* separators[] = {", ", "\n", "\r\n", "; ", " / "};
    // Drawn once and used twice, so one address has the same separator throughout.
    const std::string sep = r.pick(separators);
    std::string s = l.names[r.below(l.names.size())];
    s += sep;
    s += l.streets[r.below(l.streets.size())];
    s += " " + std::to_string(r.between(1, 250));
    // One house number in five gets a letter from a to d, as in 17b.
    if (r.chance(20)) s += static_cast<char>('a' + r.below(4));
    s += sep;
    s += l.cities[r.below(l.cities.size())];
    return s;
}

inline const char* const kScac[] = {"UPSN", "FDEG", "FDXE", "USPS", "DHLA", "ODFL", "RDWY", "ABFS", "SAIA", "YRCW"};
inline const char* const kStates[] = {"PA", "NY", "CA", "TX", "WA", "IL", "GA", "FL", "OH", "MN"};
// Half the streets, and half the cities below, are all capitals and the others mixed case, so a
// carrier message can change case between its fields.
inline const char* const kStreets[] = {"ALPHA DR",   "MAIN ST",     "OAK AVE", "INDUSTRIAL PKWY", "2ND ST NW",
                                       "Elm Street", "Harbor Blvd", "Route 9", "Calle Real",      "Ring Rd"};
inline const char* const kCities[] = {"PITTSBURGH", "ALBANY",  "FRESNO",  "AUSTIN", "SPOKANE",
                                      "Chicago",    "Atlanta", "Orlando", "Dayton", "Duluth"};

// The eight shapes are equally likely and run from 12 to 22 characters; the first, for instance,
// has 2 + 6 + 2 + 8 = 18.
inline std::string tracking(Random& r) {
    switch (r.below(8)) {
    case 0: return "1Z" + alnum(r, 6) + digits(r, 2) + digits(r, 8);
    case 1: return digits(r, 12);
    case 2: return digits(r, 15);
    case 3: return digits(r, 20);
    case 4: return digits(r, 22);
    case 5: return "9400" + digits(r, 18);
    case 6: return letters(r, 2) + digits(r, 9) + letters(r, 2);
    default: return "JJD" + digits(r, 18);
    }
}

inline std::string carrier(Random& r) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1e01" in
    // one piece would be a single escape, not 0x1E and then 01.
    std::string s = "[)>\x1e"
                    "01\x1d"
                    "96";
    s += tracking(r) + "\x1d" + r.pick(kScac) + "\x1d";
    s += alnum(r, 6) + "\x1d";                         // shipper number
    s += std::to_string(r.between(100, 365)) + "\x1d"; // day of the year
    // Left out half the time, but the separator on the next line is written regardless, so the
    // field is then empty and the later fields keep their places.
    if (r.chance(50)) s += digits(r, r.between(5, 8)); // shipment number
    // The first number is at most 3 and the second at least 3, so a package number never exceeds
    // its total.
    s += "\x1d" + std::to_string(r.between(1, 3)) + "/" + std::to_string(r.between(3, 9)) + "\x1d";
    s += std::to_string(r.between(1, 150)) + "." + std::to_string(r.between(0, 9)) + "\x1d"; // weight
    s += r.chance(50) ? "Y" : "N";
    s += "\x1d";
    s += std::to_string(r.between(1, 999)) + " " + r.pick(kStreets) + "\x1d";
    // The explicit std::string is needed because two char pointers cannot be joined with +.
    s += std::string(r.pick(kCities)) + "\x1d" + r.pick(kStates);
    s += "\x1e\x04";
    return s;
}

// Digit-run lengths: every length to 30, the lengths around multiples of nine and the
// longest a symbol holds.
inline constexpr int kRunLengths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15,  16,
                                      17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,  30,  35,  36,
                                      37, 44, 45, 46, 53, 54, 55, 63, 72, 81, 90, 99, 108, 117, 126, 138};

inline std::string word(Random& r) {
    std::string w;
    const int n = r.between(1, 9);
    for (int k = 0; k < n; ++k) {
        const int kind = r.between(1, 10);
        // Six in ten characters are lower case, three capitals and one a digit, drawn one by one,
        // so case can change at any place inside a word.
        w += kind <= 6 ? kLower[r.below(26)] : kind <= 9 ? kUpper[r.below(26)] : static_cast<char>('0' + r.below(10));
    }
    return w;
}

} // namespace corpus_detail

// The corpus, in a fixed order. Each message is short enough that at least one encoder fits
// it in a mode-4 symbol (the bench reports any that none fits).
inline std::vector<CorpusMessage> makeCorpus() {
    using namespace corpus_detail;
    // The fixed seed and the order of the loops below decide the whole corpus: 1,126 messages with
    // the present lists and counts. Results measured before a change to either are not comparable
    // with those after it.
    Random r(0x68656c6f6c616eull);
    std::vector<CorpusMessage> out;
    // Messages are grouped only by this text, and some loops share a category ("address, ECI",
    // "digit run"), so the spelling must match exactly. Nothing removes duplicates.
    const auto add = [&](const char* category, std::string bytes, bool unicode = false) {
        out.push_back({category, std::move(bytes), unicode});
    };

    // Addresses: 20 of each language; the ISO-8859-1 ones as its bytes.
    for (const Language& l : languages()) {
        for (int k = 0; k < 20; ++k) {
            const std::string text = address(r, l);
            if (l.unicode) {
                add("address, ECI", text, true);
            } else {
                // The text is converted here because the flag stays false, which promises
                // ISO-8859-1 bytes and not UTF-8.
                add("address, ISO-8859-1", latin1(text));
            }
        }
    }
    // Texts that mix an ISO-8859-1 language with another script.
    for (int k = 0; k < 40; ++k) {
        const Language& a = languages()[r.below(3)];
        // Skips the first three languages: with 13 in the list, 3 + below(10) gives 3 to 12, so
        // the city is always in a language that needs ECI and the flag can be set without a test.
        const Language& b = languages()[3 + r.below(languages().size() - 3)];
        add("address, ECI", std::string(a.names[r.below(a.names.size())]) + ", " + b.cities[r.below(b.cities.size())],
            true);
    }
    for (int k = 0; k < 150; ++k) add("carrier message", carrier(r));
    for (int k = 0; k < 120; ++k) {
        std::string t = tracking(r);
        if (r.chance(25)) {
            std::string spaced;
            for (std::size_t i = 0; i < t.size(); ++i) {
                // A space goes before every fourth character except the first, so 12 digits become
                // three groups and 14 characters, with no space at either end.
                if (i > 0 && i % 4 == 0) spaced += ' ';
                spaced += t[i];
            }
            t = spaced;
        }
        add("tracking number", t);
    }
    for (const int n : kRunLengths) {
        add("digit run", digits(r, n));
        add("digit run", digits(r, n));
    }
    for (int k = 0; k < 100; ++k) {
        const char* prefixes[] = {"", "REF ", "PO#", "Lot ", "x", "ORDER-", "Invoice no. ", "#"};
        std::string s = r.pick(prefixes) + digits(r, r.between(1, 40));
        // In 60% of cases a second run follows the first, parted by one of the joiners; at the
        // longest, that is 12 + 40 + 2 + 30 = 84 characters.
        if (r.chance(60)) {
            const char* joins[] = {"/", "-", " ", ".", "\x1d", "A", "kg"};
            s += r.pick(joins) + digits(r, r.between(1, 30));
        }
        add("digit run", s);
    }
    for (int k = 0; k < 140; ++k) {
        std::string s;
        const int words = r.between(1, 10);
        for (int w = 0; w < words; ++w) {
            // The separator goes only between words: a space in 70% of cases, otherwise a
            // punctuation mark. The line after next may add a mark behind a word, so two can stand
            // side by side.
            if (w > 0) s += r.chance(70) ? " " : std::string(1, kPunctuation[r.below(sizeof kPunctuation - 1)]);
            s += word(r);
            if (r.chance(25)) s += kPunctuation[r.below(sizeof kPunctuation - 1)];
        }
        add("mixed case and punctuation", s);
    }
    for (int k = 0; k < 100; ++k) {
        std::string s;
        const int n = r.between(1, 40);
        for (int i = 0; i < n; ++i) {
            const int kind = r.between(1, 10);
            if (kind <= 3) {
                // This can append a NUL. The string keeps it and counts it in its size, so whoever
                // uses the message must go by size() and not stop at the first zero byte.
                s += static_cast<char>(r.below(32));
            } else if (kind == 4) {
                // Gives DEL half the time, otherwise a byte from 0x80 to 0x9F, the upper control
                // range of ISO-8859-1.
                s += static_cast<char>(r.chance(50) ? 0x7F : 0x80 + r.below(32));
            } else if (kind <= 7) {
                s += kUpper[r.below(26)];
            } else if (kind == 8) {
                s += kLower[r.below(26)];
            } else {
                s += static_cast<char>('0' + r.below(10));
            }
        }
        add("control characters", s);
    }
    for (int k = 0; k < 120; ++k) {
        std::string s;
        const int n = r.between(1, 45);
        // All 256 byte values are equally likely, NUL included. The bytes are not valid UTF-8 in
        // general, so they go in with the unicode flag false.
        for (int i = 0; i < n; ++i) s += static_cast<char>(r.below(256));
        add("binary", s);
    }
    return out;
}

} // namespace hexolan::bench
