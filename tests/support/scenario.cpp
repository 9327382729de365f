/*
 * Turns a string of bytes into one call of an entry point, runs it through a table of functions
 * and judges the result. Decode builds a Call with its settings and starting buffers; RunBuffers
 * copies those buffers, makes the call and hands the copies back, so the Call itself remains the
 * record of what was there before. CheckCall compares the two over repeated and in-place runs and
 * returns the first broken rule as text, empty if there is none. Run and Digest serve callers that
 * only want the outcome. The setting order in Decode, the argument order in RunBuffers and the
 * indexes in UsesDissolve and MakeRuntimeIndependent must change together.
 */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace tessary::scenario {

namespace {

constexpr unsigned kRandSeed = 20261224;

// Reads the input front to back and gives 0 once it is used up, so input of any length decodes and
// no caller has to check for the end. It does not own the bytes, which must outlive it.
class Reader {
public:
    Reader(const uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        // Lowest byte first, whatever the host's byte order: the bytes 1, 2, 0, 0 give 513.
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(U8()) << (8 * k);
        return v;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The sort of value a setting takes. Each one picks a range in Setting that covers the plausible
// values and, for most kinds, a few just outside them.
enum class Kind { Level, Percent, Mode, Enum, Distance, Size, Scale, Depth, Flag };

constexpr int32_t kExtremes[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1,
                                 -1000000, -256, -101, -1, 0, 1, 2, 99, 100, 101, 250, 251, 254, 255, 256, 1000,
                                 65535, 65536, 1 << 24, std::numeric_limits<int32_t>::max() - 1,
                                 std::numeric_limits<int32_t>::max()};

// Always uses two bytes, whichever branch is taken, so the choice of an extreme does not shift the
// fields that follow. A selector of 224 or more, one in eight, picks from kExtremes; otherwise the
// second byte is folded into the range of the kind.
int32_t Setting(Reader& R, Kind K) {
    const uint8_t sel = R.U8();
    if (sel >= 224) return kExtremes[R.U8() % (sizeof kExtremes / sizeof kExtremes[0])];
    const int32_t b = R.U8();
    switch (K) {
        case Kind::Level: return b;
        // -10 to 110, so both ends of 0 to 100 are overstepped: b = 200 gives 200 % 121 - 10 = 69.
        case Kind::Percent: return b % 121 - 10;
        case Kind::Mode: return b % 27 - 2;
        case Kind::Enum: return b % 12 - 2;
        case Kind::Distance: return b % 80;
        case Kind::Size: return b % 48;
        case Kind::Scale: return 2 * b - 5;
        case Kind::Depth: return 3 * b - 20;
        case Kind::Flag: return b % 4 - 1;
    }
    return 0;
}

// Selectors from 200 up pick a special value: not a number, infinities, huge and subnormal values,
// quarter turns, and 2147483648, which is one more than an int32_t can hold.
float Angle(Reader& R) {
    const uint8_t sel = R.U8();
    if (sel >= 200) {
        const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1e30f, -1e30f,
                                 std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -0.0f,
                                 1e-40f, 0.5f, 90.0f, -90.0f, 180.0f, -180.0f, 360.0f, 2147483648.0f};
        return special[R.U8() % (sizeof special / sizeof special[0])];
    }
    const int16_t v = static_cast<int16_t>(R.U8() | (R.U8() << 8));
    // Dividing by 64 gives fractions and several full turns either way, from -512 to just under
    // 512. A raw value of 7680 becomes 120.
    return static_cast<float>(v) / 64.0f;
}

// Mostly 1 to 64, which keeps the buffers small: b = 100 gives 1 + 36 = 37. The top 20 byte values
// give a size that is zero or negative.
int32_t Extent(Reader& R) {
    const uint8_t b = R.U8();
    if (b < 236) return 1 + b % 64;
    const int32_t bad[] = {0, -1, -7, std::numeric_limits<int32_t>::min()};
    return bad[b % 4];
}

// Stride candidates are worked out in 64 bits because the width may be the lowest int32_t. Four
// times that does not fit in 32 bits and is held at the limit here instead of overflowing.
int32_t Clamp32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Five selectors in eight give tightly packed rows, two add some padding and one takes a stride
// from the bad list.
int32_t StrideFor(Reader& R, int32_t Width) {
    const uint8_t b = R.U8();
    const int64_t w = Width;
    if (b % 8 < 5) return Clamp32(4 * w);
    // The padding is at most Width - 1 bytes, which keeps Stride / Width at 4: width 10 gives
    // strides from 40 to 49. The test on w avoids a remainder by zero, and in that case no byte is
    // read.
    if (b % 8 < 7) return Clamp32(4 * w + (w > 0 ? R.U8() % w : 0));
    // The first two lie just outside the accepted range for a positive width: for width 10 they
    // are 39 and 50, where 40 to 49 would pass.
    const int64_t bad[] = {4 * w - 1, 5 * w, 0, -4 * w, 8 * w, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()};
    return Clamp32(bad[R.U8() % 7]);
}

bool ValidGeometry(int32_t Width, int32_t Height, int32_t Stride) {
    // The size tests come first so that the division never sees a zero width. The quotient accepts
    // any stride from 4 x Width to 5 x Width - 1.
    return Width >= 1 && Height >= 1 && Stride / Width == 4;
}

// Picture contents: random levels, or the shapes masks and images take.
void FillPlane(std::vector<uint8_t>& Plane, uint8_t Style, uint32_t Seed, int32_t Width, int Step) {
    std::mt19937 rng(Seed);
    // Every byte becomes random first. The style then replaces only the last byte of each Step, so
    // with Step 4 the first three bytes of a pixel stay random and the fourth takes the shape.
    for (std::size_t k = 0; k < Plane.size(); ++k) Plane[k] = static_cast<uint8_t>(rng() >> 24);
    // Without a usable width there are no columns or rows to compute, and the divisions below
    // would fail for zero. The plane stays random.
    if (Width < 1) return;
    const std::size_t n = Plane.size() / static_cast<std::size_t>(Step);
    for (std::size_t k = 0; k < n; ++k) {
        uint8_t& v = Plane[k * Step + (Step - 1)];
        const int32_t x = static_cast<int32_t>(k % static_cast<std::size_t>(Width));
        const int32_t y = static_cast<int32_t>(k / static_cast<std::size_t>(Width));
        switch (Style % 6) {
            case 0: break;                                      // random
            case 1: v = (v & 1) ? 255 : 0; break;               // hard-edged
            case 2: v = 0; break;                               // empty
            case 3: v = 255; break;                             // full
            case 4: v = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 255 : 0; break;  // a disc
            // Column 10 gets 32 * 6 = 192, column 7 gets 96, and columns up to 4 or from 16 on get
            // 0.
            case 5: v = static_cast<uint8_t>(std::min(255, std::max(0, 32 * (6 - std::abs(x - 10)))));
                    break;                                      // a soft bar
        }
    }
}

template <typename T>
T* Pick(std::vector<uint8_t>& Buffer, int Index, int Null) {
    // Null is the position of the one pointer to withhold, and -1 matches no position. Positions
    // count the pointers in the order the entry takes them.
    return Index == Null ? nullptr : reinterpret_cast<T*>(Buffer.data());
}

// Working copies for a single run. Comparing them with the Call afterwards shows which buffers the
// library wrote.
struct Buffers {
    int32_t status = 0;
    std::vector<uint8_t> src, dest, alpha, pattern, curve;
};

// Must agree with the positions RunBuffers gives to Pick. Decode reduces its null selector by this
// count, so a chosen position always belongs to a pointer the entry really takes.
int PointerCount(Entry E) {
    switch (E) {
        case Entry::GetCurveTable: return 1;
        case Entry::GetAlphaChannel: return 2;
        case Entry::Stroke: case Entry::DropShadow: case Entry::InnerShadow: case Entry::Gloss:
        case Entry::FillWithPattern: return 4;
        default: return 3;
    }
}

Buffers RunBuffers(const Api& L, const Call& C, bool InPlace) {
    // In place, dest starts as a copy of the source image and src points into it as well, so b.src
    // is not handed to the image entries at all.
    Buffers b{0, C.src, InPlace ? C.src : C.dest, C.alpha, C.pattern, C.curve};
    const int n = C.nullPointer;
    const uint8_t* src = Pick<const uint8_t>(InPlace ? b.dest : b.src, 0, n);
    uint8_t* dest = Pick<uint8_t>(b.dest, 1, n);
    const uint8_t* alpha = Pick<const uint8_t>(b.alpha, 2, n);
    const uint8_t* curve = Pick<const uint8_t>(b.curve, 3, n);
    const int32_t W = C.width, H = C.height, S = C.stride;
    const int32_t* i = C.ints;
    const float* f = C.floats;
    // CheckCall compares repeated runs, so each has to start std::rand from the same state;
    // otherwise a call that draws from it would carry on where the last one stopped.
    std::srand(kRandSeed);
    switch (C.entry) {
        case Entry::GetCurveTable:
            // Nothing is returned here, so status keeps its initial 0 and tells nothing about
            // success.
            L.GetCurveTable(i[0], Pick<uint8_t>(b.curve, 0, n));
            break;
        case Entry::GetAlphaChannel:
            b.status = L.GetAlphaChannel(Pick<const uint8_t>(b.src, 0, n), Pick<uint8_t>(b.alpha, 1, n), W, H, S);
            break;
        case Entry::Stroke:
            // The ints go out in the order of the Kind list Decode used for this entry; the angles
            // are kept apart in floats.
            b.status = L.Stroke(src, dest, alpha, W, H, S, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8],
                                i[9], curve);
            break;
        case Entry::DropShadow:
            b.status = L.DropShadow(src, dest, alpha, W, H, S, i[0], i[1], i[2], i[3], i[4], f[0], i[5], i[6], i[7],
                                    i[8], curve);
            break;
        case Entry::InnerShadow:
            b.status = L.InnerShadow(src, dest, alpha, W, H, S, i[0], i[1], i[2], i[3], i[4], f[0], i[5], i[6],
                                     i[7], i[8], curve);
            break;
        case Entry::Gloss:
            b.status = L.Gloss(src, dest, alpha, W, H, S, i[0], i[1], i[2], i[3], i[4], f[0], i[5], i[6], i[7], curve);
            break;
        case Entry::FillWithPattern:
            // The pattern takes position 3, which is the curve table's in the entries that have
            // one.
            b.status = L.FillWithPattern(src, dest, alpha, W, H, S, i[0], i[1], Pick<const uint8_t>(b.pattern, 3, n),
                                         C.patternWidth, C.patternHeight, C.patternStride, i[2]);
            break;
        case Entry::FillWithGradient:
            b.status = L.FillWithGradient(src, dest, alpha, W, H, S, i[0], i[1], f[0], i[2], i[3], i[4], i[5], i[6],
                                          i[7]);
            break;
        case Entry::FillWithColor:
            b.status = L.FillWithColor(src, dest, alpha, W, H, S, i[0], i[1], i[2], i[3], i[4]);
            break;
        case Entry::BevelAndEmboss:
            b.status = L.BevelAndEmboss(src, dest, alpha, W, H, S, i[0], i[1], f[0], f[1], i[2], i[3], i[4], i[5],
                                        i[6], i[7], i[8], i[9], i[10], i[11], i[12]);
            break;
    }
    return b;
}

// The buffer an entry writes when its buffers are separate. The reference points into B, so it
// must not outlive it.
const std::vector<uint8_t>& OutputOf(const Call& C, const Buffers& B) {
    if (C.entry == Entry::GetCurveTable) return B.curve;
    if (C.entry == Entry::GetAlphaChannel) return B.alpha;
    return B.dest;
}

// True for the entries that write dest; only these can be run with Src = Dest.
bool WritesImage(Entry E) { return E != Entry::GetCurveTable && E != Entry::GetAlphaChannel; }

// Bytes of each row beyond its first 4 x Width (none after the last row).
bool PaddingEqual(const Call& C, const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    // Tight rows have no padding, and with bad geometry the buffers are not laid out in rows of
    // this stride, so there is nothing to compare.
    if (!ValidGeometry(C.width, C.height, C.stride) || C.stride == 4 * C.width) return true;
    // Leaves out the last row because the buffer ends with its pixels. Width 10, stride 49 and
    // height 3 compare bytes 40 to 48 and 89 to 97 of 138.
    for (int32_t y = 0; y + 1 < C.height; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * C.stride + 4 * static_cast<std::size_t>(C.width);
        const std::size_t to = static_cast<std::size_t>(y + 1) * C.stride;
        if (!std::equal(A.begin() + from, A.begin() + to, B.begin() + from)) return false;
    }
    return true;
}

// Compares pixels only. The padding of an in-place run still holds the source's bytes while a
// separate Dest keeps its own, so comparing whole buffers would report a difference between two
// correct runs. The buffers must hold Height rows at this stride.
bool RowsEqual(const Call& C, const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    for (int32_t y = 0; y < C.height; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * C.stride;
        const std::size_t to = from + 4 * static_cast<std::size_t>(C.width);
        if (!std::equal(A.begin() + from, A.begin() + to, B.begin() + from)) return false;
    }
    return true;
}

std::string ReadOnlyBroken(const Call& C, const Buffers& B, bool InPlace) {
    // In place, the image is the output, so a change to it is no breach. The two tests on the
    // entry below likewise let through the one buffer that entry is meant to fill.
    if (!InPlace && B.src != C.src) return "Src was written";
    if (C.entry != Entry::GetAlphaChannel && B.alpha != C.alpha) return "Alpha was written";
    if (B.pattern != C.pattern) return "Pattern was written";
    if (C.entry != Entry::GetCurveTable && B.curve != C.curve) return "CurveTable was written";
    return {};
}

// The rules every single run obeys.
std::string RunBroken(const Call& C, const Buffers& B, bool InPlace) {
    if (std::string r = ReadOnlyBroken(C, B, InPlace); !r.empty()) return r;
    // The starting content of whatever buffer the run was to write, which in place is the source
    // image.
    const std::vector<uint8_t>& before = InPlace                           ? C.src
                                         : C.entry == Entry::GetCurveTable   ? C.curve
                                         : C.entry == Entry::GetAlphaChannel ? C.alpha
                                                                             : C.dest;
    const std::vector<uint8_t>& after = InPlace ? B.dest : OutputOf(C, B);
    if (C.entry == Entry::GetCurveTable) return {};  // no status to hold to
    // A failed call must leave its output byte for byte as it was, padding included.
    if (B.status != VX_STATUS_OK) {
        if (after != before) return "status " + std::to_string(B.status) + " but the output was written";
        return {};
    }
    // Every pointer an entry takes is required, the curve table and the pattern among them, so
    // success with any of them withheld breaks a rule.
    if (C.nullPointer >= 0) return "status 0 with a null pointer";
    if (C.width < 1 || C.height < 1) return "status 0 with a size below 1";
    if (WritesImage(C.entry) && !PaddingEqual(C, after, before)) return "row padding was written";
    return {};
}

}  // namespace

const char* EntryName(Entry E) {
    // Indexed by the numeric value of Entry, so the order must follow that enum. A name left out
    // would compile and leave a null pointer at the end.
    static constexpr const char* kNames[kEntryCount] = {
        "VX_GetCurveTable", "VX_Stroke", "VX_DropShadow", "VX_FillWithPattern", "VX_InnerShadow",
        "VX_Gloss", "VX_FillWithGradient", "VX_FillWithColor", "VX_BevelAndEmboss", "VX_GetAlphaChannel"};
    return kNames[static_cast<int>(E)];
}

std::size_t ImageBytes(int32_t Width, int32_t Height, int32_t Stride) {
    // An impossible size still gets a small buffer, so the call receives a real pointer and a
    // stray write can be seen.
    if (Width < 1 || Height < 1) return 16;
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    // The last row carries no padding: width 10, height 3 and stride 49 give 2 * 49 + 40 = 138
    // bytes, so nothing past the final pixel belongs to the image. Other strides get the size of a
    // tight image.
    if (Stride / Width == 4) return (h - 1) * static_cast<std::size_t>(Stride) + 4 * w;
    return 4 * w * h;
}

// The order of the reads gives each input byte its meaning, so adding, removing or moving one
// turns stored inputs into different calls. Nothing is rejected: missing bytes read as 0, and an
// empty input becomes entry 0 at 1x1 with stride 4.
Call Decode(const uint8_t* Data, std::size_t Size) {
    Reader r(Data, Size);
    Call c;
    c.entry = static_cast<Entry>(r.U8() % kEntryCount);
    c.width = Extent(r);
    c.height = Extent(r);
    c.stride = StrideFor(r, c.width);
    // One Kind for each integer argument, in call order. The position in the list is the index in
    // ints that RunBuffers passes on, and the longest list needs 13 places.
    const auto kinds = [&]() -> std::vector<Kind> {
        using K = Kind;
        switch (c.entry) {
            case Entry::GetCurveTable: return {K::Enum};
            case Entry::GetAlphaChannel: return {};
            case Entry::Stroke:
                return {K::Mode, K::Percent, K::Level, K::Level, K::Level, K::Size, K::Enum, K::Size, K::Flag,
                        K::Percent};
            case Entry::DropShadow: case Entry::InnerShadow:
                return {K::Mode, K::Percent, K::Level, K::Level, K::Level, K::Distance, K::Percent, K::Size,
                        K::Percent};
            case Entry::Gloss:
                return {K::Mode, K::Percent, K::Level, K::Level, K::Level, K::Distance, K::Size, K::Flag};
            case Entry::FillWithPattern: return {K::Mode, K::Percent, K::Scale};
            case Entry::FillWithGradient:
                return {K::Mode, K::Percent, K::Scale, K::Flag, K::Flag, K::Flag, K::Enum, K::Enum};
            case Entry::FillWithColor: return {K::Mode, K::Percent, K::Level, K::Level, K::Level};
            case Entry::BevelAndEmboss:
                // The two modes fall at indexes 3 and 8, the places UsesDissolve and
                // MakeRuntimeIndependent look at.
                return {K::Size,  K::Size,    K::Depth, K::Mode,  K::Percent, K::Level, K::Level,
                        K::Level, K::Mode, K::Percent, K::Level, K::Level,   K::Level};
        }
        return {};
    }();
    for (std::size_t k = 0; k < kinds.size(); ++k) c.ints[k] = Setting(r, kinds[k]);
    c.floats[0] = Angle(r);
    c.floats[1] = Angle(r);
    if (c.entry == Entry::FillWithPattern) {
        // Caps the tile at 17 but lets zero and negative sizes through: 37 becomes 17, while -7
        // stays -7.
        c.patternWidth = std::min<int32_t>(Extent(r), 17);
        c.patternHeight = std::min<int32_t>(Extent(r), 17);
        c.patternStride = StrideFor(r, c.patternWidth);
    }
    const uint8_t nullSel = r.U8();
    // Selectors below 24 withhold a pointer. An input that ends before this byte reads 0 here and
    // therefore always loses pointer 0.
    c.nullPointer = nullSel < 24 ? nullSel % PointerCount(c.entry) : -1;

    const uint8_t srcStyle = r.U8(), maskStyle = r.U8(), curveStyle = r.U8();
    const uint32_t seed = r.U32();
    const std::size_t imageBytes = ImageBytes(c.width, c.height, c.stride);
    // One byte per pixel in tight rows; the stride applies to the images only.
    const std::size_t maskBytes =
        c.width >= 1 && c.height >= 1 ? static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) : 16;
    c.src.resize(imageBytes);
    c.dest.resize(imageBytes);
    c.alpha.resize(maskBytes);
    c.pattern.resize(ImageBytes(c.patternWidth, c.patternHeight, c.patternStride));
    c.curve.resize(256);
    // The row length in pixels counts the padding as well. It is held to at least 1 because a bad
    // stride can be zero or negative.
    FillPlane(c.src, srcStyle, seed, c.stride / 4 >= 1 ? c.stride / 4 : 1, 4);
    // Always random and from another seed than the source. With the same seed it would equal a
    // random source, and a Dest that was never written could pass for a copy of it.
    FillPlane(c.dest, 0, seed ^ 0x5bd1e995u, 1, 1);
    FillPlane(c.alpha, maskStyle, seed + 1, c.width, 1);
    // Takes its style from the upper bits of the same byte, so image and pattern can differ: 12
    // gives a random source (12 % 6 = 0) and a hard-edged pattern (12 >> 3 = 1).
    FillPlane(c.pattern, srcStyle >> 3, seed + 2, c.patternStride / 4 >= 1 ? c.patternStride / 4 : 1, 4);
    // An identity curve, a random one, an inverted one, or a flat one at the level of the selector
    // byte itself.
    switch (curveStyle % 4) {
        case 0: for (int k = 0; k < 256; ++k) c.curve[k] = static_cast<uint8_t>(k); break;
        case 1: FillPlane(c.curve, 0, seed + 3, 1, 1); break;
        case 2: for (int k = 0; k < 256; ++k) c.curve[k] = static_cast<uint8_t>(255 - k); break;
        case 3: std::fill(c.curve.begin(), c.curve.end(), static_cast<uint8_t>(curveStyle)); break;
    }
    return c;
}

