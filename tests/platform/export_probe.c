/* SPDX-License-Identifier: Apache-2.0 */
/* Fixture library: _Probe_20 is linked under this placeholder and renamed to "_Probe@20". */
#define PROBE_EXPORT __attribute__((visibility("default")))

PROBE_EXPORT int _Probe_20(int x) {
    return x + 20;
}

PROBE_EXPORT int Plain(void) {
    return 7;
}
