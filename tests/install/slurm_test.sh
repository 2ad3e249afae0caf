#!/bin/bash
# A Slurm array job on a one-node cluster started for the test: munged, slurmctld and slurmd
# on this machine, run from a generated configuration in a temporary folder and all stopped
# at the end. scripts/slurm/submit.sh converts a list of 40 models in 4 shares and merges
# the shares' reports; every model must be converted once and be in the merged report once.
# Submitted again after 3 outputs are lost, the job converts those 3 only.
# Skipped (status 77) only where the daemons cannot start here.
#   slurm_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $* (the Slurm array job test needs a one-node cluster on this machine)"; exit 77; }

for p in munged mungekey slurmctld slurmd sbatch squeue sinfo scontrol scancel; do
  command -v "$p" >/dev/null || PATH=$PATH:/usr/sbin command -v "$p" >/dev/null ||
    skip "$p is not installed (scripts/setup.sh installs slurm-wlm and munge)"
done
export PATH=$PATH:/usr/sbin

tmp=$(mktemp -d "${TMPDIR:-/tmp}/planex-slurm-XXXXXX")
# munged wants every folder above its socket searchable by all.
chmod 755 "$tmp"
pids=()
cleanup() {
  set +e
  if [ -f "$tmp/slurm.conf" ]; then SLURM_CONF=$tmp/slurm.conf scancel --quiet --user="$(id -un)" 2>/dev/null; fi
  # Stopped in the reverse order of their start: slurmd, slurmctld, munged.
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

logs() { for f in "$tmp"/*.log "$tmp"/munge/*.log; do [ -f "$f" ] && { echo "== $f"; tail -n 20 "$f"; }; done; }

# Two free TCP ports for the controller and the node daemon.
ports=()
port=$((20000 + RANDOM % 30000))
while [ "${#ports[@]}" -lt 2 ]; do
  port=$((port + 1))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then ports+=("$port"); fi
done

# Should the test itself be killed before its clean-up, the daemons end within 15 minutes
# anyway (timeout passes the clean-up's signal on to them).
watchdog="timeout 900"
mkdir -m 755 "$tmp/munge"
mungekey --create --keyfile="$tmp/munge/munge.key" >/dev/null 2>&1 || skip "mungekey cannot make a key"
$watchdog munged -F --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.socket" \
  --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/munge/munged.log" \
  --seed-file="$tmp/munge/munged.seed" >"$tmp/munged.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$tmp/munge/munge.socket" ] && break; sleep 0.1; done
munge -S "$tmp/munge/munge.socket" -n 2>/dev/null | unmunge -S "$tmp/munge/munge.socket" >/dev/null 2>&1 ||
  { logs; skip "munged does not start"; }

host=$(hostname -s)
user=$(id -un)
mkdir "$tmp/state" "$tmp/spool"
cat >"$tmp/slurm.conf" <<CONF
ClusterName=planextest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf
$watchdog slurmctld -D -i -f "$SLURM_CONF" >"$tmp/slurmctld.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do scontrol ping 2>/dev/null | grep -q "is UP" && break; sleep 0.2; done
scontrol ping 2>/dev/null | grep -q "is UP" || { logs; skip "slurmctld does not start"; }
$watchdog slurmd -D -N "$host" -f "$SLURM_CONF" >"$tmp/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 150); do [ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] && break; sleep 0.2; done
[ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] || { logs; skip "slurmd does not register its node"; }

# 40 models in two folders, listed in no particular order.
mkdir -p "$tmp/archive/even" "$tmp/archive/odd"
for i in $(seq -w 1 40); do
  folder=odd
  if [ $((10#$i % 2)) -eq 0 ]; then folder=even; fi
  cp "$src/examples/plan.model" "$tmp/archive/$folder/part$i.model"
  echo "$tmp/archive/$folder/part$i.model"
done | sort -r >"$tmp/list.txt"

# Runs submit.sh and waits for its two jobs.
submit_and_wait() {
  rm -rf "$tmp/out/slurm"
  local ids
  ids=$(cd "$tmp" && CATIA2IGES=$build/bin/catia2iges bash "$src/scripts/slurm/submit.sh" list.txt out 4 \
        --cpus-per-task=2) || fail "submit.sh"
  read -r array merge <<<"$ids"
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] && break
    sleep 0.5
  done
  [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] || { squeue; logs; fail "the jobs did not end in 300 s"; }
  [ -f "$tmp/out/slurm/merge-$merge.out" ] || { ls "$tmp/out/slurm"; logs; fail "the merge job did not run"; }
}

# The values of a string member ("input"), or the first names of a list member ("outputs").
members() { grep -o "\"$1\": \[\?\"[^\"]*\"" "$2" | sed "s/^\"$1\": \[\?\"\(.*\)\"$/\1/" | sort; }

check_merged() {
  local report=$tmp/out/report.json
  grep -q "40 of 40 models done" "$tmp/out/slurm/merge-"*.out || { cat "$tmp/out/slurm/"*.out; fail "merge: $1"; }
  [ -f "$report" ] || fail "no merged report ($1)"
  grep -q '"counts": {"ok": 40},' "$report" || fail "merged report does not count 40 ok and nothing else ($1)"
  grep -q '"missing": \[\],' "$report" || fail "merged report names missing inputs ($1)"
  # Every listed model once, nothing twice, every output its own.
  diff <(sort "$tmp/list.txt") <(members input "$report") || fail "merged report inputs ($1)"
  [ "$(members outputs "$report" | uniq | wc -l)" -eq 40 ] || fail "merged report outputs ($1)"
  for i in $(seq -w 1 40); do
    [ -s "$tmp/out/part$i-gi-2d.igs" ] || fail "no output part$i-gi-2d.igs ($1)"
  done
  [ "$(find "$tmp/out" -maxdepth 1 -name '*.igs' | wc -l)" -eq 40 ] || fail "not 40 outputs ($1)"
}

submit_and_wait
# Each of the 4 tasks took a share of 10 (shares go by rank among the sorted paths).
for k in 1 2 3 4; do
  shard=$tmp/out/reports/shard-$k-of-4.json
  [ -f "$shard" ] || { cat "$tmp/out/slurm/"*.out; fail "no report of share $k"; }
  [ "$(members input "$shard" | wc -l)" -eq 10 ] || fail "share $k holds $(members input "$shard" | wc -l) models"
done
check_merged "first submission"
[ "$(cat "$tmp/out/slurm/convert-"*.out | grep -c '^ok ')" -eq 40 ] || fail "not 40 conversions in the tasks' logs"

# Three outputs lost: the same submission converts those three and no other.
rm "$tmp/out/part07-gi-2d.igs" "$tmp/out/part12-gi-2d.igs" "$tmp/out/part40-gi-2d.igs"
submit_and_wait
converted=$(cat "$tmp/out/slurm/convert-"*.out | grep '^ok ' | sed 's/.*\/\(part[0-9]*\)-gi-2d.igs$/\1/' | sort | tr '\n' ' ')
[ "$converted" = "part07 part12 part40 " ] || { cat "$tmp/out/slurm/"*.out; fail "the second submission converted: $converted"; }
check_merged "second submission"
echo "slurm array job ok"
