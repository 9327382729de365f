// Disc-shaped dilation (maximum) and erosion (minimum) of an 8-bit
// single-channel mask. Cost per pixel grows linearly with Radius.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Every output level is the maximum of Src over the digital disc of Radius
// around the pixel; levels outside the image count as 0. Src may equal Dest.
VX_Status DilateMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                     int32_t Stride, int32_t Radius);
// The same with minimum; levels outside the image count as 255.
VX_Status ErodeMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t Radius);

// The same two with the kernels' form given (DilateMask and ErodeMask take
// RunGroupForm's); Form must be one ProcessorRuns.
//
// Par spreads bands of output rows over threads; each band starts its own
// window from the input rows within the disc's reach around it, so the bytes
// are the same for every split. Where Src is Dest, the rows within reach of
// a band boundary are copied first (scratch beside each thread's window).
VX_Status DilateMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                       int32_t Stride, int32_t Radius, const Parallel& Par = Serial());
VX_Status ErodeMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                      int32_t Stride, int32_t Radius, const Parallel& Par = Serial());

// Dilation of a source made a row at a time: Make(Context, y, Out) writes
// row y (Width levels) of it, any row any number of times, from any thread
// Par runs. Dest is Width x Height with packed rows; the bytes are those of
// DilateMaskIn on the made plane, without the plane being written first
// (unless the filter walks the columns: then the rows are made into Dest
// and filtered in place).
//
// Then, when given, is called once for each block of rows First .. End - 1
// of Dest (First a multiple of kRowsThenBlock, End the next one or Height)
// as soon as the block is final, on the thread and slot that made it, so a
// step that works on rows takes them while they are still in its cache.
using MakeRowFn = void (*)(const void* Context, int32_t Row, uint8_t* Out);
using RowsThenFn = void (*)(const void* Context, int32_t First, int32_t End, int32_t Slot);
inline constexpr int32_t kRowsThenBlock = 32;
VX_Status DilateMadeRows(GroupForm Form, MakeRowFn Make, const void* Context, uint8_t* Dest, int32_t Width,
                         int32_t Height, int32_t Radius, const Parallel& Par = Serial(), RowsThenFn Then = nullptr,
                         const void* ThenContext = nullptr);

// Dest[i] from A[i] and B[i] over Count levels (Dest may be A).
using PlaneCombine = void (*)(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);

// Dilation taken with the mask it grew from: Dest = Combine(dilated, Src),
// a few thousand levels at a time as the filter walks, so neither plane is
// read again. The checks and statuses are the filter's; Src may equal Dest.
VX_Status DilateAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                           int32_t Radius, PlaneCombine Combine, const Parallel& Par = Serial());
// The same with erosion: Dest = Combine(eroded, Src).
VX_Status ErodeAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                          int32_t Radius, PlaneCombine Combine, const Parallel& Par = Serial());
// Dilation minus erosion of the same Radius in one walk: the same bytes as
// both filters run alone and the eroded plane subtracted from the dilated
// one, with neither plane held. The checks and statuses are the filters';
// Src may equal Dest.
VX_Status FilterDiscPair(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                         int32_t Radius);
VX_Status FilterDiscPairIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                           int32_t Stride, int32_t Radius, const Parallel& Par = Serial());

}  // namespace tessary
