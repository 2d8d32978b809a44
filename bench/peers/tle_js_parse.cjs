// Parse only, with tle.js: reads a file of three-line element sets and
// reads each set's elements through the library's public getters; nothing
// is propagated. Prints the number of sets parsed.
//
//   node tle_js_parse.cjs sets.tle
'use strict';
const tle = require('tle.js');
const {forEachSet, report} = require('./set_file.cjs');

let sink = 0;
const sets = forEachSet(process.argv[2], (name, line1, line2, number) => {
  const set = [name, line1, line2];
  tle.parseTLE(set);
  sink += tle.getCatalogNumber(set) + tle.getEpochYear(set) + tle.getEpochDay(set) + tle.getTleSetNumber(set) +
          tle.getInclination(set) + tle.getRightAscension(set) + tle.getEccentricity(set) + tle.getPerigee(set) +
          tle.getMeanAnomaly(set) + tle.getMeanMotion(set) + tle.getFirstTimeDerivative(set) +
          tle.getRevNumberAtEpoch(set);
  if (number % 1000 === 0) tle.clearTLEParseCache();  // keeps the library's cache from growing with the file
});
report(sets, sink);
