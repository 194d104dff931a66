// SPDX-License-Identifier: Apache-2.0
'use strict';
// The three record services. Every method looks its document up among the sample files
// under data/ and returns it as its one xsd:string result; what is not there is answered
// with a SOAP fault whose faultstring is a short Chinese text.

const fs = require('node:fs');
const path = require('node:path');

const SERVICE_NAMES = ['BaseEMRService', 'wstemperatureService', 'LisPacsService'];

const NOT_FOUND = {
  patient: '未找到病人记录',
  record: '未找到该类型的病历',
  template: '未找到病历模板',
  week: '未找到该周体温记录',
  day: '未找到该日体温记录',
  lis: '未找到检验报告',
  pacs: '未找到检查报告',
};

// file name without ".xml" -> document text
function loadDocuments(dir) {
  const documents = new Map();
  for (const file of fs.readdirSync(dir)) {
    if (!file.endsWith('.xml')) continue;
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    // The line break that ends the file is the file's, not the document's.
    documents.set(path.basename(file, '.xml'), text.replace(/\r?\n$/, ''));
  }
  return documents;
}

function loadSampleData(dataDir = path.join(__dirname, 'data')) {
  const patients = JSON.parse(fs.readFileSync(path.join(dataDir, 'patients.json'), 'utf8'));
  const load = (kind) => loadDocuments(path.join(dataDir, kind));
  return {
    patients,
    base: load('base'),
    templates: load('templates'),
    temperature: load('temperature'),
    lis: load('lis'),
    pacs: load('pacs'),
  };
}

// The stack turns a thrown { Fault } into a SOAP 1.1 fault; HTTP carries a fault with status 500.
function fault(text) {
  return { Fault: { faultcode: 'soap:Client', faultstring: text, statusCode: 500 } };
}

function lookUp(documents, key, missing) {
  const document = documents.get(key);
  if (document === undefined) throw fault(missing);
  return document;
}

// Parameters arrive as strings; an absent or empty-element parameter is the empty text.
function param(args, name) {
  const value = args && args[name];
  return typeof value === 'string' ? value : '';
}

function createServices(data) {
  const byResidenceNo = new Map(data.patients.map((p) => [p.residenceNo, p]));

  const knownResidence = (args) => {
    const residenceNo = param(args, 'bstrResidenceNo');
    if (!byResidenceNo.has(residenceNo)) throw fault(NOT_FOUND.patient);
    return residenceNo;
  };
  // The event number is the residence number; it must belong to the patient ID given with it.
  const knownEvent = (args) => {
    const eventNo = param(args, 'bstrEventNo');
    const patient = byResidenceNo.get(eventNo);
    if (!patient || patient.patientId !== param(args, 'bstrPatientID')) {
      throw fault(NOT_FOUND.patient);
    }
    return eventNo;
  };

  return {
    BaseEMRService: {
      BaseEMRServiceSoap: {
        GetXml(args) {
          const key = `${knownResidence(args)}-${param(args, 'lngType')}`;
          return { GetXmlResult: lookUp(data.base, key, NOT_FOUND.record) };
        },
        GetTemplateXml(args) {
          knownResidence(args);
          const key = param(args, 'lngTemplate');
          return { GetTemplateXmlResult: lookUp(data.templates, key, NOT_FOUND.template) };
        },
      },
    },
    wstemperatureService: {
      wstemperatureServiceSoap: {
        GetEntireRecord(args) {
          const key = `${knownEvent(args)}-week-${param(args, 'lngWeek')}`;
          return { GetEntireRecordResult: lookUp(data.temperature, key, NOT_FOUND.week) };
        },
        GetDayRecord(args) {
          const key = `${knownEvent(args)}-day-${param(args, 'bstrDate')}`;
          return { GetDayRecordResult: lookUp(data.temperature, key, NOT_FOUND.day) };
        },
      },
    },
    LisPacsService: {
      LisPacsServiceSoap: {
        GetLisReport(args) {
          return { GetLisReportResult: lookUp(data.lis, knownEvent(args), NOT_FOUND.lis) };
        },
        GetPacsReport(args) {
          return { GetPacsReportResult: lookUp(data.pacs, knownEvent(args), NOT_FOUND.pacs) };
        },
      },
    },
  };
}

module.exports = { SERVICE_NAMES, NOT_FOUND, loadSampleData, createServices };
