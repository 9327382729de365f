// The C interface of include/tessary_style.h.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "color.h"
#include "model.h"
#include "presets.h"
#include "render.h"
#include "thread_pool.h"
#include "tessary_style.h"

using namespace tessary::style;

namespace {

// Puts a C boundary around the style model: entry points check their arguments, call the parser,
// option code or renderer, and turn failures into status codes, with text where the caller gave a
// Message buffer. A style handle carries its StyleData, a thread count and a PadCache.
// VXS_GetPaddedSize and VXS_Render share that cache, and calls that change effects or options
// clear it. Say cuts its text to fit the buffer, terminates it, and does nothing for a null buffer
// or a size below 1.
void Say(char* Message, int32_t MessageSize, const std::string& Text) {
    if (!Message || MessageSize < 1) return;
    // One byte is kept for the terminator: with MessageSize 4, "abcdef" arrives as "abc".
    const std::size_t n = std::min<std::size_t>(Text.size(), static_cast<std::size_t>(MessageSize) - 1);
    std::memcpy(Message, Text.data(), n);
    Message[n] = 0;
}

// Text out through Text/Capacity/Length (the rule of VXS_GetOption).
VXS_Status GiveText(const std::string& Out, char* Text, int32_t Capacity, int32_t* Length) {
    // The limit leaves room for the terminator, so the Capacity a caller needs, Length + 1, still
    // fits an int32_t.
    if (Out.size() > static_cast<std::size_t>(INT32_MAX - 1)) return VXS_STATUS_OUT_OF_MEMORY;
    *Length = static_cast<int32_t>(Out.size());
    // Length is already written here, so a call with Capacity 0 asks for the size alone and may
    // pass a null Text.
    if (Capacity == 0) return VXS_STATUS_OK;
    // Capacity must also hold the terminator: a text of 5 bytes needs 6, and 5 is refused. Length
    // is set even then and Text is left untouched, so the caller can retry with a larger buffer.
    if (Capacity <= *Length) return VXS_STATUS_INVALID_PARAMETER;
    std::memcpy(Text, Out.data(), Out.size());
    Text[Out.size()] = 0;
    return VXS_STATUS_OK;
}

std::string PresetNames() {
    std::string names;
    for (const Preset& p : Presets()) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

}  // namespace

namespace tessary::style {

namespace {

// Holds Flag while it lives (waits while another thread holds it).
class Hold {
public:
    // The inner loop only reads, so waiting threads don't keep writing to the flag; once it looks
    // clear, test_and_set decides who gets it. Acquire here pairs with the release in the
    // destructor, so a new holder sees what the last one wrote. Waiting burns processor time, so
    // keep the work done under a Hold short.
    explicit Hold(std::atomic_flag& Flag) : flag_(Flag) {
        while (flag_.test_and_set(std::memory_order_acquire))
            while (flag_.test(std::memory_order_relaxed)) {
            }
    }
    ~Hold() { flag_.clear(std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::atomic_flag& flag_;
};

}  // namespace

// An entry stores its size already limited to its cap, and the asked size is limited the same way
// before comparing, so sizes past the cap share one entry. With cap 100, pads stored for 500 x 40
// are kept as 100 x 40 and found again for 900 x 40, but not for 60 x 40. Out is written only on a
// hit, and while the flag is held, so a Store cannot replace the entry halfway through the copy.
bool PadCache::Find(int32_t Width, int32_t Height, Pads& Out) const {
    const Hold hold(busy_);
    for (std::size_t k = 0; k < count_; ++k) {
        const Entry& e = entries_[k];
        if (std::min<int64_t>(Width, e.cap) == e.width && std::min<int64_t>(Height, e.cap) == e.height) {
            Out = e.pads;
            return true;
        }
    }
    return false;
}

void PadCache::Store(int32_t Width, int32_t Height, int64_t Cap, const Pads& P) {
    const Hold hold(busy_);
    const Entry e{Cap, std::min<int64_t>(Width, Cap), std::min<int64_t>(Height, Cap), P};
    // Two threads can both miss in Find and then store the same pads; without this check the
    // second copy would take a slot and could push out a useful entry.
    for (std::size_t k = 0; k < count_; ++k)
        if (entries_[k].cap == e.cap && entries_[k].width == e.width && entries_[k].height == e.height) return;
    // The oldest gives way once every entry is taken.
    entries_[next_] = e;
    next_ = (next_ + 1) % kEntries;
    // count_ follows next_ until the ring first wraps to 0, then stays at kEntries. If there were
    // 4 entries, successive stores would give counts 1, 2, 3, 4, 4.
    count_ = std::max(count_, next_ == 0 ? kEntries : next_);
}

// Old entries stay in the array, but Find looks only below count_, so they can no longer match.
void PadCache::Clear() {
    const Hold hold(busy_);
    count_ = 0;
    next_ = 0;
}

}  // namespace tessary::style

extern "C" {

VXS_API VXS_Status VXS_CALL VXS_ParseStyle(const char* Text, int32_t Length, VXS_Style** Style, char* Message,
                                          int32_t MessageSize) {
    // Clearing the message first means a successful call leaves an empty string, not the text of
    // an earlier failure.
    Say(Message, MessageSize, "");
    if (!Text || !Style) {
        Say(Message, MessageSize, "Text and Style must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    if (Length < -1) {
        Say(Message, MessageSize, "Length must be -1 or at least 0");
        return VXS_STATUS_INVALID_PARAMETER;
    }
    try {
        // Length -1 means Text is null-terminated; otherwise exactly Length bytes are read and no
        // terminator is needed.
        const std::size_t n = Length < 0 ? std::strlen(Text) : static_cast<std::size_t>(Length);
        StyleData data;
        std::string message;
        if (!ParseDocument(std::string_view(Text, n), data, message)) {
            Say(Message, MessageSize, message);
            return VXS_STATUS_BAD_DOCUMENT;
        }
        // The handle is made only once the document has parsed, and *Style is set last, so a
        // failed call leaves the caller's pointer as it was. The caller frees the result with
        // VXS_FreeStyle.
        VXS_Style* made = new VXS_Style;
        made->data = std::move(data);
        *Style = made;
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        // This handler must stay ahead of the next one: bad_alloc is itself a std::exception and
        // would otherwise be reported as a bad document.
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        Say(Message, MessageSize, std::string("document refused: ") + e.what());
        return VXS_STATUS_BAD_DOCUMENT;
    }
}

VXS_API VXS_Status VXS_CALL VXS_LoadPreset(const char* Name, VXS_Style** Style, char* Message, int32_t MessageSize) {
    Say(Message, MessageSize, "");
    if (!Name || !Style) {
        Say(Message, MessageSize, "Name and Style must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    try {
        // Only the caller's name is normalized, so the names in the preset table must already be
        // in normalized form to be found.
        const std::string wanted = tessary::NormalizeName(Name);
        for (const Preset& p : Presets()) {
            if (wanted != p.name) continue;
            // The parser's status and message pass straight through, and the size is given, so the
            // preset text is not scanned for a terminator.
            return VXS_ParseStyle(p.text, static_cast<int32_t>(p.size), Style, Message, MessageSize);
        }
        Say(Message, MessageSize, "'" + std::string(Name) + "' is not a preset (" + PresetNames() + ")");
        return VXS_STATUS_BAD_DOCUMENT;
    } catch (const std::bad_alloc&) {
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API const char* VXS_CALL VXS_PresetName(int32_t Index) {
    const auto presets = Presets();
    // Null past the last preset lets a caller list the names by counting up from 0 until null
    // comes back.
    if (Index < 0 || static_cast<std::size_t>(Index) >= presets.size()) return nullptr;
    return presets[static_cast<std::size_t>(Index)].name;
}

VXS_API VXS_Status VXS_CALL VXS_NewStyle(VXS_Style** Style) {
    if (!Style) return VXS_STATUS_NULL_REFERENCE;
    // The nothrow form turns a failed allocation into a null pointer, so there is no bad_alloc to
    // catch here.
    VXS_Style* s = new (std::nothrow) VXS_Style;
    if (!s) return VXS_STATUS_OUT_OF_MEMORY;
    *Style = s;
    return VXS_STATUS_OK;
}

VXS_API VXS_Status VXS_CALL VXS_AddEffect(VXS_Style* Style, const char* Effect, int32_t* Index, char* Message,
                                         int32_t MessageSize) {
    Say(Message, MessageSize, "");
    if (!Style || !Effect) {
        Say(Message, MessageSize, "Style and Effect must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    try {
        const EffectDef* def = FindEffect(Effect);
        if (!def) {
            std::string names;
            for (const EffectDef& d : Effects()) names += (names.empty() ? "" : ", ") + std::string(d.name);
            Say(Message, MessageSize, "'" + std::string(Effect) + "' is not an effect (" + names + ")");
            return VXS_STATUS_BAD_DOCUMENT;
        }
        // Keeps the index returned below within int32_t; throwing bad_alloc reuses the
        // out-of-memory path of the handler.
        if (Style->data.effects.size() >= static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
        Style->data.effects.push_back(DefaultEffect(*def));
        // Cache entries are matched by size and cap alone, so pads worked out before this change
        // would still be found if they were not dropped.
        Style->pads.Clear();
        if (Index) *Index = static_cast<int32_t>(Style->data.effects.size() - 1);
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_SetOption(VXS_Style* Style, int32_t Index, const char* Name, const char* Value,
                                         char* Message, int32_t MessageSize) {
    Say(Message, MessageSize, "");
    if (!Style || !Name || !Value) {
        Say(Message, MessageSize, "Style, Name and Value must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    // -1 is let through to SetOptionText. The Index >= 0 test has to come before the cast, since
    // -1 as a size_t would be larger than any effect count and be refused.
    if (Index < -1 || (Index >= 0 && static_cast<std::size_t>(Index) >= Style->data.effects.size())) {
        Say(Message, MessageSize, "Index " + std::to_string(Index) + " is neither -1 nor an effect's");
        return VXS_STATUS_INVALID_PARAMETER;
    }
    try {
        StyleData copy = Style->data;  // unchanged on failure
        std::string message;
        if (!SetOptionText(copy, Index, Name, Value, message)) {
            Say(Message, MessageSize, message);
            return VXS_STATUS_BAD_DOCUMENT;
        }
        // The edited copy replaces the style's data only after SetOptionText has succeeded, and
        // the pads are dropped only then too, so a refused value costs no cached work.
        Style->data = std::move(copy);
        Style->pads.Clear();
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_GetOption(const VXS_Style* Style, int32_t Index, const char* Name, char* Text,
                                         int32_t Capacity, int32_t* Length) {
    // A null Text is accepted with Capacity 0, the length query of GiveText. A negative Capacity
    // gets past this test and is refused below.
    if (!Style || !Name || !Length || (!Text && Capacity > 0)) return VXS_STATUS_NULL_REFERENCE;
    if (Index < -1 || (Index >= 0 && static_cast<std::size_t>(Index) >= Style->data.effects.size()))
        return VXS_STATUS_INVALID_PARAMETER;
    if (Capacity < 0) return VXS_STATUS_INVALID_PARAMETER;
    try {
        std::string out;
        if (!GetOptionText(Style->data, Index, Name, out)) return VXS_STATUS_BAD_DOCUMENT;
        return GiveText(out, Text, Capacity, Length);
    } catch (const std::bad_alloc&) {
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_CountEffects(const VXS_Style* Style, int32_t* Count) {
    if (!Style || !Count) return VXS_STATUS_NULL_REFERENCE;
    *Count = static_cast<int32_t>(Style->data.effects.size());
    return VXS_STATUS_OK;
}

VXS_API VXS_Status VXS_CALL VXS_SetPattern(VXS_Style* Style, int32_t Index, const uint8_t* Pixels, int32_t Width,
                                          int32_t Height, int32_t Stride) {
    if (!Style || !Pixels) return VXS_STATUS_NULL_REFERENCE;
    if (Index < 0 || static_cast<std::size_t>(Index) >= Style->data.effects.size()) return VXS_STATUS_INVALID_PARAMETER;
    Effect& e = Style->data.effects[static_cast<std::size_t>(Index)];
    // Width is tested first, so the division cannot be by zero. The integer quotient accepts
    // strides from 4 * Width up to just under 5 * Width: for Width 10, 40 to 49 pass while 39 and
    // 50 are refused, as are negative strides.
    if (e.def->OptionIndex("pattern") < 0 || Width < 1 || Height < 1 || Stride / Width != 4)
        return VXS_STATUS_INVALID_PARAMETER;
    try {
        // Rows are copied without their padding, so the stored pattern has 4 * Width bytes a row
        // whatever the Stride. The effect changes only after the whole copy exists, so running out
        // of memory keeps the old pattern.
        std::vector<uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 4);
        for (int32_t y = 0; y < Height; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * Width * 4], Pixels + static_cast<std::ptrdiff_t>(y) * Stride,
                        static_cast<std::size_t>(Width) * 4);
        e.patternPixels = std::move(pixels);
        e.patternWidth = Width;
        e.patternHeight = Height;
        Style->pads.Clear();
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        return VXS_STATUS_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        // A vector throws length_error, not bad_alloc, when asked for more elements than it can
        // ever hold; callers see both as out of memory.
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_WriteStyle(const VXS_Style* Style, char* Text, int32_t Capacity, int32_t* Length) {
    if (!Style || !Length || (!Text && Capacity > 0)) return VXS_STATUS_NULL_REFERENCE;
    if (Capacity < 0) return VXS_STATUS_INVALID_PARAMETER;
    try {
        return GiveText(WriteDocument(Style->data), Text, Capacity, Length);
    } catch (const std::bad_alloc&) {
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_GetPaddedSize(const VXS_Style* Style, int32_t Width, int32_t Height, int32_t Pad,
                                             int32_t* OutWidth, int32_t* OutHeight, int32_t* OffsetX,
                                             int32_t* OffsetY) {
    if (!Style || !OutWidth || !OutHeight || !OffsetX || !OffsetY) return VXS_STATUS_NULL_REFERENCE;
    if (Width < 1 || Height < 1 || Pad < VXS_PAD_AUTO) return VXS_STATUS_INVALID_PARAMETER;
    try {
        Pads pads;
        // A nonzero status is returned as it is. The four outputs are written only after both
        // steps succeed, so a failure leaves them unchanged.
        if (VX_Status s = CachedPads(Style->data, &Style->pads, Width, Height, Pad, pads)) return s;
        int32_t w = 0, h = 0;
        if (VX_Status s = PaddedSize(Width, Height, pads, w, h)) return s;
        *OutWidth = w;
        *OutHeight = h;
        *OffsetX = pads.left;
        *OffsetY = pads.top;
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API VXS_Status VXS_CALL VXS_Render(const VXS_Style* Style, const uint8_t* Src, int32_t Width, int32_t Height,
                                      int32_t Stride, const uint8_t* Alpha, int32_t Pad, uint8_t* Dest,
                                      int32_t DestWidth, int32_t DestHeight, int32_t DestStride,
                                      const uint8_t* Backdrop, int32_t BackdropStride, int32_t BackdropX,
                                      int32_t BackdropY, char* Message, int32_t MessageSize) {
    Say(Message, MessageSize, "");
    if (!Style || !Src || !Dest) {
        Say(Message, MessageSize, "Style, Src and Dest must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    try {
        std::string message;
        // One thread draws on the serial path itself; more, through a pool of
        // this render's own (its workers start only when a pass splits).
        const int32_t threads = ResolveThreads(Style->threads);
        // Declared outside the if because args keeps a pointer to the pool: it has to live until
        // Render returns, and is destroyed on each way out of this block.
        std::optional<ThreadPool> pool;
        if (threads > 1) pool.emplace(threads);
        // Members are filled by position, and many neighbours are plain int32_t, so a swapped pair
        // would compile without complaint; keep this list in the order RenderArgs declares.
        const RenderArgs args{Src,      Width,          Height,    Stride,     Alpha,
                              Pad,      Dest,           DestWidth, DestHeight, DestStride,
                              Backdrop, BackdropStride, BackdropX, BackdropY,  pool ? &*pool : &tessary::Serial()};
        const VX_Status s = Render(Style->data, args, message, &Style->pads);
        if (s != VX_STATUS_OK) Say(Message, MessageSize, message);
        return s;
    } catch (const std::bad_alloc&) {
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

// Null is accepted, since deleting a null pointer does nothing.
VXS_API void VXS_CALL VXS_FreeStyle(VXS_Style* Style) { delete Style; }

VXS_API VXS_Status VXS_CALL VXS_SetThreads(VXS_Style* Style, int32_t Threads) {
    if (!Style) return VXS_STATUS_NULL_REFERENCE;
    if (Threads < 0) return VXS_STATUS_INVALID_PARAMETER;
    // Too large a count is lowered to kMaxThreads, not refused. 0 is stored as given, and
    // ResolveThreads turns the stored value into a count at each render.
    Style->threads = std::min(Threads, kMaxThreads);
    return VXS_STATUS_OK;
}

VXS_API VXS_Status VXS_CALL VXS_ParseColor(const char* Text, int32_t AllowAlpha, uint8_t Rgba[4], char* Message,
                                          int32_t MessageSize) {
    Say(Message, MessageSize, "");
    // As a parameter, Rgba[4] is only a pointer, so it can be null and the compiler does not
    // enforce the four bytes.
    if (!Text || !Rgba) {
        Say(Message, MessageSize, "Text and Rgba must not be null");
        return VXS_STATUS_NULL_REFERENCE;
    }
    try {
        std::string why;
        if (!ParseColor(Text, AllowAlpha != 0, Rgba, why)) {
            Say(Message, MessageSize, why);
            return VXS_STATUS_BAD_DOCUMENT;
        }
        return VXS_STATUS_OK;
    } catch (const std::bad_alloc&) {
        Say(Message, MessageSize, "out of memory");
        return VXS_STATUS_OUT_OF_MEMORY;
    }
}

VXS_API const char* VXS_CALL VXS_DescribeEffects(void) {
    try {
        return DescribeText().c_str();
    } catch (...) {
        // No exception may cross into a C caller, so a failure while the text is being built comes
        // back as null.
        return nullptr;
    }
}

}  // extern "C"
