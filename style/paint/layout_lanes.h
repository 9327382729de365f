// The layout's per-pixel steps in lanes, written once for the SSE2 rows
// (four pixels, layout.cpp) and the AVX2 rows (eight, layout_avx2.cpp): the
// lane type V supplies the operations, and every lane takes the same
// single-precision steps in the same order, so both forms give the bytes of
// the scalar statement. Everything here is a template on V, so each form's
// file instantiates its own (compiled for its instruction set).
#pragma once

#include <cstdint>

#include "layout.h"

namespace tessary::paint::detail::lanes {

// The arctangent polynomial on 0..1, z (c1 + z^2 (c3 + ...)), |error| about
// 1e-5 radians.
inline constexpr float kAtan1 = 0.99997726f, kAtan3 = -0.33262347f, kAtan5 = 0.19354346f, kAtan7 = -0.11643287f,
                       kAtan9 = 0.05265332f, kAtan11 = -0.01172120f;
inline constexpr float kHalfPi = 1.57079637f, kPi = 3.14159274f, kInvTwoPi = 0.159154937f, kTiny = 1e-30f;

template <class V>
inline typename V::F Select(typename V::F Mask, typename V::F IfTrue, typename V::F IfFalse) {
    return V::Select(Mask, IfTrue, IfFalse);
}

template <class V>
inline typename V::F Abs(typename V::F v) {
    return V::AndNot(V::Set(-0.0f), v);
}

// Angle of (y, x) in turns, 0 <= t < 1.
template <class V>
inline typename V::F Turns(typename V::F y, typename V::F x) {
    using F = typename V::F;
    const F ax = Abs<V>(x), ay = Abs<V>(y);
    const F mx = V::Max(ax, ay), mn = V::Min(ax, ay);
    const F z = V::Div(mn, V::Max(mx, V::Set(kTiny)));
    const F z2 = V::Mul(z, z);
    F p = V::Set(kAtan11);
    p = V::Add(V::Mul(p, z2), V::Set(kAtan9));
    p = V::Add(V::Mul(p, z2), V::Set(kAtan7));
    p = V::Add(V::Mul(p, z2), V::Set(kAtan5));
    p = V::Add(V::Mul(p, z2), V::Set(kAtan3));
    p = V::Add(V::Mul(p, z2), V::Set(kAtan1));
    F r = V::Mul(p, z);
    r = Select<V>(V::Greater(ay, ax), V::Sub(V::Set(kHalfPi), r), r);
    r = Select<V>(V::Less(x, V::Zero()), V::Sub(V::Set(kPi), r), r);
    r = Select<V>(V::Less(y, V::Zero()), V::Sub(V::Zero(), r), r);
    const F turns = V::Mul(r, V::Set(kInvTwoPi));
    return Select<V>(V::Less(turns, V::Zero()), V::Add(turns, V::Set(1.0f)), turns);
}

// Positions of the lanes' pixels before the limit, X and Y taken from the
// centre.
template <int32_t Style, class V>
inline typename V::F Positions(const Layout& L, typename V::F X, typename V::F Y) {
    using F = typename V::F;
    const F ax = V::Set(L.Ax), ay = V::Set(L.Ay);
    const F along = V::Add(V::Mul(X, ax), V::Mul(Y, ay));
    if constexpr (Style == kStyleRadial)
        return V::Mul(V::Sqrt(V::Add(V::Mul(X, X), V::Mul(Y, Y))), V::Set(L.InvExtent));
    else if constexpr (Style == kStyleAngle)
        return Turns<V>(V::Sub(V::Mul(X, ay), V::Mul(Y, ax)), along);
    else if constexpr (Style == kStyleReflected)
        return Abs<V>(along);
    else if constexpr (Style == kStyleDiamond)
        return V::Add(Abs<V>(along), Abs<V>(V::Sub(V::Mul(X, ay), V::Mul(Y, ax))));
    else
        return V::Add(V::Mul(along, V::Set(0.5f)), V::Set(0.5f));
}

// Columns x, x + 1, ... less the centre; row y less the centre.
template <class V>
inline typename V::F Columns(const Layout& L, int32_t x) {
    return V::Sub(V::Columns(x), V::Set(L.Cx));
}
template <class V>
inline typename V::F Row(const Layout& L, int32_t y) {
    return V::Sub(V::Set(static_cast<float>(y)), V::Set(L.Cy));
}

// Ramp entries of positions: limited to 0..1 (max gives 0 for not a
// number), mirrored, trunc(t x (N - 1) + 0.5).
template <class V>
inline typename V::I Entries(typename V::F t, bool Mirror, int32_t N) {
    t = V::Min(V::Max(t, V::Zero()), V::Set(1.0f));
    if (Mirror) t = V::Sub(V::Set(1.0f), t);
    return V::Truncate(V::Add(V::Mul(t, V::Set(static_cast<float>(N - 1))), V::Set(0.5f)));
}

}  // namespace tessary::paint::detail::lanes
