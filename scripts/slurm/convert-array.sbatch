#!/bin/bash
# One task of a Slurm array job over a list of CATIA files: the task converts its share of
# the list and writes the share's report.
#
#   sbatch --array=1-N convert-array.sbatch LIST OUTDIR N [catia2iges options...]
#
# LIST holds one input path a line (relative paths are taken from the submission folder);
# the outputs go to OUTDIR/, the report of share K to OUTDIR/reports/shard-K-of-N.json.
# N is given, not taken from the array, so that a re-submission of some tasks only
# (--array=3,7) cuts the same shares. Every task runs with --resume: a re-submitted task
# converts only what its earlier run did not. submit.sh submits this and the merge job.
# catia2iges is $CATIA2IGES, else the one on the PATH.
#SBATCH --job-name=catia2iges
#SBATCH --cpus-per-task=4
set -euo pipefail

if [ "$#" -lt 3 ]; then
  echo "usage: sbatch --array=1-N convert-array.sbatch LIST OUTDIR N [catia2iges options...]" >&2
  exit 2
fi
list=$1 outdir=$2 shards=$3
shift 3
task=${SLURM_ARRAY_TASK_ID:-}
if ! [[ "$task" =~ ^[0-9]+$ && "$shards" =~ ^[0-9]+$ ]] || [ "$task" -lt 1 ] || [ "$task" -gt "$shards" ]; then
  echo "convert-array: task '${task}' is not one of 1..${shards}: submit with sbatch --array=1-${shards}" >&2
  exit 2
fi
program=${CATIA2IGES:-$(command -v catia2iges || true)}
if [ -z "$program" ]; then
  echo "convert-array: catia2iges not found: set CATIA2IGES or the PATH" >&2
  exit 2
fi

mkdir -p "$outdir/reports"
exec "$program" --inputs-from "$list" --shard "$task/$shards" -j "${SLURM_CPUS_PER_TASK:-1}" -q \
  --resume --report "$outdir/reports/shard-$task-of-$shards.json" -o "$outdir/" "$@"
