#!/bin/bash
# Fails when any program named on the command line needs Qt's window system (Qt Widgets or Qt
# Gui): the tests of the core and the books, the ledger generator and the fuzz targets link
# the core and the books only.
status=0
for program in "$@"; do
  if ! needed=$(readelf -d "$program" 2>&1); then
    echo "cannot read $program: $needed"
    status=1
  elif grep -E 'NEEDED.*libQt6(Widgets|Gui)' <<<"$needed"; then
    echo "$program links a window system"
    status=1
  fi
done
exit $status
