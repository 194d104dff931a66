# SPDX-License-Identifier: Apache-2.0
"""GetXml of the small record through zeep, a fixed number of times, printing calls/s.

    python3 zeep_calls.py WSDL ENDPOINT CALLS

The client is made once from the WSDL file (not timed). Each call opens a connection of its
own: the reply says "Connection: close" and the server closes it.
"""
import sys
import time

import zeep

WARM_UP_CALLS = 200


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: zeep_calls.py WSDL ENDPOINT CALLS")
    wsdl, endpoint, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
    client = zeep.Client(wsdl)
    service = client.create_service("{urn:wsORDO}BaseEMRServiceSoap", endpoint)
    if not service.GetXml(bstrResidenceNo="ZY2024001", lngType="2"):
        sys.exit("zeep_calls.py: the call gave no record")
    # Untimed calls first, as the other clients get.
    for _ in range(WARM_UP_CALLS):
        service.GetXml(bstrResidenceNo="ZY2024001", lngType="2")
    start = time.perf_counter()
    for _ in range(calls):
        service.GetXml(bstrResidenceNo="ZY2024001", lngType="2")
    print("calls/s: %.0f" % (calls / (time.perf_counter() - start)))


if __name__ == "__main__":
    main()
