#!/usr/bin/env node
// SPDX-License-Identifier: Apache-2.0
'use strict';
// Sample record service: the three record services of records.wsdl.template on one HTTP
// server (HTTPS with --tls-cert and --tls-key), on loopback only, for a bounded time.
//
//   node server.js --port PORT [--host 127.0.0.1] [--lifetime SECONDS] [--namespace URI]
//                  [--stop-on-stdin-eof] [--tls-cert FILE --tls-key FILE]
//
// Prints "ready <port>" on stdout once it listens; nothing else goes to stdout.

const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const path = require('node:path');
const tls = require('node:tls');
const soap = require('soap');
const { SERVICE_NAMES, loadSampleData, createServices } = require('./services');

const DEFAULTS = { host: '127.0.0.1', lifetime: 300, namespace: 'urn:wsORDO' };
const MAX_LIFETIME_SECONDS = 86400;
const SERVICE_PATH = '/wsORDO/wsORDO.dll';
const USAGE =
  'usage: node server.js --port PORT [--host 127.0.0.1] [--lifetime SECONDS] ' +
  '[--namespace URI] [--stop-on-stdin-eof] [--tls-cert FILE --tls-key FILE]';

function fail(message, code = 2) {
  process.stderr.write(`${message}\n`);
  process.exit(code);
}

function parseArgs(argv) {
  const options = { ...DEFAULTS, port: undefined, stopOnStdinEof: false, tlsCert: undefined, tlsKey: undefined };
  const valued = {
    '--port': 'port',
    '--host': 'host',
    '--lifetime': 'lifetime',
    '--namespace': 'namespace',
    '--tls-cert': 'tlsCert',
    '--tls-key': 'tlsKey',
  };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--stop-on-stdin-eof') {
      options.stopOnStdinEof = true;
    } else if (arg in valued && i + 1 < argv.length) {
      options[valued[arg]] = argv[++i];
    } else {
      fail(`unexpected argument: ${arg}\n${USAGE}`);
    }
  }
  const port = Number(options.port);
  if (options.port === undefined || !/^\d+$/.test(options.port) || port > 65535) {
    fail(`--port needs a number from 0 to 65535\n${USAGE}`);
  }
  // Loopback only: the service holds nothing that may leave this machine.
  if (!net.isIPv4(options.host) || !options.host.startsWith('127.')) {
    fail('--host must be an IPv4 address in 127.0.0.0/8');
  }
  const lifetime = Number(options.lifetime);
  if (!(lifetime > 0 && lifetime <= MAX_LIFETIME_SECONDS)) {
    fail(`--lifetime needs a number of seconds above 0, at most ${MAX_LIFETIME_SECONDS}`);
  }
  if (options.namespace === '') fail('--namespace must not be empty');
  // One without the other would silently serve plain HTTP where TLS was asked for.
  if ((options.tlsCert === undefined) !== (options.tlsKey === undefined)) {
    fail(`--tls-cert and --tls-key go together\n${USAGE}`);
  }
  return { ...options, port, lifetime };
}

// Reads the PEM files up front, so a wrong path or a key that does not fit the certificate is
// a bad option (exit 2) rather than a failure on the first connection.
function tlsOptions(options) {
  if (options.tlsCert === undefined) return undefined;
  const read = (file, what) => {
    try {
      return fs.readFileSync(file);
    } catch (err) {
      return fail(`cannot read the ${what} ${file}: ${err.message}`);
    }
  };
  const settings = {
    cert: read(options.tlsCert, 'certificate'),
    key: read(options.tlsKey, 'key'),
    // The library speaks TLS 1.2 and later only; the service offers nothing older.
    minVersion: 'TLSv1.2',
  };
  try {
    tls.createSecureContext(settings);
  } catch (err) {
    fail(`cannot use --tls-cert ${options.tlsCert} with --tls-key ${options.tlsKey}: ${err.message}`);
  }
  return settings;
}

