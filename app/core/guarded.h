#pragma once

/// What became of a write that holds only while its record is as the screen last read it (the
/// compare-and-set of Update and Delete): the test is part of the one statement, so no other
/// write can come between.
enum class Guarded {
  Done,    ///< written (or deleted)
  Missing, ///< no such record any more: deleted elsewhere
  Changed, ///< the record differs from what was read: nothing written
};
