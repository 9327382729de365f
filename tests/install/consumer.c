/* A host program built against an installed Tessary: paints a colour through
   a mask over a small picture, checks the status and the bytes, and that a
   refused call leaves the destination as it was. Exit status 0 on success. */
#include <stdio.h>
#include <string.h>

#include <tessary.h>

#if !defined(TESSARY_VERSION_MAJOR) || !defined(TESSARY_VERSION_MINOR) || !defined(TESSARY_VERSION_PATCH) || \
    !defined(TESSARY_VERSION_STRING)
#error "tessary.h does not give its version"
#endif

int main(void) {
    enum { W = 4, H = 2 };
    uint8_t src[W * H * 4], dest[W * H * 4], before[W * H * 4];
    uint8_t mask[W * H];
    int i;
    for (i = 0; i < W * H; ++i) {
        src[4 * i + 0] = 10;  /* blue */
        src[4 * i + 1] = 20;  /* green */
        src[4 * i + 2] = 30;  /* red */
        src[4 * i + 3] = 200; /* alpha */
        mask[i] = (i % 2) ? 255 : 0;
    }
    /* Opaque red through the mask: covered pixels take the colour and keep
       their alpha, uncovered ones stay as they were. */
    VX_Status s = VX_FillWithColor(src, dest, mask, W, H, 4 * W, VX_BLEND_NORMAL, 100, 0, 0, 255);
    if (s != VX_STATUS_OK) {
        printf("VX_FillWithColor returned %d\n", (int)s);
        return 1;
    }
    for (i = 0; i < W * H; ++i) {
        const uint8_t* p = dest + 4 * i;
        const int covered = i % 2;
        if (p[0] != (covered ? 0 : 10) || p[1] != (covered ? 0 : 20) || p[2] != (covered ? 255 : 30) ||
            p[3] != 200) {
            printf("pixel %d is %d,%d,%d,%d\n", i, p[0], p[1], p[2], p[3]);
            return 1;
        }
    }
    /* A missing mask is refused with 3 and Dest keeps every byte. */
    memcpy(before, dest, sizeof dest);
    s = VX_FillWithColor(src, dest, NULL, W, H, 4 * W, VX_BLEND_NORMAL, 100, 0, 0, 255);
    if (s != VX_STATUS_NULL_REFERENCE || memcmp(before, dest, sizeof dest) != 0) {
        printf("null mask: status %d, destination %s\n", (int)s,
               memcmp(before, dest, sizeof dest) ? "changed" : "kept");
        return 1;
    }
    printf("consumer: ok, tessary.h %d.%d.%d (%s)\n", TESSARY_VERSION_MAJOR, TESSARY_VERSION_MINOR,
           TESSARY_VERSION_PATCH, TESSARY_VERSION_STRING);
    return 0;
}
