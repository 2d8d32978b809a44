// Parse only, with tle.js: reads a file of three-line element sets and
// reads each set's elements through the library's public getters; nothing
// is propagated. Prints the number of sets parsed.
//
//   node tle_js_parse.cjs sets.tle
'use strict';
const fs = require('fs');
const tle = require('tle.js');

const lines = fs.readFileSync(process.argv[2], 'latin1').split(/\r?\n/);
let sets = 0;
let sink = 0;
for (let i = 1; i + 1 < lines.length; i++) {
  if (!lines[i].startsWith('1 ') || !lines[i + 1].startsWith('2 ')) continue;
  const set = [lines[i - 1], lines[i], lines[i + 1]];
  tle.parseTLE(set);
  sink += tle.getCatalogNumber(set) + tle.getEpochYear(set) + tle.getEpochDay(set) + tle.getTleSetNumber(set) +
          tle.getInclination(set) + tle.getRightAscension(set) + tle.getEccentricity(set) + tle.getPerigee(set) +
          tle.getMeanAnomaly(set) + tle.getMeanMotion(set) + tle.getFirstTimeDerivative(set) +
          tle.getRevNumberAtEpoch(set);
  sets++;
  if (sets % 1000 === 0) tle.clearTLEParseCache();  // keeps the library's cache from growing with the file
  i += 1;
}
// The elements are used, so that no engine can leave their reading out.
if (!Number.isFinite(sink)) console.error('some element did not read as a number');
console.log(`${sets} sets`);
