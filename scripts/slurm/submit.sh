#!/bin/bash
# Converts a list of CATIA files on a Slurm cluster: an array job of N tasks, one share of
# the list each, then a job that merges their reports into OUTDIR/report.json.
#
#   submit.sh LIST OUTDIR N [sbatch options...]      e.g. submit.sh all.txt /shared/out 64 -p long
#
# OUTDIR must be on a file system that every node sees, and so must the inputs. Running the
# same command again converts only what failed. catia2iges is $CATIA2IGES, else the one of
# this installation (or build tree), else the one on the PATH. Prints the two job ids.
set -euo pipefail

if [ "$#" -lt 3 ] || ! [[ "$3" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: submit.sh LIST OUTDIR N [sbatch options...]" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=$(realpath "$1")
outdir=$(realpath -m "$2")
shards=$3
shift 3

program=${CATIA2IGES:-}
for candidate in "$here/../../../bin/catia2iges" "$here/../../build/bin/catia2iges"; do
  if [ -z "$program" ] && [ -x "$candidate" ]; then program=$(realpath "$candidate"); fi
done
if [ -z "$program" ]; then program=$(command -v catia2iges || true); fi
if [ -z "$program" ]; then
  echo "submit: catia2iges not found: set CATIA2IGES" >&2
  exit 2
fi

mkdir -p "$outdir/reports" "$outdir/slurm"
# The batch scripts are copied by Slurm at submission; the program is named to them.
array=$(sbatch --parsable --array="1-$shards" --export="ALL,CATIA2IGES=$program" \
  --output="$outdir/slurm/convert-%A_%a.out" "$@" "$here/convert-array.sbatch" "$list" "$outdir" "$shards")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterany:$array" --export="ALL,CATIA2IGES=$program" \
  --output="$outdir/slurm/merge-%j.out" "$@" "$here/merge-reports.sbatch" "$list" "$outdir" "$shards")
merge=${merge%%;*}
echo "$array $merge"
