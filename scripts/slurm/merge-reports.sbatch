#!/bin/bash
# The job that follows an array job of convert-array.sbatch: merges the reports of its N
# shares into OUTDIR/report.json and names every input of LIST that no share reported.
#
#   sbatch --dependency=afterany:ARRAY_JOB merge-reports.sbatch LIST OUTDIR N
#
# Its exit status is 0 only when every model of the list was converted.
#SBATCH --job-name=catia2iges-merge
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ "$#" -ne 3 ]; then
  echo "usage: sbatch merge-reports.sbatch LIST OUTDIR N" >&2
  exit 2
fi
list=$1 outdir=$2 shards=$3
program=${CATIA2IGES:-$(command -v catia2iges || true)}
if [ -z "$program" ]; then
  echo "merge-reports: catia2iges not found: set CATIA2IGES or the PATH" >&2
  exit 2
fi
reports=()
for ((k = 1; k <= shards; ++k)); do reports+=("$outdir/reports/shard-$k-of-$shards.json"); done
exec "$program" --merge-reports "$outdir/report.json" --inputs-from "$list" "${reports[@]}"
