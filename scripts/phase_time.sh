# Sourced by the CI scripts: phase_done NAME prints the wall time since the last phase ended
# and the free space on the disks the run writes to (the build trees and the temporary
# directory), with a warning when one runs low: a full disk shows up only as odd failures
# ("No space left on device" from a tool, an unknown exception in a test).
# TQ5_DISK_WARN_GB sets the warning's threshold (default 5).
phase_started=$SECONDS
phase_mark=$SECONDS
disk_report() {
    local seen="" path device free_kb
    for path in "$PWD" "${TMPDIR:-/tmp}"; do
        # df -P: one line per file system, the device first and the free kilobytes fourth.
        read -r device free_kb < <(df -Pk "$path" 2>/dev/null | awk 'NR == 2 { print $1, $4 }') ||
            continue
        [[ " $seen " == *" $device "* ]] && continue
        seen="$seen $device"
        echo "   disk free at $path: $((free_kb / 1048576)) GB"
        if ((free_kb < ${TQ5_DISK_WARN_GB:-5} * 1048576)); then
            echo "WARNING: only $((free_kb / 1024)) MB free at $path: tests that write files will" \
                 "fail with errors that do not name the full disk"
        fi
    done
}
phase_done() {
    echo "== phase $1: $((SECONDS - phase_mark)) s (run so far $((SECONDS - phase_started)) s)"
    disk_report
    phase_mark=$SECONDS
}
