# Wine for the Windows tests, sourced by the scripts beside it.
#   wine_prefix DIR       use (and create once) the Wine prefix DIR
#   wine_map_com N DEV    map COM<N> to the device DEV (a pseudo-terminal)
#   wine_run ARGS...      run a Windows program (wine64 ARGS...)
#   rigsim_start VAR ARGS...
#                         start rigsim with ARGS; its device in $VAR, its
#                         process id in ${VAR}_PID; stopped by rigsim_stop_all
# Debian's wine64 package puts the loader in /usr/lib/wine when the 32-bit
# wine is not installed beside it.

WINE=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINESERVER=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
export WINEDEBUG=${WINEDEBUG:--all}
RIGSIM_PIDS=()

wine_prefix()
{
    export WINEPREFIX=$1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 || true
        "$WINESERVER" -w
    fi
    [ -f "$WINEPREFIX/system.reg" ] || { echo "could not create the Wine prefix $WINEPREFIX" >&2; return 1; }
}

# Wine reads its port map when the server starts: the map is written, then
# the server is ended so that the next program starts one that reads it.
wine_map_com()
{
    "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    # The next server, started here with its output away from the tests'
    # (it lists its objects when it ends), lingers 10 s after the last
    # program.
    "$WINESERVER" -p10 </dev/null >/dev/null 2>&1 || true
}

wine_run()
{
    "$WINE" "$@"
}

rigsim_start()
{
    local var=$1
    shift
    local out
    out=$(mktemp)
    "$RIGSIM" "$@" >"$out" &
    local pid=$!
    RIGSIM_PIDS+=("$pid")
    local device=""
    for _ in $(seq 1 100); do
        device=$(sed -n 's/^READY //p' "$out" | head -1)
        [ -n "$device" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$out"
    [ -n "$device" ] || { echo "rigsim did not start" >&2; return 1; }
    printf -v "$var" '%s' "$device"
    printf -v "${var}_PID" '%s' "$pid"
}

rigsim_stop_all()
{
    local pid
    for pid in "${RIGSIM_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    RIGSIM_PIDS=()
}
