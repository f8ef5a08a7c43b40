// SPDX-License-Identifier: MIT
#include "hexolan/ecc/reed6.hpp"

#include <algorithm>
#include <string>

#include "hexolan/error.hpp"
#include "internal/reed6.hpp"

namespace hexolan::ecc {

const std::array<std::int16_t, 10> Reed6::poly10 = {31, 28, 39, 42, 57, 2, 3, 49, 44, 46};
const std::array<std::int16_t, 20> Reed6::poly20 = {23, 44, 11, 33, 27, 8,  22, 37, 57, 36,
                                                    15, 48, 22, 17, 38, 33, 31, 19, 23, 59};
const std::array<std::int16_t, 28> Reed6::poly28 = {22, 45, 53, 10, 41, 55, 35, 10, 22, 29, 23, 13, 61, 45,
                                                    34, 55, 40, 37, 46, 49, 34, 41, 9,  43, 7,  20, 11, 28};

Reed6::Reed6() {
    std::int16_t x = 1;
    for (std::int16_t i = 0; i < 63; ++i) {
        expTable_[static_cast<std::size_t>(i)] = x;
        logTable_[static_cast<std::size_t>(x)] = i;
        x = static_cast<std::int16_t>(x << 1);
        if (x & 64) x ^= 67; // reduce by x^6 + x + 1
    }
    expTable_[63] = 0;
    // The products by logarithms, as mult forms them, without its checks: the tables are made
    // at the first symbol of a process, and a one-off call of the tool waits for them.
    auto products = [&](std::span<const std::int16_t> g, ProductTable& out) {
        for (std::size_t d = 0; d < g.size(); ++d) {
            if (g[d] == 0) continue;
            const int logG = logTable_[static_cast<std::size_t>(g[d])];
            for (std::size_t f = 1; f < 64; ++f) {
                int e = logTable_[f] + logG;
                if (e >= logModulus_) e -= logModulus_;
                const auto p = static_cast<std::uint64_t>(expTable_[static_cast<std::size_t>(e)]);
                out[f][d / 8] |= p << (8 * (d % 8));
            }
        }
    };
    products(poly10, products10_);
    products(poly20, products20_);
    products(poly28, products28_);
}

std::int16_t Reed6::mult(std::int16_t a, std::int16_t b) const {
    if (a == 0 || b == 0) return 0;
    if (a < 0 || a > 63 || b < 0 || b > 63) {
        throw Error::subscriptOutOfRange("field element outside 0 to 63");
    }
    const int e = (logTable_[static_cast<std::size_t>(a)] + logTable_[static_cast<std::size_t>(b)]) % logModulus_;
    return expTable_[static_cast<std::size_t>(e)];
}

namespace {

std::span<const std::int16_t> generatorFor(std::int16_t t2) {
    if (t2 == 20) return Reed6::poly20;
    if (t2 == 28) return Reed6::poly28;
    return Reed6::poly10;
}

bool isStored(std::int16_t t2) noexcept { return t2 == 10 || t2 == 20 || t2 == 28; }

void checkBlock(std::span<const std::int16_t> block, std::int16_t k, std::int16_t t2) {
    if (t2 < 1 || t2 > Reed6::kMaxCheckSymbols) {
        throw Error::invalidArgument(std::to_string(t2) + " check symbols; a block has 1 to " +
                                     std::to_string(Reed6::kMaxCheckSymbols));
    }
    if (k < 0 || block.size() < static_cast<std::size_t>(k) + static_cast<std::size_t>(t2)) {
        throw Error::subscriptOutOfRange("block of " + std::to_string(block.size()) + " symbols is shorter than " +
                                         std::to_string(k) + " + " + std::to_string(t2));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(k); ++i) {
        if (block[i] < 0 || block[i] > 63) {
            throw Error::subscriptOutOfRange("codeword " + std::to_string(block[i]) + " at block index " +
                                             std::to_string(i) + " is outside 0 to 63");
        }
    }
}

} // namespace

void Reed6::checkSymbols(std::span<std::int16_t> block, std::int16_t k, std::int16_t t2) const {
    checkBlock(block, k, t2);
    const auto K = static_cast<std::size_t>(k);
    const auto t = static_cast<std::size_t>(t2);
    if (!isStored(t2)) {
        // Counts that no mode uses: the division step by step with the generator of the
        // product rule, as the register below does it for the stored three.
        const std::vector<std::int16_t> g = generatorByProduct(t2);
        std::vector<std::int16_t> r(t, 0);
        for (std::size_t i = 0; i < K; ++i) {
            const auto f = static_cast<std::int16_t>(block[i] ^ r[0]);
            for (std::size_t d = 0; d + 1 < t; ++d) r[d] = static_cast<std::int16_t>(r[d + 1] ^ mult(f, g[d]));
            r[t - 1] = mult(f, g[t - 1]);
        }
        std::copy(r.begin(), r.end(), block.begin() + static_cast<std::ptrdiff_t>(K));
        return;
    }
    const ProductTable& products = t2 == 20 ? products20_ : t2 == 28 ? products28_ : products10_;
    // The shift register is 32 bytes in four words, byte d the coefficient of degree t-1-d.
    // A step moves every byte down one place and XORs in the products of the feedback with
    // the generator, read from the table of f * g[d] as four words: a few word operations
    // in place of a byte loop over the register.
    std::uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    for (std::size_t i = 0; i < K; ++i) {
        const std::array<std::uint64_t, 4>& product = products[static_cast<std::size_t>(block[i]) ^ (w0 & 0xFF)];
        w0 = ((w0 >> 8) | (w1 << 56)) ^ product[0];
        w1 = ((w1 >> 8) | (w2 << 56)) ^ product[1];
        w2 = ((w2 >> 8) | (w3 << 56)) ^ product[2];
        w3 = (w3 >> 8) ^ product[3];
    }
    const std::uint64_t words[4] = {w0, w1, w2, w3};
    for (std::size_t d = 0; d < t; ++d)
        block[K + d] = static_cast<std::int16_t>((words[d / 8] >> (8 * (d % 8))) & 0xFF);
}

std::vector<std::int16_t> Reed6::generatorByProduct(int t) const {
    // Coefficients highest degree first, leading 1 included while multiplying.
    std::vector<std::int16_t> g{1};
    for (int root = 1; root <= t; ++root) {
        const std::int16_t a = expTable_[static_cast<std::size_t>(root % 63)];
        std::vector<std::int16_t> next(g.size() + 1, 0);
        for (std::size_t i = 0; i < g.size(); ++i) {
            next[i] = static_cast<std::int16_t>(next[i] ^ g[i]);                  // x * g
            next[i + 1] = static_cast<std::int16_t>(next[i + 1] ^ mult(g[i], a)); // -a * g (minus is plus in GF(2^m))
        }
        g = std::move(next);
    }
    return {g.begin() + 1, g.end()};
}

} // namespace hexolan::ecc

namespace hexolan::detail {

void Reed6::setPoly(std::int16_t t2) {
    const std::span<const std::int16_t> g = ecc::generatorFor(t2);
    poly_.assign(g.begin(), g.end());
}

void Reed6::calcRS(std::span<std::int16_t> block, std::int16_t k, std::int16_t t2) {
    checkSymbols(block, k, t2); // raises before the selection changes
    if (ecc::isStored(t2)) {
        setPoly(t2);
    } else {
        poly_ = generatorByProduct(t2);
    }
}

} // namespace hexolan::detail
