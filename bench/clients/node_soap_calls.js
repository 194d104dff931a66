// SPDX-License-Identifier: Apache-2.0
'use strict';
// GetXml of the small record through node-soap (the sample service's own SOAP stack), a fixed
// number of times one after another, printing calls/s.
//
//   NODE_PATH=sample-service/node_modules node node_soap_calls.js WSDL ENDPOINT CALLS
//
// The client is made once from the WSDL file (not timed). Each call opens a connection of its
// own: the reply says "Connection: close" and the server closes it.
const soap = require('soap');

const WARM_UP_CALLS = 200;

async function main() {
  if (process.argv.length !== 5) {
    console.error('usage: node_soap_calls.js WSDL ENDPOINT CALLS');
    process.exit(2);
  }
  const [wsdl, endpoint, callsText] = process.argv.slice(2);
  const calls = Number(callsText);
  const client = await soap.createClientAsync(wsdl, { endpoint });
  const args = { bstrResidenceNo: 'ZY2024001', lngType: '2' };
  const call = () => client.GetXmlAsync(args);
  const [first] = await call();
  if (!first || !first.GetXmlResult) throw new Error('the call gave no record');
  // Untimed calls first, so the timed ones run on optimised code.
  for (let done = 0; done < WARM_UP_CALLS; ++done) {
    await call();
  }
  const start = process.hrtime.bigint();
  for (let done = 0; done < calls; ++done) {
    await call();
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`calls/s: ${(calls / seconds).toFixed(0)}`);
}

main().catch((error) => {
  console.error(`node_soap_calls.js: ${error.message}`);
  process.exit(1);
});
