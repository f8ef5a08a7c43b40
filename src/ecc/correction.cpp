// SPDX-License-Identifier: MIT
#include "hexolan/ecc/correction.hpp"

#include <array>
#include <vector>

#include "hexolan/ecc/reed6.hpp"
#include "hexolan/error.hpp"

namespace hexolan::ecc {

namespace {

// The field of Reed6 (its tables built once), in the few operations decoding needs.
class Field {
  public:
    // Zero has no logarithm, hence the early return. Otherwise the logarithms add up to at most
    // 124 and exp wraps them at 63: 2 * 32 is alpha^(1 + 5) = alpha^6 = 3.
    int mul(int a, int b) const {
        if (a == 0 || b == 0) return 0;
        return exp(log(a) + log(b));
    }
    // The argument must not be zero. For a = 1 the exponent is 63, which exp wraps to 0, giving 1
    // again.
    int inv(int a) const { return exp(63 - log(a)); }
    // alpha^e for any e >= 0.
    int exp(int e) const { return rs_.expTable()[static_cast<std::size_t>(e % 63)]; }
    int log(int a) const { return rs_.logTable()[static_cast<std::size_t>(a)]; }

  private:
    const Reed6 rs_;
};

// The static is built at the first call, under the language's guarantee of one initialisation even
// with several threads, and is constant afterwards.
const Field& field() {
    static const Field f;
    return f;
}

// A polynomial, lowest degree first.
using Poly = std::vector<int>;

// Horner's rule from the highest coefficient down, with XOR as the field's addition. An empty
// polynomial evaluates to 0.
int evaluate(const Field& gf, const Poly& p, int x) {
    int r = 0;
    for (std::size_t i = p.size(); i-- > 0;) r = gf.mul(r, x) ^ p[i];
    return r;
}

// S_1..S_t of the block (index j - 1), the block read highest degree first.
std::vector<int> syndromes(const Field& gf, std::span<const Codeword> block, int t) {
    std::vector<int> s(static_cast<std::size_t>(t), 0);
    for (int j = 1; j <= t; ++j) {
        const int x = gf.exp(j);
        int r = 0;
        // Horner's rule again: the first symbol ends up multiplied by x^(n-1), which matches
        // degreeOf in correctBlock.
        for (const Codeword c : block) r = gf.mul(r, x) ^ c;
        s[static_cast<std::size_t>(j - 1)] = r;
    }
    return s;
}

bool allZero(const std::vector<int>& s) {
    for (const int v : s) {
        if (v != 0) return false;
    }
    return true;
}

// The result comes in by value with its erasure and check symbol counts already set, so a refusal
// still reports them.
BlockCorrection refused(BlockCorrection out, std::string why) {
    out.corrected = false;
    out.errors = 0;
    out.failure = std::move(why);
    return out;
}

} // namespace

// Decodes in stages: syndromes, errata locator, positions, values, then a second syndrome check.
// The block is written only after that check, so a refusal or an exception leaves it as received.
BlockCorrection correctBlock(std::span<Codeword> block, std::int16_t checkSymbols,
                             std::span<const std::uint8_t> erased) {
    const std::size_t n = block.size();
    // alpha has 63 distinct powers; in a longer block two positions would share a locator and
    // could not be told apart.
    if (n > 63) throw Error::invalidArgument("block of " + std::to_string(n) + " symbols; GF(64) allows 63");
    if (checkSymbols < 1 || static_cast<std::size_t>(checkSymbols) >= n) {
        throw Error::invalidArgument(std::to_string(checkSymbols) + " check symbols in a block of " +
                                     std::to_string(n) + "; it has 1 to " + std::to_string(n == 0 ? 0 : n - 1));
    }
    if (!erased.empty() && erased.size() != n) {
        throw Error::invalidArgument(std::to_string(erased.size()) + " erasure flags for a block of " +
                                     std::to_string(n) + " symbols");
    }
    // The symbols index the logarithm table, so a larger one has to be stopped before the
    // syndromes are computed.
    for (std::size_t i = 0; i < n; ++i) {
        if (block[i] > 63) {
            throw Error::subscriptOutOfRange("symbol " + std::to_string(block[i]) + " at block index " +
                                             std::to_string(i) + " is outside 0 to 63");
        }
    }
    const Field& gf = field();
    const int t = checkSymbols;
    // Position i of the block is the coefficient of x^(n-1-i): its locator is alpha^(n-1-i).
    const auto degreeOf = [n](std::size_t i) { return static_cast<int>(n - 1 - i); };

    BlockCorrection out;
    out.checkSymbols = checkSymbols;
    std::vector<std::size_t> erasures;
    for (std::size_t i = 0; i < erased.size(); ++i) {
        if (erased[i]) erasures.push_back(i);
    }
    const int f = static_cast<int>(erasures.size());
    out.erasures = static_cast<std::int16_t>(f);
    if (f > t) {
        return refused(out, std::to_string(f) + " erasures; the block has " + std::to_string(t) + " check symbols");
    }

    const std::vector<int> s = syndromes(gf, block, t);
    // Zero syndromes mean the block is already a codeword. Flagged positions may hold the right
    // values, so this can happen with erasures too, and their count is still reported.
    if (allZero(s)) {
        out.corrected = true;
        return out;
    }

    // The erasures' locator, prod (1 - X_k x), the start of the errata locator.
    Poly gamma{1};
    // Each pass multiplies by one factor, minus being XOR. Erasures in the last two positions have
    // X = 2 and X = 1, and gamma grows from {1} to {1, 2} to {1, 3, 2}.
    for (const std::size_t i : erasures) {
        const int x = gf.exp(degreeOf(i));
        Poly next(gamma.size() + 1, 0);
        for (std::size_t d = 0; d < gamma.size(); ++d) {
            next[d] ^= gamma[d];
            next[d + 1] ^= gf.mul(gamma[d], x);
        }
        gamma = std::move(next);
    }

    // Berlekamp-Massey over the syndromes left after the erasures' steps.
    Poly lambda = gamma;
    Poly b = gamma;
    // The length starts at the erasure count, as those positions are known. With f equal to t the
    // loop below does not run and the locator stays gamma.
    int length = f;
    for (int r = f + 1; r <= t; ++r) {
        // delta is the discrepancy: how far the present locator is from predicting syndrome r out
        // of the earlier ones.
        int delta = 0;
        for (std::size_t i = 0; i < lambda.size(); ++i) {
            const int k = r - static_cast<int>(i);
            if (k >= 1) delta ^= gf.mul(lambda[i], s[static_cast<std::size_t>(k - 1)]);
        }
        // The shift belongs to every step, so it has to come before the test for a zero delta.
        b.insert(b.begin(), 0); // x * B
        if (delta == 0) continue;
        Poly next(std::max(lambda.size(), b.size()), 0);
        for (std::size_t i = 0; i < lambda.size(); ++i) next[i] = lambda[i];
        for (std::size_t i = 0; i < b.size(); ++i) next[i] ^= gf.mul(delta, b[i]);
        // The locator grows only when its length is too short for the steps done. With f = 2, step
        // 3 at length 2 passes (4 <= 4) and the length becomes 3 + 2 - 2 = 3.
        if (2 * length <= r + f - 1) {
            length = r + f - length;
            const int di = gf.inv(delta);
            b.assign(lambda.size(), 0);
            // b takes the locator from before this step, so lambda may be replaced only
            // afterwards.
            for (std::size_t i = 0; i < lambda.size(); ++i) b[i] = gf.mul(lambda[i], di);
        }
        lambda = std::move(next);
    }
    while (lambda.size() > 1 && lambda.back() == 0) lambda.pop_back();
    const int degree = static_cast<int>(lambda.size()) - 1;
    // An erasure costs one check symbol and an unflagged error two. With t = 10 and f = 4, length
    // 7 uses 6 + 4 = 10 and is accepted; length 8 would need 12.
    if (2 * (length - f) + f > t) {
        return refused(out, "more errors than the " + std::to_string(t) + " check symbols can correct");
    }
    if (degree != length) {
        return refused(out,
                       "the errata locator has degree " + std::to_string(degree) + ", not " + std::to_string(length));
    }

    // Chien search over the block's own positions: a root that lies outside them, or too few
    // roots, means the block is not within reach of any block of the code.
    std::vector<std::size_t> located;
    for (std::size_t i = 0; i < n; ++i) {
        if (evaluate(gf, lambda, gf.inv(gf.exp(degreeOf(i)))) == 0) located.push_back(i);
    }
    if (static_cast<int>(located.size()) != degree) {
        return refused(out, "the errata locator has " + std::to_string(located.size()) +
                                (located.size() == 1 ? " root" : " roots") + " in the block, not " +
                                std::to_string(degree));
    }

    // Forney: e = Omega(X^-1) / Lambda'(X^-1), the first root being alpha^1.
    Poly omega(static_cast<std::size_t>(t), 0);
    // Omega is the product of the syndromes and lambda modulo x^t; the bound on i + j drops the
    // higher terms.
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        for (std::size_t j = 0; j < s.size() && i + j < omega.size(); ++j) omega[i + j] ^= gf.mul(lambda[i], s[j]);
    }
    Poly derivative(lambda.size() > 1 ? lambda.size() - 1 : 1, 0);
    // In a field of characteristic 2 the even powers vanish from a derivative: {1, 3, 2} becomes
    // {3, 0}.
    for (std::size_t i = 1; i < lambda.size(); i += 2) derivative[i - 1] = lambda[i];

    std::vector<Codeword> fixed(block.begin(), block.end());
    std::int16_t errors = 0;
    for (const std::size_t i : located) {
        const int xInv = gf.inv(gf.exp(degreeOf(i)));
        const int denominator = evaluate(gf, derivative, xInv);
        if (denominator == 0) return refused(out, "a repeated root of the errata locator");
        const int value = gf.mul(evaluate(gf, omega, xInv), gf.inv(denominator));
        // An erasure is not counted as an error, and neither is a zero correction. The size test
        // keeps erased[i] from being read when no flags were given.
        if (value != 0 && !(erased.size() == n && erased[i])) ++errors;
        fixed[i] = static_cast<Codeword>(fixed[i] ^ value);
    }
    // Proves the corrected copy is a codeword before the caller's block is touched.
    if (!allZero(syndromes(gf, fixed, t))) return refused(out, "the syndromes stay after the correction");
    std::copy(fixed.begin(), fixed.end(), block.begin());
    out.corrected = true;
    out.errors = errors;
    return out;
}

} // namespace hexolan::ecc
