// SPDX-License-Identifier: MIT
// Compile-time construction of the tuning curves whose values between the
// listed points are left to the driver, and the checks that prove their
// properties where they are built.
//
// A curve is a monotone cubic through its knots, with Fritsch-Butland slopes.
// Where its steps must keep an order, the cubic must also bend one way only,
// which a plain monotone cubic does not promise: there the slopes are chosen
// so that it does (see Spline::KeepBend). The curve is then sampled to
// integers: rounded, truncated, or, where every integer step must keep the
// order of the real steps, split step by step with a largest-remainder rule.
//
// All of it runs in constant evaluation; nothing here is called at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ar0330::tuning::curve {

inline constexpr int kMaxKnots = 24;

struct Knot {
    int x;
    int y;
};

// Knots in rising x, at most kMaxKnots of them.
struct Knots {
    Knot at[kMaxKnots] = {};
    int count = 0;

    constexpr void Add(int x, int y) {
        at[count] = {x, y};
        ++count;
    }
    constexpr const Knot &Last() const { return at[count - 1]; }
};

constexpr double Min(double a, double b) {
    return a < b ? a : b;
}
constexpr double Max(double a, double b) {
    return a > b ? a : b;
}
constexpr double Abs(double a) {
    return a < 0 ? -a : a;
}

constexpr long Floor(double v) {
    const long t = static_cast<long>(v);
    return v < static_cast<double>(t) ? t - 1 : t;
}
constexpr long Round(double v) {
    return Floor(v + 0.5);
}

// The least concave majorant of the knots: drops every knot on or below the
// chord of its neighbours, so that a curve through the rest can bend one way
// even where the listed integers, rounded from such a curve, do not.
constexpr Knots ConcaveHull(const Knots &knots) {
    Knots hull;
    for (int i = 0; i < knots.count; ++i) {
        const Knot p = knots.at[i];
        while (hull.count >= 2) {
            const Knot a = hull.at[hull.count - 2];
            const Knot b = hull.at[hull.count - 1];
            // b goes when it lies on or below the chord from a to p.
            if (static_cast<long>(b.y - a.y) * (p.x - b.x) >
                static_cast<long>(p.y - b.y) * (b.x - a.x)) {
                break;
            }
            --hull.count;
        }
        hull.Add(p.x, p.y);
    }
    return hull;
}

// Which way a curve bends between its knots: kConvex keeps its steps
// growing, kConcave keeps them shrinking, kAny follows its knots.
enum class Bend { kAny, kConvex, kConcave };

class Spline {
  public:
    constexpr Spline(const Knots &knots, Bend bend) : knots_(knots) {
        const int n = knots_.count;
        for (int k = 0; k + 1 < n; ++k) {
            secant_[k] = static_cast<double>(knots_.at[k + 1].y - knots_.at[k].y) / Width(k);
        }
        if (n == 2) {
            slope_[0] = slope_[1] = secant_[0];
            return;
        }
        for (int k = 1; k + 1 < n; ++k) {
            slope_[k] = InnerSlope(k);
        }
        slope_[0] = EndSlope(Width(0), Width(1), secant_[0], secant_[1]);
        slope_[n - 1] = EndSlope(Width(n - 2), Width(n - 3), secant_[n - 2], secant_[n - 3]);
        if (bend != Bend::kAny) {
            KeepBend(bend == Bend::kConvex ? 1.0 : -1.0);
        }
    }

    constexpr const Knots &knots() const { return knots_; }
    constexpr int first() const { return knots_.at[0].x; }
    constexpr int last() const { return knots_.Last().x; }

    // The curve at x, exact at every knot.
    constexpr double At(int x) const {
        int k = 0;
        while (k + 2 < knots_.count && x >= knots_.at[k + 1].x) {
            ++k;
        }
        if (x == knots_.at[k + 1].x) {
            return knots_.at[k + 1].y;
        }
        const double y0 = knots_.at[k].y;
        const double m0 = slope_[k];
        const double m1 = slope_[k + 1];
        const double h = Width(k);
        const double t = x - knots_.at[k].x;
        if (!quadratic_[k]) {
            const double u = t / h;
            return y0 + m0 * t + (3 * secant_[k] - 2 * m0 - m1) * t * u +
                   (m0 + m1 - 2 * secant_[k]) * t * u * u;
        }
        // Schumaker's pair of quadratics: the slope runs linearly from m0 to
        // v at the split and on to m1, and stays between m0 and m1.
        double split = h / 2;
        double v = 2 * secant_[k] - (m0 + m1) / 2;
        if (v > Max(m0, m1) || v < Min(m0, m1)) {
            v = v > Max(m0, m1) ? Max(m0, m1) : Min(m0, m1);
            split = h * (v - 2 * secant_[k] + m1) / (m1 - m0);
        }
        if (split > 0 && t <= split) {
            return y0 + m0 * t + (v - m0) * t * t / (2 * split);
        }
        const double u = t - split;
        return y0 + (m0 + v) * split / 2 + v * u + (m1 - v) * u * u / (2 * (h - split));
    }