function escapeAttribute(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function renderWsdl(namespace, endpoint) {
  const template = fs.readFileSync(path.join(__dirname, 'records.wsdl.template'), 'utf8');
  return template
    .replaceAll('{{NAMESPACE}}', escapeAttribute(namespace))
    .replaceAll('{{ENDPOINT}}', escapeAttribute(endpoint));
}

// One SOAP server per handler. The stack picks a request's binding by the URL path alone, and
// all three services share one path (the handler is in the query), so each server keeps only
// its own service of the shared WSDL.
function createSoapServer(name, wsdlText, services) {
  const wsdl = new soap.WSDL(wsdlText, '', {});
  // Parameter values are taken exactly as sent, leading and trailing blanks included.
  wsdl.options.preserveWhitespace = true;
  return new Promise((resolve, reject) => {
    const options = {
      suppressStack: true,
      callback: (err, server) => {
        if (err) return reject(err);
        for (const other of Object.keys(wsdl.definitions.services)) {
          if (other !== name) delete wsdl.definitions.services[other];
        }
        resolve(server);
      },
    };
    new soap.Server(null, SERVICE_PATH, services, wsdl, options);
  });
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function sendText(res, status, text, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  res.end(`${text}\n`);
}

// Dispatches "/wsORDO/wsORDO.dll?Handler=NAME" to the service NAME, and GET of the path with
// "?wsdl" or of a service's URL with "&wsdl" to the WSDL; everything else is 404.
function createFront(soapServers, wsdlText) {
  return async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      if (url.pathname !== SERVICE_PATH) return sendText(res, 404, 'not found');
      const service = soapServers.get(url.searchParams.get('Handler'));
      // The description is served at the path and at each service's URL with a wsdl
      // parameter ("?Handler=NAME&wsdl"), where a client asks a service for its own.
      const asksForWsdl = url.search === '?wsdl' || (service && url.searchParams.has('wsdl'));
      if (req.method === 'GET' && asksForWsdl) {
        res.writeHead(200, { 'Content-Type': 'text/xml; charset=utf-8' });
        return res.end(wsdlText);
      }
      if (!service) return sendText(res, 404, 'not found');
      if (req.method !== 'POST') return sendText(res, 405, 'method not allowed', { Allow: 'POST' });
      const body = await readBody(req);
      const reply = await service.processRequest(body, {
        method: req.method,
        url: req.url,
        headers: req.headers,
      });
      // Written without Content-Length, so Node sends the reply with the chunked coding.
      res.writeHead(reply.statusCode, reply.headers);
      res.write(reply.body);
      res.end();
    } catch (err) {
      if (!res.headersSent) sendText(res, 500, String(err && err.message));
      else res.destroy();
    }
  };
}

function installStops(server, options) {
  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    server.close(() => process.exit(0));
    server.closeAllConnections();
    setTimeout(() => process.exit(0), 1000).unref();
  };
  setTimeout(stop, options.lifetime * 1000);
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (options.stopOnStdinEof) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const secure = tlsOptions(options);
  const services = createServices(loadSampleData());
  const soapServers = new Map();
  let front = (req, res) => sendText(res, 503, 'starting');
  const handle = (req, res) => front(req, res);
  const server = secure ? https.createServer(secure, handle) : http.createServer(handle);
  installStops(server, options);
  server.on('error', (err) => fail(`cannot listen on ${options.host}:${options.port}: ${err.message}`, 1));
  await new Promise((resolve) => server.listen(options.port, options.host, resolve));

  const { port } = server.address();
  const scheme = secure ? 'https' : 'http';
  const wsdlText = renderWsdl(options.namespace, `${scheme}://${options.host}:${port}`);
  for (const name of SERVICE_NAMES) {
    soapServers.set(name, await createSoapServer(name, wsdlText, services));
  }
  front = createFront(soapServers, wsdlText);
  process.stdout.write(`ready ${port}\n`);
}

main().catch((err) => fail(`sample service failed: ${err && err.stack}`, 1));
