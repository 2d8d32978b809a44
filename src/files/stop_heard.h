// A request to stop (platform/stop_requests.h) heard inside the files'
// own work, where no block boundary comes: a source that gives bytes
// without end and never a set (a device of zeros, endless blanks, a pipe
// fed junk), a read that waits for a pipe's writer, a write that waits
// for room in a pipe whose reader does not read.
//
// The file table then throws StopHeard: before any read of the operating
// system for a source, and where a write waits for room (after cutting
// the output back to its whole blocks: the block whose write waited is
// dropped whole). A request that ends a wait for a pipe's next bytes ends
// the source's data where it stands instead, so that the sets already
// there are converted; a field that this end cuts short throws StopHeard
// in place of the failure a cut field is. Only the driver catches it (and
// the table itself where it closes its files), and ends the run as a stop
// at a block boundary ends it: the count of the blocks in the output, the
// " Stopped: " row, the final screen, then the status of the request.
//
// A source is never read for long after a request came: the reading asks
// for it at least every readAheadSize bytes (64 KiB) of the source.
#pragma once

namespace tle {

struct StopHeard {};

}  // namespace tle
