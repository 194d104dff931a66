// SPDX-License-Identifier: Apache-2.0
'use strict';
// Talks to the sample record service with the exact request bytes the library sends, over a
// plain socket, and checks the reply the way the library reads it.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.join(__dirname, '..');
const SERVER = path.join(ROOT, 'server.js');
const WAIT_MS = 10000;

function sampleDocument(relativePath) {
  return fs.readFileSync(path.join(ROOT, 'data', relativePath), 'utf8').replace(/\n$/, '');
}

// Starts the server; resolves with { child, port } once it has printed "ready <port>".
function startServer(extraArgs = []) {
  const args = [SERVER, '--port', '0', '--lifetime', '60', '--stop-on-stdin-eof', ...extraArgs];
  const child = spawn(process.execPath, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`no ready line; stderr: ${err}`)), WAIT_MS);
    child.stderr.on('data', (d) => (err += d));
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^ready (\d+)\n/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, port: Number(m[1]) });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`server exited with ${code}; stderr: ${err}`));
    });
  });
}

function stopServer(child) {
  if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM');
}

function waitForExit(child) {
  return new Promise((resolve, reject) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    const timer = setTimeout(() => {
      process.kill(child.pid, 'SIGKILL');
      reject(new Error('server did not stop by itself'));
    }, WAIT_MS);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

// The request exactly as the library writes it: method element in the default namespace,
// parameters unprefixed and in name order, a CR LF after the body that Content-Length leaves out.
function libraryEnvelope({ method, params, namespace = 'urn:wsORDO' }) {
  const parameters = params.map(([name, value]) => `<${name}>${value}</${name}>`).join('');
  return (
    '<?xml version="1.0" encoding="UTF-8" standalone="no" ?>' +
    '<soap:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" ' +
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" ' +
    'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">' +
    `<soap:Body><${method} xmlns="${namespace}">${parameters}</${method}></soap:Body></soap:Envelope>`
  );
}

function libraryRequest({ port, handler, method, params, namespace = 'urn:wsORDO' }) {
  const body = libraryEnvelope({ method, params, namespace });
  const head =
    `POST /wsORDO/wsORDO.dll?Handler=${handler} HTTP/1.1\r\n` +
    `Host: 127.0.0.1:${port}\r\n` +
    'Content-Type: text/xml; charset=utf-8\r\n' +
    `Content-Length: ${Buffer.byteLength(body)}\r\n` +
    `SOAPAction: "${namespace}/${method}"\r\n` +
    '\r\n';
  return Buffer.from(`${head}${body}\r\n`, 'utf8');
}

// Sends the bytes, half-closes, and collects everything up to the server's close, so a stray
// second reply (say, to the trailing CR LF) would show up after the first.
function exchange(port, bytes) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = net.connect(port, '127.0.0.1', () => socket.end(bytes));
    socket.setTimeout(WAIT_MS, () => socket.destroy(new Error('reply timed out')));
    socket.on('data', (c) => chunks.push(c));
    socket.on('end', () => resolve(Buffer.concat(chunks)));
    socket.on('error', reject);
  });
}

// One HTTP/1.1 reply that must fill the received bytes exactly; the chunked coding is decoded.
function parseReply(bytes) {
  const text = bytes.toString('latin1');
  const headEnd = text.indexOf('\r\n\r\n');
  assert.notEqual(headEnd, -1, 'reply has a header block');
  const [statusLine, ...headerLines] = text.slice(0, headEnd).split('\r\n');
  const status = Number(/^HTTP\/1\.1 (\d{3}) /.exec(statusLine)[1]);
  const headers = Object.fromEntries(
    headerLines.map((l) => [l.slice(0, l.indexOf(':')).toLowerCase(), l.slice(l.indexOf(':') + 1).trim()]),
  );
  let rest = bytes.subarray(headEnd + 4);
  let body;
  if (/chunked/i.test(headers['transfer-encoding'] || '')) {
    const parts = [];
    for (;;) {
      const lineEnd = rest.indexOf('\r\n');
      const size = parseInt(rest.subarray(0, lineEnd).toString('latin1'), 16);
      rest = rest.subarray(lineEnd + 2);
      if (size === 0) break;
      parts.push(rest.subarray(0, size));
      assert.equal(rest.subarray(size, size + 2).toString('latin1'), '\r\n');
      rest = rest.subarray(size + 2);
    }
    assert.equal(rest.toString('latin1'), '\r\n', 'nothing follows the last chunk');
    body = Buffer.concat(parts);
  } else {
    const length = Number(headers['content-length']);
    assert.equal(rest.length, length, 'body fills Content-Length exactly');
    body = rest;
  }
  return { status, headers, body: body.toString('utf8') };
}

