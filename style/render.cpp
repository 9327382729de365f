#include "render.h"

#include <algorithm>
#include <cstring>

#include "scratch.h"
#include "thread_pool.h"
#include "tessary_style.h"

namespace tessary::style {

namespace {

const char* StatusText(VX_Status S) {
    switch (S) {
        case 1: return "invalid parameter";
        case 2: return "out of memory";
        case 3: return "null reference";
        case 4: return "not single channel";
        case 5: return "unsupported channels";
        default: return "unknown status";
    }
}

struct Canvas {
    uint8_t* pixels;
    int32_t width, height, stride;
};

// What the shape K of the drop shadows needs (step 5).
struct ShadowShapePlan {
    bool needed = false;     // some drop shadow is drawn after a stroke that grows the shape
    bool sharesM = false;    // K may be built in M's plane
};

ShadowShapePlan PlanShadowShape(const StyleData& S, const std::vector<int>& Order, bool MIsOwn) {
    ShadowShapePlan plan;
    bool grown = false;
    bool aboveAfterK = false;
    for (int idx : Order) {
        const Effect& e = S.effects[static_cast<std::size_t>(idx)];
        if (e.def->layer == Layer::Behind) {
            if (grown) plan.needed = true;
        } else if (plan.needed) {
            aboveAfterK = true;
        }
        if (e.def->growsShape(*e.def, e.values)) grown = true;
    }
    plan.sharesM = plan.needed && MIsOwn && !aboveAfterK;
    return plan;
}

// The layer's rectangle of a padded canvas, drawn on as an image of its
// own: the pattern and gradient fills (step 4). Pixels and Mask are the
// style's scratch (Mask may be the caller's shape), null without a pad.
struct LayerWindow {
    paint::Rect rect;
    uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;
};

// Draws effect E on the layer's rectangle of C through the window: the
// rectangle copied out, the effect's call on it with the layer's shape,
// copied back.
VX_Status DrawOnWindow(const Effect& E, const Canvas& C, const LayerWindow& W, const DrawMode& Mode,
                       const Parallel& Par) {
    const paint::Rect& r = W.rect;
    const std::size_t row = static_cast<std::size_t>(4) * r.Width;
    auto canvasRow = [&](int32_t y) {
        return C.pixels + static_cast<std::ptrdiff_t>(y + r.Y) * C.stride + static_cast<std::ptrdiff_t>(4) * r.X;
    };
    ForRows(Par, r.Height, r.Width, [&](int64_t Begin, int64_t End) {
        for (int64_t y = Begin; y < End; ++y) std::memcpy(W.pixels + y * row, canvasRow(static_cast<int32_t>(y)), row);
    });
    const Target t{W.pixels, W.pixels, W.mask, r.Width, r.Height, static_cast<int32_t>(row), {0, 0, r.Width, r.Height},
                   &Par};
    if (VX_Status s = E.def->draw(*E.def, E.values, E.Pattern(), t, Mode)) return s;
    ForRows(Par, r.Height, r.Width, [&](int64_t Begin, int64_t End) {
        for (int64_t y = Begin; y < End; ++y) std::memcpy(canvasRow(static_cast<int32_t>(y)), W.pixels + y * row, row);
    });
    return VX_STATUS_OK;
}

// Steps 4 and 5 on canvas C: the effects of Order, the first reading
// FirstSrc when it is not null. K is the plane of the shadow shape (may be
// M's own plane as planned). Every call and plane step splits over Par. On
// failure *Failed is the effect's index.
VX_Status RunEffects(const StyleData& S, const std::vector<int>& Order, const Canvas& C, const uint8_t* FirstSrc,
                     const uint8_t* M, uint8_t* K, const LayerWindow& Window, const DrawMode& Mode, const Parallel& Par,
                     int* Failed) {
    const uint8_t* src = FirstSrc ? FirstSrc : C.pixels;
    const uint8_t* shadowShape = M;
    bool grownSinceK = false;
    for (int idx : Order) {
        const Effect& e = S.effects[static_cast<std::size_t>(idx)];
        const EffectDef& def = *e.def;
        if (def.onLayerRect && Window.pixels) {
            if (VX_Status s = DrawOnWindow(e, C, Window, Mode, Par)) {
                *Failed = idx;
                return s;
            }
            continue;
        }
        const uint8_t* alpha = M;
        if (def.layer == Layer::Behind) {
            if (grownSinceK) {
                // K = max(M, alpha of C), per pixel.
                ForRows(Par, C.height, C.width, [&](int64_t Begin, int64_t End) {
                    for (int64_t y = Begin; y < End; ++y) {
                        const uint8_t* row = C.pixels + static_cast<std::ptrdiff_t>(y) * C.stride;
                        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(C.width);
                        for (int32_t x = 0; x < C.width; ++x) K[at + x] = std::max(M[at + x], row[4 * x + 3]);
                    }
                });
                shadowShape = K;
                grownSinceK = false;
            }
            alpha = shadowShape;
        }
        const VX_Status s = def.draw(def, e.values, e.Pattern(),
                                     {src, C.pixels, alpha, C.width, C.height, C.stride, Window.rect, &Par}, Mode);
        if (s != VX_STATUS_OK) {
            *Failed = idx;
            return s;
        }
        src = C.pixels;
        if (def.growsShape(def, e.values)) grownSinceK = true;
    }
    return VX_STATUS_OK;
}

}  // namespace

std::vector<int> DrawOrder(const StyleData& S) {
    std::vector<int> order;
    for (std::size_t k = 0; k < S.effects.size(); ++k)
        if (S.effects[k].enabled) order.push_back(static_cast<int>(k));
    if (S.order == Order::Listed) return order;
    std::vector<int> above, behind;
    for (int idx : order) (S.effects[static_cast<std::size_t>(idx)].def->layer == Layer::Behind ? behind : above).push_back(idx);
    auto byRank = [&](int a, int b) {
        return S.effects[static_cast<std::size_t>(a)].def->rank < S.effects[static_cast<std::size_t>(b)].def->rank;
    };
    std::stable_sort(above.begin(), above.end(), byRank);
    // Each is laid behind what is there: the outer glows first (they end
    // above the drop shadows), each kind in reverse listed order.
    std::reverse(behind.begin(), behind.end());
    std::stable_sort(behind.begin(), behind.end(), byRank);
    above.insert(above.end(), behind.begin(), behind.end());
    return above;
}

VX_Status PaddedSize(int32_t Width, int32_t Height, const Pads& P, int32_t& OutWidth, int32_t& OutHeight) {
    const int64_t w = int64_t{Width} + P.left + P.right;
    const int64_t h = int64_t{Height} + P.top + P.bottom;
    // A row's bytes must fit a 32-bit stride; the whole image the address space.
    if (w > INT32_MAX / 4 || h > INT32_MAX) return VX_STATUS_INVALID_PARAMETER;
    if (ByteCount(w * 4, h) == 0) return VX_STATUS_INVALID_PARAMETER;
    OutWidth = static_cast<int32_t>(w);
    OutHeight = static_cast<int32_t>(h);
    return VX_STATUS_OK;
}

std::vector<int> ProbeOrder(const StyleData& S, int64_t& Bound) {
    std::vector<int> order;
    Bound = 0;
    for (int idx : DrawOrder(S)) {
        const Effect& e = S.effects[static_cast<std::size_t>(idx)];
        if (!e.def->reachesOutside(*e.def, e.values)) continue;
        order.push_back(idx);
        Bound += e.def->reachBound(*e.def, e.values);
    }
    return order;
}

VX_Status ProbeRender(const StyleData& S, const std::vector<int>& Order, int64_t Lw, int64_t Lh, const Pads& P,
                      std::vector<uint8_t>& Out, int64_t& Width, int64_t& Height) {
    const int64_t pw = Lw + P.left + P.right, ph = Lh + P.top + P.bottom;
    if (pw > INT32_MAX / 4 || ph > INT32_MAX / 4) return VX_STATUS_INVALID_PARAMETER;
    Plane pixels = AllocPlane(4 * pw * ph);
    Plane mask = AllocPlane(pw * ph);
    const ShadowShapePlan plan = PlanShadowShape(S, Order, true);
    Plane k = plan.needed && !plan.sharesM ? AllocPlane(pw * ph) : Plane();
    if (!pixels || !mask || (plan.needed && !plan.sharesM && !k)) return VX_STATUS_OUT_OF_MEMORY;
    std::memset(pixels.get(), 0, static_cast<std::size_t>(4 * pw * ph));
    std::memset(mask.get(), 0, static_cast<std::size_t>(pw * ph));
    for (int64_t y = P.top; y < P.top + Lh; ++y) {
        std::memset(mask.get() + y * pw + P.left, 255, static_cast<std::size_t>(Lw));
        for (int64_t x = P.left; x < P.left + Lw; ++x) pixels[static_cast<std::size_t>(4 * (y * pw + x) + 3)] = 255;
    }
    const Canvas c{pixels.get(), static_cast<int32_t>(pw), static_cast<int32_t>(ph), static_cast<int32_t>(4 * pw)};
    int failed = -1;
    LayerWindow window;  // the probe draws no effect of the layer's rectangle
    window.rect = {P.left, P.top, static_cast<int32_t>(Lw), static_cast<int32_t>(Lh)};
    if (VX_Status s = RunEffects(S, Order, c, nullptr, mask.get(), plan.sharesM ? mask.get() : k.get(), window,
                                 DrawMode{true}, Serial(), &failed))
        return s;
    Out.assign(pixels.get(), pixels.get() + 4 * pw * ph);
    Width = pw;
    Height = ph;
    return VX_STATUS_OK;
}

namespace {

// A probe: its canvas and the pads it was drawn with.
struct Probe {
    std::vector<uint8_t> pixels;
    int64_t width = 0, height = 0;
    Pads pads;
};

// Whether Small (padded by P) is Big (padded by Q, each side at least P's)
// with the extra pixels cut off, and those pixels all 0.
bool SameAfterCrop(const Probe& Small, const Probe& Big) {
    const int64_t dx = Big.pads.left - Small.pads.left, dy = Big.pads.top - Small.pads.top;
    for (int64_t y = 0; y < Big.height; ++y) {
        const uint8_t* b = &Big.pixels[static_cast<std::size_t>(4 * y * Big.width)];
        const int64_t sy = y - dy;
        if (sy < 0 || sy >= Small.height) {
            for (int64_t x = 0; x < 4 * Big.width; ++x)
                if (b[x]) return false;
            continue;
        }
        const int64_t inside = std::clamp<int64_t>(Small.width, 0, Big.width - dx);
        for (int64_t x = 0; x < 4 * dx; ++x)
            if (b[x]) return false;
        if (std::memcmp(b + 4 * dx, &Small.pixels[static_cast<std::size_t>(4 * sy * Small.width)],
                        static_cast<std::size_t>(4 * inside)) != 0)
            return false;
        for (int64_t x = 4 * (dx + inside); x < 4 * Big.width; ++x)
            if (b[x]) return false;
    }
    return true;
}

// The pads of the smallest box holding every pixel of R that is not all 0,
// measured from the layer's rectangle (0 where the box lies inside it).
Pads NonZeroBox(const Probe& R, int64_t Lw, int64_t Lh) {
    int64_t x0 = R.width, y0 = R.height, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
    for (int64_t y = 0; y < R.height; ++y) {
        const uint8_t* row = &R.pixels[static_cast<std::size_t>(4 * y * R.width)];
        int64_t first = -1, last = -1;
        for (int64_t x = 0; x < R.width; ++x)
            if (row[4 * x] | row[4 * x + 1] | row[4 * x + 2] | row[4 * x + 3]) {
                first = x;
                break;
            }
        if (first < 0) continue;
        for (int64_t x = R.width - 1; x >= first; --x)
            if (row[4 * x] | row[4 * x + 1] | row[4 * x + 2] | row[4 * x + 3]) {
                last = x;
                break;
            }
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    Pads box;
    if (x1 == 0) return box;  // nothing drawn
    box.left = static_cast<int32_t>(std::max<int64_t>(0, R.pads.left - x0));
    box.top = static_cast<int32_t>(std::max<int64_t>(0, R.pads.top - y0));
    box.right = static_cast<int32_t>(std::max<int64_t>(0, x1 - (R.pads.left + Lw)));
    box.bottom = static_cast<int32_t>(std::max<int64_t>(0, y1 - (R.pads.top + Lh)));
    return box;
}

// The sides (bit k: left, top, right, bottom) among Candidates that the
// pixels where Trial and the reference differ lie nearest to, measured in
// parts of the probe's width and height: each such pixel is counted for its
// nearest side, and the sides counted for at least a quarter as many pixels
// as the side counted most are returned. (Where a cut on a side changes the
// probe, it changes it near that side.)
unsigned SidesOfDifferences(const Probe& Trial, const Probe& Ref, unsigned Candidates) {
    const int64_t dx = Ref.pads.left - Trial.pads.left, dy = Ref.pads.top - Trial.pads.top;
    int64_t votes[4] = {0, 0, 0, 0};
    static constexpr uint8_t kZero[4] = {0, 0, 0, 0};
    for (int64_t y = 0; y < Ref.height; ++y) {
        const int64_t ty = y - dy;
        for (int64_t x = 0; x < Ref.width; ++x) {
            const uint8_t* r = &Ref.pixels[static_cast<std::size_t>(4 * (y * Ref.width + x))];
            const int64_t tx = x - dx;
            const bool inside = ty >= 0 && ty < Trial.height && tx >= 0 && tx < Trial.width;
            const uint8_t* t = inside ? &Trial.pixels[static_cast<std::size_t>(4 * (ty * Trial.width + tx))] : kZero;
            if (std::memcmp(r, t, 4) == 0) continue;
            // Distances to Trial's borders in parts of its sides (cross
            // multiplied): left, top, right, bottom.
            const int64_t d[4] = {tx * Trial.height, ty * Trial.width, (Trial.width - 1 - tx) * Trial.height,
                                  (Trial.height - 1 - ty) * Trial.width};
            int64_t nearest = INT64_MAX;
            for (unsigned k = 0; k < 4; ++k)
                if (Candidates >> k & 1) nearest = std::min(nearest, d[k]);
            for (unsigned k = 0; k < 4; ++k)
                if ((Candidates >> k & 1) && d[k] == nearest) ++votes[k];
        }
    }
    const int64_t most = *std::max_element(votes, votes + 4);
    unsigned sides = 0;
    for (unsigned k = 0; k < 4; ++k)
        if (votes[k] > 0 && 4 * votes[k] >= 3 * most) sides |= 1u << k;
    return sides;
}

}  // namespace

// The measure of step 1. The margin doubles until the probe at the margin
// (the reference) equals the probe at twice it; each side is then the
// smallest pad whose probe equals the reference with the other sides at the
// margin, and when the four together do not give it, they grow until they do
// and each comes back down while they still do.
//
// It rests on what the pads mean: pads that give the reference give it with
// any side larger (up to the margin). And on one fact that needs no
// assumption: a probe with a side smaller than the reference's box of pixels
// that are not all 0 (NonZeroBox) cuts one of them, so it differs, and needs
// no drawing to know it. So the probes drawn are few:
//  - The box's pads: when they give the reference they are the answer (no
//    side can be less, and every side's search would end there).
//  - Otherwise the four sides are searched by halves at once. A probe that
//    gives the reference bounds every side from above (a larger side gives
//    it too); one that differs raises the lower end of the sides its
//    differences lie nearest to. That is only a guess of which side cut, so
//    it only chooses the probes: each side's answer is then found on its own
//    with the others at the margin, by the probe one pixel below the bound
//    (differs: the bound is the side), else the box's side, else by halves
//    between, every answer below the box known without drawing.
//  - The four together: when they give the reference the answer is found
//    (each side one pixel less differs with the others at the margin, so
//    with them at these sides too); otherwise they grow and come back down.
// No probe is drawn twice, and the probe at twice a margin is the next
// margin's reference when the probe's layer keeps its size.
VX_Status ComputePads(const StyleData& S, int32_t Width, int32_t Height, int32_t Pad, Pads& Out, int64_t* ProbeCap) {
    if (ProbeCap) *ProbeCap = 0;
    if (Pad >= 0) {
        Out = {Pad, Pad, Pad, Pad};
        return VX_STATUS_OK;
    }
    Out = {};
    // Only the effects that leave the shape are drawn on the probe.
    int64_t bound = 0;
    const std::vector<int> order = ProbeOrder(S, bound);
    if (order.empty()) return VX_STATUS_OK;
    auto uniform = [](int64_t N) {
        const int32_t n = static_cast<int32_t>(N);
        return Pads{n, n, n, n};
    };
    Probe twice;  // the last margin's probe at twice it, kept for the next margin
    int64_t twiceLw = -1, twiceLh = -1;
    for (int64_t margin = std::max<int64_t>(bound, 1);; margin *= 2) {
        if (margin > (INT32_MAX / 16)) return VX_STATUS_INVALID_PARAMETER;
        const int64_t cap = 2 * margin + 64;
        const int64_t lw = std::min<int64_t>(Width, cap), lh = std::min<int64_t>(Height, cap);
        auto draw = [&](const Pads& P, Probe& To) {
            To.pads = P;
            return ProbeRender(S, order, lw, lh, P, To.pixels, To.width, To.height);
        };
        // The reference: the probe at this margin must equal the probe at
        // twice it (nothing cut, not even the blur's invisible tail).
        Probe ref;
        const Pads m = uniform(margin), m2 = uniform(2 * margin);
        if (twiceLw == lw && twiceLh == lh) {
            ref = std::move(twice);  // the same layer at the same pads
        } else if (VX_Status s = draw(m, ref)) {
            return s;
        }
        if (VX_Status s = draw(m2, twice)) return s;
        twiceLw = lw;
        twiceLh = lh;
        if (!SameAfterCrop(ref, twice)) continue;
        if (ProbeCap) *ProbeCap = cap;

        const Pads box = NonZeroBox(ref, lw, lh);

        int32_t Pads::*sides[4] = {&Pads::left, &Pads::top, &Pads::right, &Pads::bottom};
        // Whether the probe at P equals the reference (each side at most the margin).
        std::vector<std::pair<Pads, bool>> known;
        auto equal = [&](const Pads& P, bool& Same) -> VX_Status {
            for (int32_t Pads::*side : sides)
                if (P.*side < box.*side) {
                    Same = false;
                    return VX_STATUS_OK;
                }
            for (const auto& [p, same] : known)
                if (p.left == P.left && p.top == P.top && p.right == P.right && p.bottom == P.bottom) {
                    Same = same;
                    return VX_STATUS_OK;
                }
            Probe trial;
            if (VX_Status s = draw(P, trial)) return s;
            Same = SameAfterCrop(trial, ref);
            known.emplace_back(P, Same);
            return VX_STATUS_OK;
        };
        bool same = false;
        // Whether the probe with side Side at N and the others at the margin
        // gives the reference.
        auto alone = [&](int32_t Pads::*Side, int64_t N, bool& Same) {
            Pads p = m;
            p.*Side = static_cast<int32_t>(N);
            return equal(p, Same);
        };
        // Pad 0 can give the reference where pad 1 does not (an effect that
        // needs canvas beyond the layer's edge draws nothing there without
        // it): a side is 0 only when 1 gives the reference too.
        auto zeroHolds = [&](int32_t Pads::*Side, bool& Holds) -> VX_Status {
            if (margin < 1) return VX_STATUS_OK;
            return alone(Side, 1, Holds);
        };
        // The box's pads, when each side alone and the four together give
        // the reference.
        if (VX_Status s = equal(box, same)) return s;
        bool boxHolds = same;
        for (int32_t Pads::*side : sides) {
            if (!boxHolds) break;
            if (VX_Status s = alone(side, box.*side, boxHolds)) return s;
            if (boxHolds && box.*side == 0)
                if (VX_Status s = zeroHolds(side, boxHolds)) return s;
        }
        if (boxHolds) {
            Out = box;
            return VX_STATUS_OK;
        }
        // A guess of every side at once, searched by halves: a probe that
        // gives the reference lowers the upper end of every side; one that
        // differs raises the lower end of the sides its differences lie
        // nearest to (a cut changes the probe near its side).
        Pads lo = box, hi = m;
        for (;;) {
            unsigned open = 0;
            Pads p = hi;
            for (unsigned k = 0; k < 4; ++k)
                if (lo.*sides[k] < hi.*sides[k]) {
                    open |= 1u << k;
                    p.*sides[k] = (lo.*sides[k] + hi.*sides[k]) / 2;
                }
            if (!open) break;
            Probe trial;
            if (VX_Status s = draw(p, trial)) return s;
            same = SameAfterCrop(trial, ref);
            known.emplace_back(p, same);
            unsigned raise = same ? 0 : SidesOfDifferences(trial, ref, open);
            if (!same && !raise) raise = open;
            for (unsigned k = 0; k < 4; ++k) {
                if (!(open >> k & 1)) continue;
                if (same)
                    hi.*sides[k] = p.*sides[k];
                else if (raise >> k & 1)
                    lo.*sides[k] = p.*sides[k] + 1;
            }
        }
        // Each side: the smallest pad that gives the reference with the
        // others at the margin. The guess G is it when G gives it and G - 1
        // does not; otherwise it is searched by halves on the side of G where
        // it lies (the box's side tried first below G).
        Pads found = m;
        for (int32_t Pads::*side : sides) {
            const int64_t g = hi.*side;
            int64_t low = box.*side, high = margin;
            if (g < margin) {
                if (VX_Status s = alone(side, g, same)) return s;
                if (same)
                    high = g;
                else
                    low = g + 1;
            }
            if (high == g && g > low) {
                if (VX_Status s = alone(side, g - 1, same)) return s;
                if (same)
                    high = g - 1;
                else
                    low = g;
                if (high > low) {
                    if (VX_Status s = alone(side, low, same)) return s;
                    if (same)
                        high = low;
                    else
                        ++low;
                }
            }
            auto halves = [&]() -> VX_Status {
                while (low < high) {
                    const int64_t mid = (low + high) / 2;
                    if (VX_Status s = alone(side, mid, same)) return s;
                    if (same)
                        high = mid;
                    else
                        low = mid + 1;
                }
                return VX_STATUS_OK;
            };
            if (VX_Status s = halves()) return s;
            if (low == 0) {
                bool holds = true;
                if (VX_Status s = zeroHolds(side, holds)) return s;
                if (!holds) {
                    low = 2;
                    high = margin;
                    if (VX_Status s = halves()) return s;
                }
            }
            found.*side = static_cast<int32_t>(low);
        }
        // The four together; where the sides interact, grow them until equal.
        for (;;) {
            if (VX_Status s = equal(found, same)) return s;
            if (same) break;
            bool grown = false;
            for (int32_t Pads::*side : sides)
                if (found.*side < margin) {
                    ++(found.*side);
                    grown = true;
                }
            if (!grown) break;
        }
        // And back down where a side needs less once the others are set.
        for (int32_t Pads::*side : sides) {
            while (found.*side > 0) {
                Pads p = found;
                --(p.*side);
                if (VX_Status s = equal(p, same)) return s;
                if (!same) break;
                found = p;
            }
        }
        Out = found;
        return VX_STATUS_OK;
    }
}

VX_Status CachedPads(const StyleData& S, PadCache* Cache, int32_t Width, int32_t Height, int32_t Pad, Pads& Out) {
    if (!Cache || Pad >= 0) return ComputePads(S, Width, Height, Pad, Out);
    if (Cache->Find(Width, Height, Out)) return VX_STATUS_OK;
    int64_t cap = 0;
    if (VX_Status s = ComputePads(S, Width, Height, Pad, Out, &cap)) return s;
    Cache->Store(Width, Height, cap, Out);
    return VX_STATUS_OK;
}

VX_Status Render(const StyleData& S, const RenderArgs& A, std::string& Message, PadCache* Cache) {
    auto refuse = [&](VX_Status Status, const std::string& Why) {
        Message = Why;
        return Status;
    };
    if (A.width < 1 || A.height < 1) return refuse(1, "Width and Height must be at least 1");
    if (A.stride / A.width != 4) return refuse(1, "Stride must be 4 x Width (Stride / Width == 4)");
    if (A.pad < VXS_PAD_AUTO) return refuse(1, "Pad must be VXS_PAD_AUTO (-1) or at least 0");
    Pads pads;
    if (VX_Status s = CachedPads(S, Cache, A.width, A.height, A.pad, pads))
        return refuse(s, s == 2 ? "out of memory while measuring the automatic pad" : "the automatic pad is too large");
    return RenderPadded(S, A, pads, Message);
}

VX_Status RenderPadded(const StyleData& S, const RenderArgs& A, const Pads& pads, std::string& Message) {
    auto refuse = [&](VX_Status Status, const std::string& Why) {
        Message = Why;
        return Status;
    };
    int32_t cw = 0, ch = 0;
    if (PaddedSize(A.width, A.height, pads, cw, ch)) return refuse(1, "the padded size is too large");
    const bool backdrop = A.backdrop != nullptr;
    if (!backdrop && (A.destWidth != cw || A.destHeight != ch))
        return refuse(1, "Dest must be " + std::to_string(cw) + " x " + std::to_string(ch) + " (the padded size), not " +
                             std::to_string(A.destWidth) + " x " + std::to_string(A.destHeight));
    if (A.destWidth < 1 || A.destHeight < 1) return refuse(1, "DestWidth and DestHeight must be at least 1");
    if (A.destStride / A.destWidth != 4) return refuse(1, "DestStride must be 4 x DestWidth");
    if (backdrop && A.backdropStride / A.destWidth != 4) return refuse(1, "BackdropStride must be 4 x DestWidth");
    if (backdrop && A.backdrop == A.dest && A.backdropStride != A.destStride)
        return refuse(1, "Backdrop is Dest but BackdropStride is not DestStride");
    const bool inPlace = A.src == A.dest;
    const bool noPad = pads.left == 0 && pads.top == 0 && pads.right == 0 && pads.bottom == 0;
    if (inPlace && (backdrop || !noPad || A.destStride != A.stride))
        return refuse(1, "Dest may be Src only with no pad, no backdrop and the same stride");
    const std::vector<int> order = DrawOrder(S);
    for (int idx : order) {
        const Effect& e = S.effects[static_cast<std::size_t>(idx)];
        if (NeedsPatternPixels(*e.def, e.values) && !e.Pattern().pixels)
            return refuse(VXS_STATUS_BAD_DOCUMENT,
                          "effects[" + std::to_string(idx) + "] (" + e.def->name + "): pattern '" +
                              e.values[static_cast<std::size_t>(e.def->OptionIndex("pattern"))].text +
                              "' has no pixels (attach them with VXS_SetPattern)");
    }

    // The style's own scratch, all of it before anything is drawn.
    const int64_t planeBytes = int64_t{cw} * ch;
    const bool ownM = !noPad || A.alpha == nullptr;
    const ShadowShapePlan plan = PlanShadowShape(S, order, ownM);
    Plane canvasPlane = backdrop ? AllocPlane(4 * planeBytes) : Plane();
    Plane mPlane = ownM ? AllocPlane(planeBytes) : Plane();
    Plane kPlane = plan.needed && !plan.sharesM ? AllocPlane(planeBytes) : Plane();
    // The window of the effects drawn on the layer's rectangle, when there
    // is a pad: W x H pixels, and the layer's shape packed unless it is the
    // caller's Alpha.
    bool windowed = false;
    for (int idx : order) windowed = windowed || (!noPad && S.effects[static_cast<std::size_t>(idx)].def->onLayerRect);
    const int64_t layerPixels = int64_t{A.width} * A.height;
    Plane windowPixels = windowed ? AllocPlane(4 * layerPixels) : Plane();
    Plane windowMask = windowed && !A.alpha ? AllocPlane(layerPixels) : Plane();
    if ((backdrop && !canvasPlane) || (ownM && !mPlane) || (plan.needed && !plan.sharesM && !kPlane) ||
        (windowed && (!windowPixels || (!A.alpha && !windowMask))))
        return refuse(2, "out of memory for the style's scratch planes");

    // The style's own plane steps split by rows, each row as one thread
    // would compute it.
    const Parallel& par = A.par ? *A.par : Serial();
    // The alpha of layer rows [Begin, End) into a plane of Width-byte rows.
    auto alphaRows = [&](uint8_t* Plane, int64_t Begin, int64_t End) {
        VX_GetAlphaChannel(A.src + Begin * A.stride, Plane + Begin * A.width, A.width,
                           static_cast<int32_t>(End - Begin), A.stride);
    };

    // Step 2: M.
    const uint8_t* m = A.alpha;
    if (ownM) {
        if (noPad) {
            ForRows(par, A.height, A.width, [&](int64_t Begin, int64_t End) { alphaRows(mPlane.get(), Begin, End); });
        } else {
            ForRows(par, ch, cw, [&](int64_t Begin, int64_t End) {
                for (int64_t cy = Begin; cy < End; ++cy) {
                    uint8_t* out = mPlane.get() + static_cast<std::size_t>(cy) * cw;
                    const int64_t y = cy - pads.top;
                    if (y < 0 || y >= A.height) {
                        std::memset(out, 0, static_cast<std::size_t>(cw));
                        continue;
                    }
                    std::memset(out, 0, static_cast<std::size_t>(pads.left));
                    out += pads.left;
                    if (A.alpha) {
                        std::memcpy(out, A.alpha + static_cast<std::size_t>(y) * A.width,
                                    static_cast<std::size_t>(A.width));
                    } else {
                        const uint8_t* in = A.src + static_cast<std::ptrdiff_t>(y) * A.stride;
                        for (int32_t x = 0; x < A.width; ++x) out[x] = in[4 * x + 3];
                    }
                    std::memset(out + A.width, 0, static_cast<std::size_t>(pads.right));
                }
            });
        }
        m = mPlane.get();
    }

    // Step 2: the canvas, and step 3.
    const Canvas c = backdrop ? Canvas{canvasPlane.get(), cw, ch, 4 * cw} : Canvas{A.dest, cw, ch, A.destStride};
    const int32_t f = PercentLevel(S.fillOpacity);
    const uint8_t* firstSrc = nullptr;
    if (noPad && !inPlace && f == 255 && !order.empty()) {
        firstSrc = A.src;  // the first call reads the layer itself
    } else if (inPlace) {
        if (f != 255)
            ForRows(par, A.height, A.width, [&](int64_t Begin, int64_t End) {
                for (int64_t y = Begin; y < End; ++y) {
                    uint8_t* row = A.dest + static_cast<std::ptrdiff_t>(y) * A.stride;
                    for (int32_t x = 0; x < A.width; ++x)
                        row[4 * x + 3] = ScaleLevel(row[4 * x + 3], static_cast<uint32_t>(f));
                }
            });
    } else {
        ForRows(par, ch, cw, [&](int64_t Begin, int64_t End) {
            for (int64_t y = Begin; y < End; ++y) {
                uint8_t* row = c.pixels + static_cast<std::ptrdiff_t>(y) * c.stride;
                const int64_t ly = y - pads.top;
                if (ly < 0 || ly >= A.height) {
                    std::memset(row, 0, static_cast<std::size_t>(4) * cw);
                    continue;
                }
                std::memset(row, 0, static_cast<std::size_t>(4) * pads.left);
                uint8_t* out = row + static_cast<std::size_t>(4) * pads.left;
                std::memcpy(out, A.src + static_cast<std::ptrdiff_t>(ly) * A.stride,
                            static_cast<std::size_t>(4) * A.width);
                if (f != 255)
                    for (int32_t x = 0; x < A.width; ++x)
                        out[4 * x + 3] = ScaleLevel(out[4 * x + 3], static_cast<uint32_t>(f));
                std::memset(out + static_cast<std::size_t>(4) * A.width, 0, static_cast<std::size_t>(4) * pads.right);
            }
        });
    }

    // Steps 4 and 5.
    LayerWindow window;
    window.rect = {pads.left, pads.top, A.width, A.height};
    if (windowed) {
        window.pixels = windowPixels.get();
        window.mask = A.alpha;
        if (!A.alpha) {
            ForRows(par, A.height, A.width,
                    [&](int64_t Begin, int64_t End) { alphaRows(windowMask.get(), Begin, End); });
            window.mask = windowMask.get();
        }
    }
    int failed = -1;
    uint8_t* k = plan.sharesM ? mPlane.get() : kPlane.get();
    if (VX_Status s = RunEffects(S, order, c, firstSrc, m, k, window, DrawMode{}, par, &failed)) {
        const Effect& e = S.effects[static_cast<std::size_t>(failed)];
        return refuse(s, "effects[" + std::to_string(failed) + "] (" + e.def->name + "): " + e.def->function +
                             " returned " + std::to_string(s) + " (" + StatusText(s) + ")");
    }

    // Step 6.
    if (backdrop) {
        const uint32_t o = static_cast<uint32_t>(PercentLevel(S.opacity));
        const int64_t ox = int64_t{A.backdropX} - pads.left, oy = int64_t{A.backdropY} - pads.top;
        ForRows(par, A.destHeight, A.destWidth, [&](int64_t Begin, int64_t End) {
            for (int64_t y = Begin; y < End; ++y) {
                const uint8_t* b = A.backdrop + static_cast<std::ptrdiff_t>(y) * A.backdropStride;
                uint8_t* d = A.dest + static_cast<std::ptrdiff_t>(y) * A.destStride;
                const int64_t cy = y - oy;
                const bool rowIn = cy >= 0 && cy < ch;
                for (int32_t x = 0; x < A.destWidth; ++x) {
                    const int64_t cx = x - ox;
                    if (!rowIn || cx < 0 || cx >= cw) {
                        if (d != b) std::memcpy(d + 4 * x, b + 4 * x, 4);
                        continue;
                    }
                    const uint8_t* p = c.pixels + cy * c.stride + 4 * cx;
                    const uint32_t s = ScaleLevel(p[3], o);
                    const uint32_t ab = b[4 * x + 3];
                    const uint32_t total = 255 * s + ab * (255 - s);
                    if (total == 0) {
                        std::memset(d + 4 * x, 0, 4);
                        continue;
                    }
                    uint8_t out[4];
                    for (int j = 0; j < 3; ++j)
                        out[j] =
                            static_cast<uint8_t>((p[j] * s * 255 + b[4 * x + j] * ab * (255 - s) + total / 2) / total);
                    out[3] = static_cast<uint8_t>((total + (total >> 8) + 1) >> 8);
                    std::memcpy(d + 4 * x, out, 4);
                }
            }
        });
    }
    Message.clear();
    return VX_STATUS_OK;
}

}  // namespace tessary::style
