// Reads an IFC file with web-ifc and fails on any parse error or any entity
// that the reader does not know. Usage: node read_with_web_ifc.js <node_modules dir> <file.ifc> [--sets]
// With --sets it also prints, for each object that carries property sets
// (an element through its relations, a type object through its own list),
// one line: "sets", the object's class, then its set names in the order
// read, a quantity set followed by its quantities' names in brackets, all
// separated by " | ".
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
  if (process.argv[4] === '--sets') {
    const setText = (id) => {
      const def = api.GetLine(model, id, false);
      const name = def.Name ? def.Name.value : '';
      if (api.GetLineType(model, id) !== WebIFC.IFCELEMENTQUANTITY) return name;
      const quantities = (def.Quantities || []).map(q => api.GetLine(model, q.value, false).Name.value);
      return `${name}[${quantities.join(',')}]`;
    };
    const sets = new Map();  // object id -> set texts
    const add = (object, text) => { if (!sets.has(object)) sets.set(object, []); sets.get(object).push(text); };
    const rels = api.GetLineIDsWithType(model, WebIFC.IFCRELDEFINESBYPROPERTIES);
    for (let i = 0; i < rels.size(); i++) {
      const rel = api.GetLine(model, rels.get(i), false);
      const text = setText(rel.RelatingPropertyDefinition.value);
      for (const object of rel.RelatedObjects) add(object.value, text);
    }
    for (let i = 0; i < ids.size(); i++) {
      const line = api.GetLine(model, ids.get(i), false);
      for (const set of (line && line.HasPropertySets) || []) add(ids.get(i), setText(set.value));
    }
    for (const id of [...sets.keys()].sort((a, b) => a - b))
      console.log(['sets', api.GetNameFromTypeCode(api.GetLineType(model, id)), ...sets.get(id)].join(' | '));
  }
  api.CloseModel(model);
  console.error = origError;
  if (errors.length) { console.error(errors.join('\n')); process.exit(1); }
  console.log(`ok: ${ids.size()} entities`);
}
main().catch(e => { console.error(String(e)); process.exit(1); });
