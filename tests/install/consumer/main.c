/* SPDX-License-Identifier: Apache-2.0 */
/* A host program built against the installed package. */
#include <emrclient/emrclient.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    char buffer[64];
    int32_t code = GetXidData("<t xid=\"5\">12</t>", "5", buffer);
    if (code != 1 || strcmp(buffer, "12") != 0) {
        fprintf(stderr, "GetXidData gave %d\n", (int)code);
        return 1;
    }
    puts(buffer);
    return 0;
}
