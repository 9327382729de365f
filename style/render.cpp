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

namespace {

// The probe of step 1: the effects of Order on a layer of Lw x Lh opaque
// pixels whose shape fills it, padded by P. The canvas goes to Out.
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

// Whether Small (padded by P) is Big (padded by Q, each side at least P's)
// with the extra pixels cut off, and those pixels all 0.
bool SameAfterCrop(const std::vector<uint8_t>& Small, int64_t Sw, int64_t Sh, const Pads& P,
                   const std::vector<uint8_t>& Big, int64_t Bw, int64_t Bh, const Pads& Q) {
    const int64_t dx = Q.left - P.left, dy = Q.top - P.top;
    for (int64_t y = 0; y < Bh; ++y) {
        const uint8_t* b = &Big[static_cast<std::size_t>(4 * y * Bw)];
        const int64_t sy = y - dy;
        for (int64_t x = 0; x < Bw; ++x) {
            const int64_t sx = x - dx;
            if (sy < 0 || sy >= Sh || sx < 0 || sx >= Sw) {
                if (b[4 * x] | b[4 * x + 1] | b[4 * x + 2] | b[4 * x + 3]) return false;
            } else if (std::memcmp(b + 4 * x, &Small[static_cast<std::size_t>(4 * (sy * Sw + sx))], 4) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

VX_Status ComputePads(const StyleData& S, int32_t Width, int32_t Height, int32_t Pad, Pads& Out) {
    if (Pad >= 0) {
        Out = {Pad, Pad, Pad, Pad};
        return VX_STATUS_OK;
    }
    Out = {};
    // Only the effects that leave the shape are drawn on the probe.
    std::vector<int> order;
    int64_t bound = 0;
    for (int idx : DrawOrder(S)) {
        const Effect& e = S.effects[static_cast<std::size_t>(idx)];
        if (!e.def->reachesOutside(*e.def, e.values)) continue;
        order.push_back(idx);
        bound += e.def->reachBound(*e.def, e.values);
    }
    if (order.empty()) return VX_STATUS_OK;
    auto uniform = [](int64_t N) {
        const int32_t n = static_cast<int32_t>(N);
        return Pads{n, n, n, n};
    };
    for (int64_t margin = std::max<int64_t>(bound, 1);; margin *= 2) {
        if (margin > (INT32_MAX / 16)) return VX_STATUS_INVALID_PARAMETER;
        const int64_t cap = 2 * margin + 64;
        const int64_t lw = std::min<int64_t>(Width, cap), lh = std::min<int64_t>(Height, cap);
        // The reference: the probe at this margin must equal the probe at
        // twice it (nothing cut, not even the blur's invisible tail).
        std::vector<uint8_t> ref, twice;
        int64_t rw = 0, rh = 0, tw = 0, th = 0;
        const Pads m = uniform(margin), m2 = uniform(2 * margin);
        if (VX_Status s = ProbeRender(S, order, lw, lh, m, ref, rw, rh)) return s;
        if (VX_Status s = ProbeRender(S, order, lw, lh, m2, twice, tw, th)) return s;
        if (!SameAfterCrop(ref, rw, rh, m, twice, tw, th, m2)) continue;
        // Each side: the smallest pad that still gives the reference's bytes
        // (the others at the margin), searched by halves.
        int32_t Pads::*sides[4] = {&Pads::left, &Pads::top, &Pads::right, &Pads::bottom};
        Pads found = m;
        for (int32_t Pads::*side : sides) {
            int64_t lo = 0, hi = margin;
            while (lo < hi) {
                const int64_t mid = (lo + hi) / 2;
                Pads p = m;
                p.*side = static_cast<int32_t>(mid);
                std::vector<uint8_t> trial;
                int64_t w = 0, h = 0;
                if (VX_Status s = ProbeRender(S, order, lw, lh, p, trial, w, h)) return s;
                if (SameAfterCrop(trial, w, h, p, ref, rw, rh, m))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            found.*side = static_cast<int32_t>(lo);
        }
        // The four together; where the sides interact, grow them until equal.
        for (;;) {
            std::vector<uint8_t> trial;
            int64_t w = 0, h = 0;
            if (VX_Status s = ProbeRender(S, order, lw, lh, found, trial, w, h)) return s;
            if (SameAfterCrop(trial, w, h, found, ref, rw, rh, m)) break;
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
                std::vector<uint8_t> trial;
                int64_t w = 0, h = 0;
                if (VX_Status s = ProbeRender(S, order, lw, lh, p, trial, w, h)) return s;
                if (!SameAfterCrop(trial, w, h, p, ref, rw, rh, m)) break;
                found = p;
            }
        }
        Out = found;
        return VX_STATUS_OK;
    }
}

VX_Status Render(const StyleData& S, const RenderArgs& A, std::string& Message) {
    auto refuse = [&](VX_Status Status, const std::string& Why) {
        Message = Why;
        return Status;
    };
    if (A.width < 1 || A.height < 1) return refuse(1, "Width and Height must be at least 1");
    if (A.stride / A.width != 4) return refuse(1, "Stride must be 4 x Width (Stride / Width == 4)");
    if (A.pad < VXS_PAD_AUTO) return refuse(1, "Pad must be VXS_PAD_AUTO (-1) or at least 0");
    Pads pads;
    if (VX_Status s = ComputePads(S, A.width, A.height, A.pad, pads))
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
