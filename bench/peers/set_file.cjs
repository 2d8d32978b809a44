// The reading both node peers share: the sets of a file of three-line
// element sets, and the line the run ends with.
//
//   const sets = forEachSet(path, (name, line1, line2, number) => { ... });
//   report(sets, sink);
'use strict';
const fs = require('fs');

// Calls `each` with the name line, line 1, line 2 and the set's number
// (1, 2, ...) of every set of the file: a line starting "1 " followed by
// one starting "2 ". Returns the number of sets.
function forEachSet(path, each) {
  const lines = fs.readFileSync(path, 'latin1').split(/\r?\n/);
  let sets = 0;
  for (let i = 1; i + 1 < lines.length; i++) {
    if (!lines[i].startsWith('1 ') || !lines[i + 1].startsWith('2 ')) continue;
    sets++;
    each(lines[i - 1], lines[i], lines[i + 1], sets);
    i += 1;
  }
  return sets;
}

// `sink` is the sum of the elements read: they are used, so that no engine
// can leave their reading out. Prints the number of sets parsed.
function report(sets, sink) {
  if (!Number.isFinite(sink)) console.error('some element did not read as a number');
  console.log(`${sets} sets`);
}

module.exports = {forEachSet, report};
