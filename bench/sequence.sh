#!/bin/sh
# Sequence model throughput on one long contig (default 20 million columns).
set -e
build="${1:-build}"
"$build/bench/bench_sequence" "${2:-20000000}"
