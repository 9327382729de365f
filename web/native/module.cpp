// The page's WebAssembly module: the ten functions of tessary.h as they are,
// plus the form the grouped pixels run in, which the page shows.
#include "simd.h"

extern "C" {
// 1 where the grouped kernels run their SSE2 form on wasm SIMD128, 0 where
// they run the scalar statement.
__attribute__((used)) int TessaryWebGroupForm() { return ::tessary::kGroupForm == ::tessary::GroupForm::Sse2 ? 1 : 0; }
}
