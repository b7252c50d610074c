#!/bin/sh
# Times the line scanners against sscanf and string streams on in-memory lines.
# Usage: bench/parse_lines.sh BUILD_DIR [lines]
set -e
"$1/bench/parse_lines" "${2:-2000000}"