function unescapeXml(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#\d+|lt|gt|amp|quot|apos);/g, (_, e) => {
    const named = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
    if (e in named) return named[e];
    return String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
  });
}

const ENVELOPE_START =
  /^<soap:Envelope xmlns:soap="http:\/\/schemas\.xmlsoap\.org\/soap\/envelope\/"[^>]*>/;

// The reply as the library reads it: parsing starts at the first "<soap:Envelope"; the one
// soap:Body has exactly one child (no white space beside it), the response element, whose
// first child's text is the result. The result is escaped text, so it holds no "<".
function firstReturnValue(body, method) {
  const envelope = body.slice(body.indexOf('<soap:Envelope'));
  assert.match(envelope, ENVELOPE_START);
  const shape = new RegExp(
    `^<soap:Envelope [^>]*><soap:Body><((?:\\w+:)?${method}Response)(?: [^>]*)?>` +
      `<((?:\\w+:)?${method}Result)>([^<]*)</\\2></\\1></soap:Body></soap:Envelope>$`,
  );
  const m = shape.exec(envelope);
  assert.ok(m, `compact ${method} reply expected, got: ${envelope.slice(0, 300)}`);
  return unescapeXml(m[3]);
}

function faultString(body) {
  const envelope = body.slice(body.indexOf('<soap:Envelope'));
  assert.match(envelope, ENVELOPE_START);
  const m = /<soap:Body><soap:Fault><faultcode>soap:Client<\/faultcode><faultstring>([^<]*)<\/faultstring><\/soap:Fault><\/soap:Body>/.exec(
    envelope,
  );
  assert.ok(m, `SOAP 1.1 fault expected, got: ${envelope}`);
  return m[1];
}

const BASE = 'BaseEMRService';
const TEMPERATURE = 'wstemperatureService';
const REPORTS = 'LisPacsService';

const SIX_METHODS = [
  {
    handler: BASE,
    method: 'GetXml',
    params: [['bstrResidenceNo', 'R1001'], ['lngType', '2']],
    file: 'base/R1001-2.xml',
    starts: '<root>',
  },
  {
    handler: BASE,
    method: 'GetTemplateXml',
    params: [['bstrResidenceNo', 'R1002'], ['lngTemplate', '5']],
    file: 'templates/5.xml',
    starts: '<?xml version="1.0" encoding="utf-16"?>',
  },
  {
    handler: TEMPERATURE,
    method: 'GetEntireRecord',
    params: [['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10001'], ['lngWeek', '1']],
    file: 'temperature/R1001-week-1.xml',
    contains: '<intime>2026-12-01</intime>',
  },
  {
    handler: TEMPERATURE,
    method: 'GetDayRecord',
    params: [['bstrDate', '2026-12-01'], ['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10001']],
    file: 'temperature/R1001-day-2026-12-01.xml',
    starts: '<root>',
    contains: "患者诉'胸口发紧'较前缓解，第２次",
  },
  {
    handler: REPORTS,
    method: 'GetLisReport',
    params: [['bstrEventNo', 'R1002'], ['bstrPatientID', 'P10002']],
    file: 'lis/R1002.xml',
    contains: '<item code="CRP" name="C反应蛋白"',
  },
  {
    handler: REPORTS,
    method: 'GetPacsReport',
    params: [['bstrEventNo', 'R1003'], ['bstrPatientID', 'P10003']],
    file: 'pacs/R1003.xml',
    contains: '<impression>符合急性阑尾炎声像图表现。</impression>',
  },
  {
    // A patient without a chart yet: a document with no intime element.
    handler: TEMPERATURE,
    method: 'GetEntireRecord',
    params: [['bstrEventNo', 'R1004'], ['bstrPatientID', 'P10004'], ['lngWeek', '1']],
    file: 'temperature/R1004-week-1.xml',
    lacks: '<intime>',
  },
];

const FAULTS = [
  ['unknown residence number', BASE, 'GetXml', [['bstrResidenceNo', 'R9999'], ['lngType', '2']], '未找到病人记录'],
  ['unknown record type', BASE, 'GetXml', [['bstrResidenceNo', 'R1004'], ['lngType', '1']], '未找到该类型的病历'],
  // Values are matched as sent: a blank before the type is not stripped.
  ['record type with a blank', BASE, 'GetXml', [['bstrResidenceNo', 'R1001'], ['lngType', ' 2']], '未找到该类型的病历'],
  ['unknown template', BASE, 'GetTemplateXml', [['bstrResidenceNo', 'R1001'], ['lngTemplate', '3']], '未找到病历模板'],
  [
    'patient ID of another patient',
    REPORTS,
    'GetLisReport',
    [['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10002']],
    '未找到病人记录',
  ],
  [
    'day without a chart',
    TEMPERATURE,
    'GetDayRecord',
    [['bstrDate', '2026-12-09'], ['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10001']],
    '未找到该日体温记录',
  ],
  [
    'empty date',
    TEMPERATURE,
    'GetDayRecord',
    [['bstrDate', ''], ['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10001']],
    '未找到该日体温记录',
  ],
  ['patient without reports', REPORTS, 'GetPacsReport', [['bstrEventNo', 'R1004'], ['bstrPatientID', 'P10004']], '未找到检查报告'],
];

