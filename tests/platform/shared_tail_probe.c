/* SPDX-License-Identifier: Apache-2.0 */
/* Fixture library: the linker stores "Tail_20" as the tail of "SharedTail_20" in .dynstr. */
#define PROBE_EXPORT __attribute__((visibility("default")))

PROBE_EXPORT int SharedTail_20(void) {
    return 1;
}

PROBE_EXPORT int Tail_20(void) {
    return 2;
}