// Tells whether a blend mode is set to 1, in which case repeated calls are not held to the same
// bytes. GetCurveTable has no mode in ints[0], and DropShadow counts as repeatable whatever its
// mode.
bool UsesDissolve(const Call& C) {
    switch (C.entry) {
        case Entry::GetCurveTable: case Entry::GetAlphaChannel: case Entry::DropShadow: return false;
        case Entry::BevelAndEmboss: return C.ints[3] == 1 || C.ints[8] == 1;
        default: return C.ints[0] == 1;
    }
}

void MakeRuntimeIndependent(Call& C) {
    switch (C.entry) {
        case Entry::Stroke: C.ints[9] = 0; break;
        case Entry::DropShadow: case Entry::InnerShadow: C.ints[8] = 0; break;
        default: break;
    }
    // Handled apart because it has two modes and its ints[0] is a size, which must not be reset.
    // Afterwards UsesDissolve is false for every entry.
    if (C.entry == Entry::BevelAndEmboss) {
        if (C.ints[3] == 1) C.ints[3] = 0;
        if (C.ints[8] == 1) C.ints[8] = 0;
    } else if (UsesDissolve(C)) {
        C.ints[0] = 0;
    }
}

Outcome Run(const Api& Library, const Call& C, bool InPlace) {
    Buffers b = RunBuffers(Library, C, InPlace);
    Outcome o;
    o.status = b.status;
    // In place, the output is dest whatever the entry, so InPlace suits only entries that write an
    // image. OutputOf refers to a buffer of b, so its bytes are copied before b goes away.
    o.output = InPlace ? std::move(b.dest) : OutputOf(C, b);
    return o;
}