  private:
    constexpr double Width(int k) const { return knots_.at[k + 1].x - knots_.at[k].x; }

    // Weighted harmonic mean of the two secants, zero at a turn or a flat.
    constexpr double InnerSlope(int k) const {
        const double d0 = secant_[k - 1];
        const double d1 = secant_[k];
        if (d0 * d1 <= 0) {
            return 0;
        }
        const double w0 = 2 * Width(k) + Width(k - 1);
        const double w1 = Width(k) + 2 * Width(k - 1);
        return (w0 + w1) / (w0 / d0 + w1 / d1);
    }

    // Three-point slope at an end, kept on the side of its secant.
    static constexpr double EndSlope(double h0, double h1, double d0, double d1) {
        const double m = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (m * d0 <= 0) {
            return 0;
        }
        if (d0 * d1 <= 0 && Abs(m) > Abs(3 * d0)) {
            return 3 * d0;
        }
        return m;
    }

    // Chooses the knot slopes so that the curve bends one way throughout. A
    // cubic between two knots does so when its slopes lie on either side of
    // the secant, each differing from it by at most twice what the other
    // does. Multiplied by g (1 convex, -1 concave) the slopes grow along the
    // curve. A forward pass narrows each knot slope to what the range before
    // it allows; a backward pass gives each knot the value closest to its
    // Fritsch-Butland slope that agrees with the slope after it. An interval
    // the ranges cannot serve becomes Schumaker's pair of quadratics, which
    // bend one way for any slopes between the neighbouring secants. An
    // interval of one step has no point inside and binds nothing.
    constexpr void KeepBend(double g) {
        constexpr double kOpen = 1e300;
        const int n = knots_.count;
        double lo[kMaxKnots] = {};
        double hi[kMaxKnots] = {};
        for (int k = 0; k < n; ++k) {
            lo[k] = k > 0 ? g * secant_[k - 1] : -kOpen;
            hi[k] = k + 1 < n ? g * secant_[k] : kOpen;
            // The curve never falls: its slopes stay at or above zero.
            lo[k] = g > 0 ? Max(lo[k], 0) : lo[k];
            hi[k] = g < 0 ? Min(hi[k], 0) : hi[k];
        }
        for (int k = 0; k + 1 < n; ++k) {
            if (Width(k) < 2) {
                continue;
            }
            const double s = g * secant_[k];
            const double next_lo = Max(lo[k + 1], s + (s - hi[k]) / 2);
            const double next_hi = Min(hi[k + 1], s + 2 * (s - lo[k]));
            if (next_lo > next_hi) {
                quadratic_[k] = true;
            } else {
                lo[k + 1] = next_lo;
                hi[k + 1] = next_hi;
            }
        }
        double x = Min(Max(g * slope_[n - 1], lo[n - 1]), hi[n - 1]);
        slope_[n - 1] = g * x;
        for (int k = n - 2; k >= 0; --k) {
            double l = lo[k];
            double u = hi[k];
            if (Width(k) >= 2 && !quadratic_[k]) {
                const double s = g * secant_[k];
                l = Max(l, 3 * s - 2 * x);
                u = Min(u, (3 * s - x) / 2);
            }
            x = Min(Max(g * slope_[k], l), u);
            slope_[k] = g * x;
        }
    }

    Knots knots_;
    double secant_[kMaxKnots] = {};
    double slope_[kMaxKnots] = {};
    bool quadratic_[kMaxKnots] = {};
};

// Points first to last of a curve, first at index 0.
template <std::size_t N>
using Points = std::array<long, N>;

enum class Sampling { kRound, kTruncate };

// Writes the spline's points into out from index `offset` on.
template <std::size_t N>
constexpr void Sample(const Spline &spline, Sampling sampling, Points<N> &out,
                      std::size_t offset = 0) {
    for (int x = spline.first(); x <= spline.last(); ++x) {
        const double y = spline.At(x);
        out[offset + static_cast<std::size_t>(x - spline.first())] =
            sampling == Sampling::kRound ? Round(y) : Floor(y);
    }
}

// Order of the integer steps of a stretch.
enum class Steps { kGrowing, kShrinking };  // never smaller / never larger than the one before

