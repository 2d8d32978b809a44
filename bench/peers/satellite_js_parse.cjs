// Parse only, with satellite.js: reads a file of three-line element sets
// and turns each into the library's satellite record (twoline2satrec);
// nothing is propagated. Prints the number of sets parsed.
//
//   node satellite_js_parse.cjs sets.tle
'use strict';
const satellite = require('satellite.js');
const {forEachSet, report} = require('./set_file.cjs');

let sink = 0;
const sets = forEachSet(process.argv[2], (name, line1, line2) => {
  const record = satellite.twoline2satrec(line1, line2);
  sink += record.no;
});
report(sets, sink);