// Runs the call twice with separate buffers and, for entries that write an image, once more with
// Src = Dest. An empty string means that every rule held.
std::string CheckCall(const Api& Library, const Call& C) {
    const Buffers first = RunBuffers(Library, C, false);
    if (std::string r = RunBroken(C, first, false); !r.empty()) return r;
    const bool repeatable = !UsesDissolve(C);
    const Buffers again = RunBuffers(Library, C, false);
    if (repeatable && (again.status != first.status || OutputOf(C, again) != OutputOf(C, first)))
        return "the same call gave other bytes";
    if (!WritesImage(C.entry)) return {};
    const Buffers inPlace = RunBuffers(Library, C, true);
    if (std::string r = RunBroken(C, inPlace, true); !r.empty()) return r + " (Src = Dest)";
    if (inPlace.status != first.status) return "Src = Dest gave another status";
    // Compared only after success: on failure each output keeps its starting bytes, which are the
    // source in one run and Dest in the other.
    if (repeatable && first.status == VX_STATUS_OK && !RowsEqual(C, inPlace.dest, first.dest))
        return "Src = Dest gave other bytes than separate buffers";
    return {};
}

// Each byte is xored in and the sum multiplied, wrapping at 64 bits, so the order of the bytes
// counts. Digests can be compared only while the start value, the multiplier and this order stay
// the same.
uint64_t Digest(const Outcome& O) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    // Mixes the status in before the output, low byte first, so two calls with equal bytes but
    // different statuses start apart. The unsigned cast gives a negative status a fixed bit
    // pattern on every host.
    for (int k = 0; k < 4; ++k) mix(static_cast<uint8_t>(static_cast<uint32_t>(O.status) >> (8 * k)));
    for (uint8_t b : O.output) mix(b);
    return h;
}

// Shows the settings of a call for a failure message. Buffer contents, styles and seed are left
// out, so the text alone does not rebuild the call, and ints the entry does not use are printed
// too.
std::string Describe(const Call& C) {
    std::ostringstream s;
    s << EntryName(C.entry) << " " << C.width << "x" << C.height << " stride " << C.stride << " ints";
    for (int32_t v : C.ints) s << " " << v;
    s << " floats " << C.floats[0] << " " << C.floats[1] << " null " << C.nullPointer;
    if (C.entry == Entry::FillWithPattern)
        s << " pattern " << C.patternWidth << "x" << C.patternHeight << " stride " << C.patternStride;
    return s.str();
}

}  // namespace tessary::scenario
