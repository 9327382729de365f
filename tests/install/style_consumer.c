/* A host program built against an installed tessary-style: loads a preset,
   builds a style, renders both on a small layer and checks a refusal. Exit
   status 0 on success. */
#include <stdio.h>
#include <string.h>

#include <tessary_style.h>

int main(void) {
    enum { W = 12, H = 8 };
    uint8_t layer[W * H * 4];
    uint8_t out[64 * 64 * 4], before[64 * 64 * 4];
    char msg[256];
    VXS_Style* style = NULL;
    int32_t w, h, x, y, index;
    int i;
    for (i = 0; i < W * H; ++i) {
        layer[4 * i + 0] = 200; layer[4 * i + 1] = 100; layer[4 * i + 2] = 50;
        layer[4 * i + 3] = (i % W > 2 && i % W < 9 && i / W > 1 && i / W < 6) ? 255 : 0;
    }
    if (VXS_LoadPreset("sticker", &style, msg, sizeof msg) != VXS_STATUS_OK) { printf("preset: %s\n", msg); return 1; }
    if (VXS_GetPaddedSize(style, W, H, VXS_PAD_AUTO, &w, &h, &x, &y) != 0 || w > 64 || h > 64 || w <= W) {
        printf("padded size %d x %d\n", (int)w, (int)h);
        return 1;
    }
    if (VXS_Render(style, layer, W, H, 4 * W, NULL, VXS_PAD_AUTO, out, w, h, 4 * w, NULL, 0, 0, 0, msg, sizeof msg) != 0) {
        printf("render: %s\n", msg);
        return 1;
    }
    /* The white outside stroke lies just left of the shape's first column. */
    {
        const uint8_t* p = out + 4 * ((y + 3) * w + x + 2);
        if (p[0] != 255 || p[1] != 255 || p[2] != 255 || p[3] != 255) {
            printf("stroke pixel %d,%d,%d,%d\n", p[0], p[1], p[2], p[3]);
            return 1;
        }
    }
    VXS_FreeStyle(style);
    if (VXS_NewStyle(&style) != 0 || VXS_AddEffect(style, "stroke", &index, msg, sizeof msg) != 0) return 1;
    if (VXS_SetOption(style, index, "size", "300", msg, sizeof msg) != VXS_STATUS_BAD_DOCUMENT ||
        strcmp(msg, "effects[0].size: 300 is outside 1..250") != 0) {
        printf("refusal: %s\n", msg);
        return 1;
    }
    memset(out, 0x5a, sizeof out);
    memcpy(before, out, sizeof out);
    if (VXS_Render(style, layer, W, H, 4 * W, NULL, 0, out, W + 1, H, 4 * (W + 1), NULL, 0, 0, 0, msg, sizeof msg) != 1 ||
        memcmp(before, out, sizeof out) != 0) {
        printf("a wrong Dest size must be refused with Dest kept\n");
        return 1;
    }
    VXS_FreeStyle(style);
    printf("style consumer: ok\n");
    return 0;
}
