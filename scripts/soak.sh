#!/usr/bin/env bash
# Plays many seeds of the soak (tests/soak) and prints a table of what failed.
#
#     scripts/soak.sh [FIRST [COUNT [MINUTES [JOBS [PRESET [STARTS]]]]]]
#
# plays seeds FIRST to FIRST+COUNT-1 (default 1000, 1000), each for MINUTES
# of game time (default 3), JOBS at a time (default 2), with the soak_player
# and the game folder of the build PRESET (default asan; build them first:
# cmake --build --preset asan --target soak_player). STARTS is a list of
# soak_player starts, e.g. "title new save:21030 save:21040 save:21041":
# seed N starts with the list's entry N modulo its length (by default each
# seed starts as its parity says). The scene saves are made once, in
# build/<preset>/soak/saves, before the seeds. Each seed plays in
# build/<preset>/soak/seed<N>; a clean seed's folder is removed, a failed one
# keeps its input script (seed-<N>.input), its debug.log and its output,
# and replays alone with
#     soak_player --game build/<preset>/game --out <folder> --replay <script>
set -u
first=${1:-1000}
count=${2:-1000}
minutes=${3:-3}
jobs=${4:-2}
preset=${5:-asan}
starts=${6:-}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/$preset"
out="$build/soak"
mkdir -p "$out"

play_seed() {
    seed=$1
    folder="$out/seed$seed"
    start=()
    if [ -n "$starts" ]; then
        read -r -a list <<< "$starts"
        start=(--start "${list[$((seed % ${#list[@]}))]}")
    fi
    # A seed that never ends is stopped well after its play and quit.
    timeout -k 10 1800 "$build/tests/soak_player" --game "$build/game" --out "$folder" --seed "$seed" \
        --minutes "$minutes" "${start[@]}" --saves "$out/saves" > "$folder.out" 2>&1
    status=$?
    line=$(grep -a "^seed $seed: " "$folder.out" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        rm -rf "$folder" "$folder.out"
        echo "$seed	clean	$line"
    else
        mv "$folder.out" "$folder/output.txt" 2>/dev/null
        reason=$line
        [ -n "$reason" ] || reason=$(grep -a -m 1 "ERROR: AddressSanitizer\|runtime error\|Segmentation\|Aborted" "$folder/output.txt")
        [ -n "$reason" ] || reason="ended with status $status"
        echo "$seed	FAULT	$reason"
    fi
}

if [[ " $starts " == *" save:"* ]]; then
    rm -rf "$out/saves"
    "$build/tests/soak_player" --game "$build/game" --make-saves "$out/saves" || exit 1
fi

export out build minutes starts
export -f play_seed
results="$out/results-$first-$count.txt"
seq "$first" $((first + count - 1)) |
    xargs -P "$jobs" -I{} bash -c 'play_seed {}' > "$results"

clean=$(grep -c "	clean	" "$results")
faults=$(grep -c "	FAULT	" "$results")
game_minutes=$(grep "	clean	" "$results" | sed -n 's/.*clean, \([0-9.]*\) game minutes.*/\1/p' | awk '{s += $1} END {printf "%.1f", s}')
echo "seeds $first to $((first + count - 1)): $clean clean ($game_minutes game minutes), $faults failed"
if [ "$faults" -gt 0 ]; then
    printf 'seed\tfault\n'
    grep "	FAULT	" "$results" | sort -n | cut -f1,3
    echo "each failed seed's script, log and output: $out/seed<N>/"
fi
[ "$faults" -eq 0 ]