// Writes the points of a curve through the knots from index `offset` on, so
// that its integer steps never break the given order. Between two knots each
// step takes the integer part of the curve's step, and the units left over go
// to the steps with the largest fractions. The curve's own steps keep the
// order, and with ties going to the front of a shrinking stretch and to the
// back of a growing one, so do the integer steps between two knots. Where the
// order breaks across a knot, one unit moves inside a segment to the first
// step past the run of equal steps next to the knot.
template <std::size_t N>
constexpr void SampleOrdered(const Knots &knots, Steps order, Points<N> &out,
                             std::size_t offset = 0) {
    constexpr double kTie = 1e-9;
    const Spline spline(knots, order == Steps::kGrowing ? Bend::kConvex : Bend::kConcave);
    const int count = spline.last() - spline.first();
    // Worked on in the order of a shrinking stretch: a growing one back to
    // front. Maps a step between the two orders.
    const auto mirror = [&](int i) { return order == Steps::kShrinking ? i : count - 1 - i; };
    double real[N] = {};
    bool knot[N] = {};  // knot[i]: a knot at the point before step i
    for (int i = 0; i < count; ++i) {
        const int x = spline.first() + mirror(i);
        real[i] = spline.At(x + 1) - spline.At(x);
    }
    for (int k = 0; k < spline.knots().count; ++k) {
        const int p = spline.knots().at[k].x - spline.first();
        knot[order == Steps::kShrinking ? p : count - p] = true;
    }

    long step[N] = {};
    for (int begin = 0; begin < count;) {
        int end = begin + 1;
        while (!knot[end]) {
            ++end;
        }
        double fraction[N] = {};
        double total = 0;
        long units = 0;
        for (int i = begin; i < end; ++i) {
            step[i] = Floor(real[i]);
            fraction[i] = real[i] - static_cast<double>(step[i]);
            total += real[i];
            units -= step[i];
        }
        for (units += Round(total); units > 0; --units) {
            int best = begin;
            for (int i = begin + 1; i < end; ++i) {
                if (fraction[i] > fraction[best] + kTie) {
                    best = i;
                }
            }
            ++step[best];
            fraction[best] = -1;
        }
        begin = end;
    }

    for (int a = 1; a < count; ++a) {
        if (!knot[a]) {
            continue;
        }
        int begin = a - 1;
        while (!knot[begin]) {
            --begin;
        }
        int end = a + 1;
        while (!knot[end]) {
            ++end;
        }
        while (step[a - 1] < step[a]) {
            if (a + 1 < end && step[a + 1] < step[a]) {
                // The first step after the knot hands a unit to the first
                // step below the run it then belongs to.
                --step[a];
                int j = a + 1;
                while (j < end && step[j] == step[j - 1]) {
                    ++j;
                }
                if (j == end) {
                    ++step[a];
                    break;
                }
                ++step[j];
            } else if (a - 1 > begin && step[a - 2] > step[a - 1]) {
                // The last step before the knot takes a unit from the last
                // step above the run it then belongs to.
                ++step[a - 1];
                int j = a - 2;
                while (j > begin && step[j] == step[j + 1]) {
                    --j;
                }
                if (step[j] == step[j + 1]) {
                    --step[a - 1];
                    break;
                }
                --step[j];
            } else {
                break;  // left for the checks to report
            }
        }
    }

    long y = spline.knots().at[0].y;
    out[offset] = y;
    for (int x = 0; x < count; ++x) {
        y += step[mirror(x)];
        out[offset + static_cast<std::size_t>(x) + 1] = y;
    }
}

// Checks of the properties a curve must keep, over the points a curve holds.
// Step i runs from point i to point i + 1; ranges name points.

template <typename T, std::size_t N>
constexpr long StepAt(const T (&p)[N], int i) {
    return static_cast<long>(p[i + 1]) - static_cast<long>(p[i]);
}

// Every step from point `first` to point `last` lies within [lo, hi].
template <typename T, std::size_t N>
constexpr bool StepsWithin(const T (&p)[N], int first, int last, long lo, long hi) {
    for (int i = first; i < last; ++i) {
        if (StepAt(p, i) < lo || StepAt(p, i) > hi) {
            return false;
        }
    }
    return true;
}

// Each step, compared with the one before it, changes by at least `lo` and
// at most `hi`.
template <typename T, std::size_t N>
constexpr bool StepChangesWithin(const T (&p)[N], int first, int last, long lo, long hi) {
    for (int i = first + 1; i < last; ++i) {
        const long change = StepAt(p, i) - StepAt(p, i - 1);
        if (change < lo || change > hi) {
            return false;
        }
    }
    return true;
}

template <typename T, std::size_t N>
constexpr bool StepsGrow(const T (&p)[N], int first, int last) {
    return StepChangesWithin(p, first, last, 0, 1L << 30);
}

template <typename T, std::size_t N>
constexpr bool StepsShrink(const T (&p)[N], int first, int last) {
    return StepChangesWithin(p, first, last, -(1L << 30), 0);
}

// Over any two neighbouring stretches of equal length the later one rises at
// most one more than the earlier: what the integer parts or the rounding of a
// curve that rises ever more slowly can show.
template <typename T, std::size_t N>
constexpr bool RisesEverMoreSlowly(const T (&p)[N], int first, int last) {
    for (int w = 1; 2 * w <= last - first; ++w) {
        for (int i = first; i + 2 * w <= last; ++i) {
            const long earlier = static_cast<long>(p[i + w]) - p[i];
            const long later = static_cast<long>(p[i + 2 * w]) - p[i + w];
            if (later > earlier + 1) {
                return false;
            }
        }
    }
    return true;
}

template <typename T, std::size_t N, typename U, std::size_t M>
constexpr bool HoldsAt(const T (&p)[N], int first, int stride, const U (&values)[M]) {
    for (std::size_t j = 0; j < M; ++j) {
        if (static_cast<long>(p[first + static_cast<int>(j) * stride]) !=
            static_cast<long>(values[j])) {
            return false;
        }
    }
    return true;
}

}  // namespace ar0330::tuning::curve
