# Starts a private Xvfb; sourced by the scripts that run the program under one.
#   start_xvfb SIZE FILE [OPTION...]
#       a server with one screen of SIZE (WIDTHxHEIGHTxDEPTH) on a display it picks itself, its
#       number written to FILE, given the server OPTIONs; sets $xvfb to the server's process and
#       exports DISPLAY. Returns 1 when it did not start in ten seconds. With TQ5_XVFB_DISPLAY
#       set (a number), the server takes that display instead: on a machine where each user of
#       X keeps to a number of its own, and then only one such script runs at a time.
start_xvfb() {
    local display=()
    [ -n "${TQ5_XVFB_DISPLAY:-}" ] && display=(":$TQ5_XVFB_DISPLAY")
    local size=$1 file=$2
    shift 2
    # -noreset: a server resets whenever its last client leaves, and a connection that arrives
    # meanwhile fails; the checks' short-lived tools (xdotool, xwd) come and go around the program.
    Xvfb "${display[@]}" -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset "$@" 3>"$file" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        sleep 0.1
    done
    [ -s "$file" ] || return 1
    export DISPLAY=":$(head -1 "$file")"
}
