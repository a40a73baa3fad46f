#pragma once
#include <cstdint>

namespace demo {

// splitmix64: tiny, and the same sequence on every compiler and library (unlike <random>'s
// distributions), so a seed always gives the same clinic.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) { }

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0)
    int below(int n) { return int((next() >> 33) % std::uint64_t(n)); }
    // lo .. hi, both included
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    template <typename T, std::size_t N> const T& pick(const T (&a)[N]) { return a[below(int(N))]; }

    // An independent stream for one part of the data, so that changing how one table is drawn
    // does not reshuffle every other.
    Rng fork(std::uint64_t salt) { return Rng(next() ^ (salt * 0xD6E8FEB86659FD93ull)); }

private:
    std::uint64_t state_;
};

}   // namespace demo
