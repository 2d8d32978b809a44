// Parse only, with satellite.js: reads a file of three-line element sets
// and turns each into the library's satellite record (twoline2satrec);
// nothing is propagated. Prints the number of sets parsed.
//
//   node satellite_js_parse.cjs sets.tle
'use strict';
const fs = require('fs');
const satellite = require('satellite.js');

const lines = fs.readFileSync(process.argv[2], 'latin1').split(/\r?\n/);
let sets = 0;
let sink = 0;
for (let i = 1; i + 1 < lines.length; i++) {
  if (!lines[i].startsWith('1 ') || !lines[i + 1].startsWith('2 ')) continue;
  const record = satellite.twoline2satrec(lines[i], lines[i + 1]);
  sink += record.no;
  sets++;
  i += 1;
}
// The elements are used, so that no engine can leave their reading out.
if (!Number.isFinite(sink)) console.error('some element did not read as a number');
console.log(`${sets} sets`);
