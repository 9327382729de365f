/* A C host linked against the import library: the undecorated imports bind
   at load time and the call follows the standard 32-bit convention. */
#include <stdio.h>

#include "tessary.h"

int main(void) {
    const uint8_t pixel[4] = {10, 20, 30, 99};
    uint8_t alpha = 0;
    uint8_t table[256] = {0};
    VX_Status s = VX_GetAlphaChannel(pixel, &alpha, 1, 1, 4);
    VX_GetCurveTable(-1, table); /* unknown preset: writes nothing */
    if (s != VX_STATUS_OK || alpha != 99 || table[255] != 0) {
        printf("import link: status %d alpha %d\n", (int)s, (int)alpha);
        return 1;
    }
    printf("import link: ok\n");
    return 0;
}
