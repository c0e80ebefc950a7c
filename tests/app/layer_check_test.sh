#!/usr/bin/env bash
# The layer check, on a small tree: it flags an include into a folder above, a toolkit include
# outside engine/ and platform/, an include into a room of the world above, and a relative
# include; it passes an include of the folder or room itself or of one below.
set -euo pipefail
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# file, the header it includes, whether the check flags it
cases=(
    "app/ui/a.h engine/core/x.h no"
    "app/ui/b.h app/world/x.h yes"
    "app/ui/c.h tests/support/x.h yes"
    "app/anim/d.h app/ui/x.h no"
    "app/anim/e.h app/actors/x.h yes"
    "app/world/f.cpp app/screens/x.h yes"
    "app/screens/g.cpp app/world/x.h no"
    "app/actions/h.cpp ../x.h yes"
    "app/actors/i.cpp app/actors/x.h no"
    "app/world/stage/j.cpp app/world/game/x.h yes"
    "app/world/game/k.cpp app/world/stage/x.h no"
    "app/world/script/l.cpp app/world/script/x.h no"
)
for entry in "${cases[@]}"; do
    read -r file header _ <<<"$entry"
    mkdir -p "$root/$(dirname "$file")"
    printf '#pragma once\n#include "%s"\n' "$header" >"$root/$file"
done

failed=0
expect() { # expect WHAT OUTPUT STATUS
    local want_status=$3 output=$2 status=$4
    if [[ $status != "$want_status" ]]; then
        echo "$1: exit $status, expected $want_status"
        failed=1
    fi
    for entry in "${cases[@]}"; do
        read -r file _ flagged <<<"$entry"
        if grep -q "^$file:2:" <<<"$output"; then got=yes; else got=no; fi
        if [[ $got != "$flagged" ]]; then
            echo "$1: $file flagged $got, expected $flagged"
            failed=1
        fi
    done
}

status=0
output=$(python3 "$check" "$root") || status=$?
expect plain "$output" 1 "$status"

# A tree whose includes all run downward passes.
for entry in "${cases[@]}"; do
    read -r file _ flagged <<<"$entry"
    [[ $flagged == yes ]] && rm "$root/$file"
done
python3 "$check" "$root" || { echo "downward: flagged a clean tree"; failed=1; }
exit $failed
