// How the disc filter walks an image: along its rows, or down its columns
// (the transposed walk, which a cost model picks for narrow images), the
// band of padded rows a walk reads, and the loop over the walked rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mask/disc_filter.h"
#include "mask/morphology.h"

namespace tessary::disc {

// The image as the filter walks it: Rows rows of Columns levels, either the
// image itself or its transpose (walked row i is image column i). The disc is
// symmetric about both axes and its half-heights fall away from the centre,
// so the transposed walk takes the transposed disc in the same column-window
// form.
struct Walk {
    const uint8_t* Src;
    uint8_t* Dest;
    ptrdiff_t Stride;
    bool Transposed;
    int32_t Columns, Rows;
    // Reach of the disc that can matter: a tap more than Columns - 1 away
    // across, or a window row past Rows - 1, only ever sees the neutral
    // outside or repeats the row above.
    int32_t Across, Down;
    // A walk split into bands over a source that is also the destination
    // reads the rows outside its own band, OwnFirst .. OwnEnd - 1, from
    // Saved (row r at SavedAt[r] x Columns), copied before any band wrote.
    const uint8_t* Saved = nullptr;
    const int32_t* SavedAt = nullptr;
    int32_t OwnFirst = 0, OwnEnd = 0;
    // An untransposed walk may take its rows from Make instead of Src.
    MakeRowFn Make = nullptr;
    const void* MakeContext = nullptr;
};

// The walk of a Width x Height image for a disc of Radius: transposed where
// walking the rows would cost more than twice as much.
Walk ChooseWalk(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride, int32_t Radius);

// Walked row Row into Out[0 .. Columns).
void LoadRow(const Walk& W, int32_t Row, uint8_t* Out);

// In[0 .. Count) into walked row Row from column From on (transposed walks).
void StoreColumn(const Walk& W, int32_t Row, int32_t From, const uint8_t* In, int32_t Count);

// A band of the padded rows (the walked image at columns Across on, neutral
// around it, neutral rows before the first and past the last): padded rows
// First .. Filled - 1, at most Capacity of them, Pitch bytes apart; a walk
// that starts at row Y begins the band at Y - Down.
template <typename Op>
struct PaddedBand {
    const Walk& W;
    uint8_t* Rows;
    ptrdiff_t Pitch;
    int64_t Capacity;
    int64_t First = 0, Filled = 0;

    // Makes padded rows Lo .. Hi - 1 present (Hi - Lo <= Capacity) and
    // returns row Lo. Rows are only ever asked for further down, and the
    // image row under a band row is read only once the walk has written
    // nothing at or below it, so the source may be the destination.
    const uint8_t* Ensure(int64_t Lo, int64_t Hi) {
        if (Hi > First + Capacity) {
            std::memmove(Rows, Rows + (Lo - First) * Pitch, static_cast<std::size_t>((Filled - Lo) * Pitch));
            First = Lo;
        }
        for (; Filled < Hi; ++Filled) {
            uint8_t* row = Rows + (Filled - First) * Pitch;
            if (Filled < 0 || Filled >= W.Rows) {
                std::memset(row, Op::kNeutral, static_cast<std::size_t>(Pitch));
                continue;
            }
            std::memset(row, Op::kNeutral, static_cast<std::size_t>(W.Across));
            LoadRow(W, static_cast<int32_t>(Filled), row + W.Across);
            std::memset(row + W.Across + W.Columns, Op::kNeutral,
                        static_cast<std::size_t>(Pitch - W.Across - W.Columns));
        }
        return Rows + (Lo - First) * Pitch;
    }
};

// Band rows kept beyond the ones a step reads, so the band moves rarely.
constexpr int64_t kBandSlack = 32;
// Output columns taken at a time (a whole number of groups): a transposed
// walk gathers them before scattering them down a column, and a pair of
// filters combines them while they are still in cache.
constexpr int32_t kColumnChunk = 4096;

// Walks rows First .. End - 1: Emit(y, From, Count, Out) produces columns
// From .. From + Count - 1 of walked row y into Out, which is the destination
// itself for an untransposed walk and Chunk otherwise; Advance(y) moves to
// row y + 1.
template <typename EmitRow, typename AdvanceRow>
void WalkRows(const Walk& W, int32_t First, int32_t End, uint8_t* Chunk, EmitRow&& Emit, AdvanceRow&& Advance) {
    for (int32_t y = First; y < End; ++y) {
        for (int32_t x = 0; x < W.Columns; x += kColumnChunk) {
            const int32_t n = W.Columns - x < kColumnChunk ? W.Columns - x : kColumnChunk;
            if (!W.Transposed) {
                Emit(y, x, n, W.Dest + static_cast<ptrdiff_t>(y) * W.Stride + x);
            } else {
                Emit(y, x, n, Chunk);
                StoreColumn(W, y, x, Chunk, n);
            }
        }
        if (y == End - 1) break;
        Advance(y);
    }
}

}  // namespace tessary::disc
