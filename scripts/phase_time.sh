# Sourced by the CI scripts: phase_done NAME prints the wall time since the last phase ended.
phase_started=$SECONDS
phase_mark=$SECONDS
phase_done() {
    echo "== phase $1: $((SECONDS - phase_mark)) s (run so far $((SECONDS - phase_started)) s)"
    phase_mark=$SECONDS
}
