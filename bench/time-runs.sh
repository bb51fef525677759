#!/usr/bin/env bash
# Times whole pixcrunch runs against their floor: pixcrunch_floor, a process
# that only reads the same input files (the script and every file it names)
# and writes as many bytes to the two outputs. The runs of the two alternate;
# the script prints the median wall-clock and CPU time of each, their ratio,
# and each one's peak resident memory over all its runs.
#
# The scripts timed: the example project (examples/assets.txt) and stress
# scripts of BLOCKS blocks cycling through every data type and compression
# (bench/make-stress-script.sh), all run from examples/.
#
# Usage: bench/time-runs.sh [-n RUNS] [BLOCKS...]
#   RUNS     runs of each program per script (default 11)
#   BLOCKS   block counts of the stress scripts (default 100 1000 5000)
# The programs are built in $BUILD_DIR (default build-release/, a Release
# build, made when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"

runs=11
if [ "${1:-}" = "-n" ]; then
    runs="$2"
    shift 2
fi
block_counts=("$@")
[ ${#block_counts[@]} -gt 0 ] || block_counts=(100 1000 5000)

"$root/bench/release-build.sh" pixcrunch pixcrunch_floor pixcrunch_runstat
pixcrunch="$build/pixcrunch"
floor="$build/bench/pixcrunch_floor"
runstat="$build/bench/pixcrunch_runstat"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
examples="$root/examples"
cd "$examples"

# Prints the files a script reads, one per line: the script itself and the
# input of every block, each frame of an animation. Enough of the script
# language for the scripts timed here: no "#" inside quotes, no spaces in
# file names.
script_inputs() {
    local script="$1"
    echo "$script"
    local -a tokens
    set -f
    # shellcheck disable=SC2207
    tokens=($(sed 's/#.*//' "$script"))
    set +f
    local i=0 type file frame name
    while [ "$i" -lt ${#tokens[@]} ]; do
        case "${tokens[i],,}" in
        org | limit | headers)
            i=$((i + 2))
            ;;
        *)
            type="${tokens[i + 2],,}"
            file="${tokens[i + 3]//\"/}"
            if [ "$type" = lineanim ]; then
                for ((frame = 1; ; ++frame)); do
                    name="$(printf '%s%03d.bmp' "$file" "$frame")"
                    [ -f "$name" ] || break
                    echo "$name"
                done
            else
                echo "$file"
            fi
            i=$((i + 4))
            ;;
        esac
    done
}

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The largest of the numbers on standard input.
largest() {
    sort -g | tail -n 1
}

# Runs a command once through runstat and appends its line to a file; stops
# the whole script when the command fails.
measure() {
    local into="$1"
    shift
    local line
    line="$("$runstat" "$@")"
    if [ "${line##* }" != 0 ]; then
        echo "failed (exit code ${line##* }): $*" >&2
        exit 1
    fi
    echo "$line" >>"$into"
}

printf '%d runs each, medians; %s build in %s\n' "$runs" \
    "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")" "$build"
printf '%-24s %6s %9s %9s %6s %9s %9s %6s %9s %9s\n' script blocks "wall ms" "floor ms" ratio \
    "cpu ms" "floor ms" ratio "RSS KB" "floor KB"

# Times one script: its label, its path and its number of blocks.
time_script() {
    local label="$1" script="$2" blocks="$3"
    local bin="$scratch/out.bin" inc="$scratch/out.inc"
    local floor_bin="$scratch/floor.bin" floor_inc="$scratch/floor.inc"

    # A first run checks the script and gives the sizes the floor writes.
    if ! "$pixcrunch" "$script" "$bin" "$inc" >"$scratch/stdout"; then
        echo "pixcrunch fails on $label:" >&2
        tail -n 3 "$scratch/stdout" >&2
        exit 1
    fi
    local -a inputs
    mapfile -t inputs < <(script_inputs "$script")
    local -a floor_command=("$floor" "$floor_bin" "$(stat -c %s "$bin")" "$floor_inc"
                            "$(stat -c %s "$inc")" "${inputs[@]}")
    "${floor_command[@]}"
    if ! cmp -s <(stat -c %s "$bin" "$inc") <(stat -c %s "$floor_bin" "$floor_inc"); then
        echo "the floor wrote other sizes than pixcrunch for $label" >&2
        exit 1
    fi

    local ours="$scratch/ours" theirs="$scratch/floor"
    : >"$ours"
    : >"$theirs"
    for ((run = 0; run < runs; ++run)); do
        measure "$ours" "$pixcrunch" "$script" "$bin" "$inc"
        measure "$theirs" "${floor_command[@]}"
    done

    local wall floor_wall cpu floor_cpu
    wall="$(cut -d' ' -f1 "$ours" | median)"
    floor_wall="$(cut -d' ' -f1 "$theirs" | median)"
    cpu="$(cut -d' ' -f2 "$ours" | median)"
    floor_cpu="$(cut -d' ' -f2 "$theirs" | median)"
    awk -v label="$label" -v blocks="$blocks" -v w="$wall" -v fw="$floor_wall" -v c="$cpu" \
        -v fc="$floor_cpu" -v rss="$(cut -d' ' -f3 "$ours" | largest)" \
        -v frss="$(cut -d' ' -f3 "$theirs" | largest)" 'BEGIN {
        printf "%-24s %6d %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f %9d %9d\n", label, blocks,
               w * 1000, fw * 1000, w / fw, c * 1000, fc * 1000, (fc > 0 ? c / fc : 0), rss, frss
    }'
}

time_script "example (assets.txt)" "$examples/assets.txt" \
    "$(grep -cE '^[a-z0-9_]+ +compress' "$examples/assets.txt")"
for blocks in "${block_counts[@]}"; do
    stress="$scratch/stress$blocks.txt"
    "$root/bench/make-stress-script.sh" "$blocks" >"$stress"
    time_script "stress" "$stress" "$blocks"
done
