/*
 * Turns a 64-bit state into a sequence using only integer steps and mixes, so one seed gives the
 * same numbers on every platform.
 */
#pragma once
// A small deterministic generator: the same numbers on every standard library.

#include <cstddef>
#include <cstdint>

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // Inclusive at both ends: range(2, 5) takes below(4), which is 0 to 3, and so yields 2 to 5.
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<size_t>(hi - lo + 1))); }
    template <typename T, size_t N>
    const T& pick(const T (&a)[N]) { return a[below(N)]; }
};
