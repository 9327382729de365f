/*
 * Turns a radius into a fixed-point filter weight, vets blur arguments, and filters one line
 * forward then backward. Both passes share one running state that holds a level times 128.
 */
#include "blur_kernels.h"
#include "fmath.h"
#include "status.h"

namespace tessary {

int32_t BlurWeight(int32_t Radius) {
    const float q = static_cast<float>(-2.3 / (static_cast<double>(Radius) + 1.0));
    const float e = ExpF(q);
    // Scales the weight to 16 fraction bits: radius 3 gives about 28660, while radii 1 and 2
    // exceed 32768 and share 32767.
    int32_t a = static_cast<int32_t>((1.0f - e) * 65536.0f);
    if (a > 32768) a = 32767;
    return a;
}

VX_Status CheckBlurArguments(const uint8_t* Src, const uint8_t* Dest, int32_t Width, int32_t Height,
                             int32_t Stride, int32_t Radius, int32_t* Channels) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    if (Radius < 1) return VX_STATUS_INVALID_PARAMETER;
    const int32_t ch = ChannelCount(Stride, Width);
    if (ch != 1 && ch != 3 && ch != 4) return VX_STATUS_UNSUPPORTED_CHANNELS;
    *Channels = ch;
    return VX_STATUS_OK;
}

void BlurLine(const uint8_t* In, uint8_t* Out, int32_t N, ptrdiff_t Step, int32_t Weight,
              bool Restart, int16_t* Forward) {
    int32_t s = In[0] * 128;
    for (int32_t k = 0; k < N; ++k) {
        s = BlurStep(s, In[k * Step], Weight);
        Forward[k] = static_cast<int16_t>(s >> 7);
    }
    // Restarting drops the seven fraction bits the forward state still carries; otherwise the
    // backward run continues with them.
    if (Restart) s = Forward[N - 1] * 128;
    for (int32_t k = N - 1; k >= 0; --k) {
        s = BlurStep(s, Forward[k], Weight);
        Out[k * Step] = static_cast<uint8_t>(s >> 7);
    }
}

}  // namespace tessary
