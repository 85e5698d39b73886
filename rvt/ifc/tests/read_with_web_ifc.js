// Reads an IFC file with web-ifc and fails on any parse error or any entity
// that the reader does not know. Usage: node read_with_web_ifc.js <node_modules dir> <file.ifc>
const fs = require('fs');
const path = require('path');
const WebIFC = require(path.resolve(process.argv[2], 'web-ifc'));

async function main() {
  const file = process.argv[3];
  const text = fs.readFileSync(file, 'latin1');
  const api = new WebIFC.IfcAPI();
  const errors = [];
  const origError = console.error;
  console.error = (...a) => { errors.push(a.join(' ')); };
  await api.Init();
  api.SetLogLevel(WebIFC.LogLevel.LOG_LEVEL_WARN);
  const model = api.OpenModel(new Uint8Array(fs.readFileSync(file)));
  const data = text.slice(text.indexOf('\nDATA;\n'), text.lastIndexOf('\nENDSEC;'));
  const expected = data.split('\n').filter(l => l.startsWith('#')).length;
  const ids = api.GetAllLines(model);
  if (ids.size() !== expected) errors.push(`read ${ids.size()} of ${expected} entities`);
  for (let i = 0; i < ids.size(); i++) {
    const id = ids.get(i);
    const type = api.GetLineType(model, id);
    const name = api.GetNameFromTypeCode(type);
    if (!name) { errors.push(`#${id}: unknown entity type ${type}`); continue; }
    try { api.GetLine(model, id, false); } catch (e) { errors.push(`#${id} ${name}: ${e}`); }
  }
  api.CloseModel(model);
  console.error = origError;
  if (errors.length) { console.error(errors.join('\n')); process.exit(1); }
  console.log(`ok: ${ids.size()} entities`);
}
main().catch(e => { console.error(String(e)); process.exit(1); });