test('sample record service', async (t) => {
  const { child, port } = await startServer();
  t.after(() => stopServer(child));

  for (const c of SIX_METHODS) {
    await t.test(`${c.method} ${c.params.map((p) => p[1]).join(' ')}`, async () => {
      const reply = parseReply(await exchange(port, libraryRequest({ port, ...c })));
      assert.equal(reply.status, 200);
      assert.match(reply.headers['content-type'], /^text\/xml/);
      const document = firstReturnValue(reply.body, c.method);
      assert.equal(document, sampleDocument(c.file));
      if (c.starts) assert.ok(document.startsWith(c.starts), document.slice(0, 60));
      if (c.contains) assert.ok(document.includes(c.contains));
      if (c.lacks) assert.ok(!document.includes(c.lacks));
    });
  }

  for (const [name, handler, method, params, message] of FAULTS) {
    await t.test(`fault: ${name}`, async () => {
      const reply = parseReply(await exchange(port, libraryRequest({ port, handler, method, params })));
      assert.equal(reply.status, 500);
      assert.equal(faultString(reply.body), message);
    });
  }

  await t.test('a method of another handler is a fault, not an answer', async () => {
    const params = [['bstrEventNo', 'R1001'], ['bstrPatientID', 'P10001']];
    const reply = parseReply(await exchange(port, libraryRequest({ port, handler: BASE, method: 'GetLisReport', params })));
    assert.equal(reply.status, 500);
    assert.match(reply.body, /<soap:Envelope [^>]*><soap:Body><soap:Fault>/);
  });

  for (const target of [
    '/wsORDO/wsORDO.dll?Handler=NoSuchService',
    '/wsORDO/wsORDO.dll?Handler=baseemrservice',
    '/wsORDO/wsORDO.dll',
    '/wsORDO/other.dll?Handler=BaseEMRService',
  ]) {
    await t.test(`404 for ${target}`, async () => {
      const request = libraryRequest({ port, handler: BASE, method: 'GetXml', params: [['bstrResidenceNo', 'R1001'], ['lngType', '2']] });
      const bytes = Buffer.from(
        request.toString('utf8').replace('/wsORDO/wsORDO.dll?Handler=BaseEMRService', target),
        'utf8',
      );
      assert.equal(parseReply(await exchange(port, bytes)).status, 404);
    });
  }

  await t.test('GET ?wsdl gives the WSDL of all three services', async () => {
    const request = `GET /wsORDO/wsORDO.dll?wsdl HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
    const reply = parseReply(await exchange(port, Buffer.from(request)));
    assert.equal(reply.status, 200);
    assert.match(reply.body, /targetNamespace="urn:wsORDO"/);
    assert.match(reply.body, /soapAction="urn:wsORDO\/GetDayRecord"/);
    for (const name of [BASE, TEMPERATURE, REPORTS]) {
      assert.ok(reply.body.includes(`location="http://127.0.0.1:${port}/wsORDO/wsORDO.dll?Handler=${name}"`));
    }
  });

  // emrclient check asks each service's own URL for its description.
  for (const name of [BASE, TEMPERATURE, REPORTS]) {
    await t.test(`GET ?Handler=${name}&wsdl gives the WSDL`, async () => {
      const request = `GET /wsORDO/wsORDO.dll?Handler=${name}&wsdl HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
      const reply = parseReply(await exchange(port, Buffer.from(request)));
      assert.equal(reply.status, 200);
      assert.ok(reply.body.includes(`location="http://127.0.0.1:${port}/wsORDO/wsORDO.dll?Handler=${name}"`));
    });
  }

  await t.test('GET of an unknown service with &wsdl is 404', async () => {
    const request = `GET /wsORDO/wsORDO.dll?Handler=NoSuchService&wsdl HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
    assert.equal(parseReply(await exchange(port, Buffer.from(request))).status, 404);
  });
});

test('--namespace sets the service namespace', async (t) => {
  const namespace = 'urn:example:records';
  const { child, port } = await startServer(['--namespace', namespace]);
  t.after(() => stopServer(child));
  const params = [['bstrResidenceNo', 'R1003'], ['lngType', '2']];
  const reply = parseReply(await exchange(port, libraryRequest({ port, handler: BASE, method: 'GetXml', params, namespace })));
  assert.equal(reply.status, 200);
  assert.equal(firstReturnValue(reply.body, 'GetXml'), sampleDocument('base/R1003-2.xml'));
  assert.match(reply.body, /<(\w+:)?GetXmlResponse xmlns(:\w+)?="urn:example:records"/);
});

test('the server stops by itself', async (t) => {
  await t.test('at the end of its lifetime', async () => {
    const { child } = await startServer(['--lifetime', '0.5']);
    assert.equal(await waitForExit(child), 0);
  });
  await t.test('when its stdin ends', async () => {
    const { child } = await startServer();
    child.stdin.end();
    assert.equal(await waitForExit(child), 0);
  });
  await t.test('on SIGTERM', async () => {
    const { child } = await startServer();
    process.kill(child.pid, 'SIGTERM');
    assert.equal(await waitForExit(child), 0);
  });
});

test('the server refuses a host outside 127.0.0.0/8', async () => {
  for (const host of ['0.0.0.0', '192.168.1.1', 'localhost', '::1']) {
    await assert.rejects(startServer(['--host', host]), /exited with 2/);
  }
});

// A fresh CA and server certificate in a temporary directory, removed after the test.
function makeCertificates(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sample-service-tls-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  execFileSync('sh', [path.join(ROOT, 'make-certs.sh'), dir]);
  return {
    ca: fs.readFileSync(path.join(dir, 'ca.pem')),
    args: ['--tls-cert', path.join(dir, 'server.pem'), '--tls-key', path.join(dir, 'server-key.pem')],
  };
}

// One request with node's HTTPS client; resolves with the status, headers, body and the TLS
// version the connection settled on.
function httpsExchange({ port, ca, method = 'GET', target, headers = {}, body }) {
  return new Promise((resolve, reject) => {
    // A connection of its own (no pooled agent), so each request makes its own handshake.
    const options = { host: '127.0.0.1', port, method, path: target, headers, ca, agent: false, timeout: WAIT_MS };
    const req = https.request(options, (res) => {
      const protocol = res.socket.getProtocol();
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () =>
        resolve({
          status: res.statusCode,
          headers: res.headers,
          body: Buffer.concat(chunks).toString('utf8'),
          protocol,
        }),
      );
      res.on('error', reject);
    });
    req.on('timeout', () => req.destroy(new Error('reply timed out')));
    req.on('error', reject);
    req.end(body);
  });
}

test('--tls-cert and --tls-key serve the same services over HTTPS', async (t) => {
  const { ca, args } = makeCertificates(t);
  const { child, port } = await startServer(args);
  t.after(() => stopServer(child));

  await t.test('GetXml over TLS 1.2 or later', async () => {
    const c = SIX_METHODS[0];
    const body = libraryEnvelope(c);
    const reply = await httpsExchange({
      port,
      ca,
      method: 'POST',
      target: `/wsORDO/wsORDO.dll?Handler=${c.handler}`,
      headers: {
        'Content-Type': 'text/xml; charset=utf-8',
        'Content-Length': Buffer.byteLength(body),
        SOAPAction: `"urn:wsORDO/${c.method}"`,
      },
      body,
    });
    assert.equal(reply.status, 200);
    assert.match(reply.protocol, /^TLSv1\.[23]$/);
    assert.match(reply.headers['content-type'], /^text\/xml/);
    assert.equal(firstReturnValue(reply.body, c.method), sampleDocument(c.file));
  });

  await t.test('the WSDL gives https:// addresses', async () => {
    const reply = await httpsExchange({ port, ca, target: `/wsORDO/wsORDO.dll?Handler=${BASE}&wsdl` });
    assert.equal(reply.status, 200);
    assert.ok(reply.body.includes(`location="https://127.0.0.1:${port}/wsORDO/wsORDO.dll?Handler=${BASE}"`));
  });

  // The certificate is trusted through the generated CA alone, not through any system root.
  await t.test('a client without the CA refuses the server', async () => {
    await assert.rejects(
      httpsExchange({ port, ca: undefined, target: '/wsORDO/wsORDO.dll?wsdl' }),
      { code: 'UNABLE_TO_VERIFY_LEAF_SIGNATURE' },
    );
  });
});

test('the server refuses --tls-cert without --tls-key', async () => {
  await assert.rejects(startServer(['--tls-cert', SERVER]), /exited with 2/);
});
