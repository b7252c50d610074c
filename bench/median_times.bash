# shellcheck shell=bash
# Sourced by the benchmark scripts that time every program in turn.
# median_times FILE: FILE holds one "seconds peakKB" line per run; prints the median seconds (two
# decimals; of an even number of runs, the mean of the middle two) and the largest peak in KB.
median_times() {
    sort -n "$1" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
        END { if (NR % 2) s = t[(NR + 1) / 2]; else s = (t[NR / 2] + t[NR / 2 + 1]) / 2;
              printf "%.2f %d\n", s, m }'
}
