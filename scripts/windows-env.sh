# Shell functions of the Windows stage, sourced by scripts/test-windows.sh,
# scripts/package-windows.sh and scripts/package-windows-check.sh.

# The DLLs a Windows program or DLL names in its import table, one a line.
windows_imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# Whether a DLL is one that every Windows has (the name's case ignored):
# it is not shipped beside the program.
is_system_dll() {
  case "${1,,}" in
    kernel32.dll | kernelbase.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | \
    user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | shlwapi.dll | \
    ws2_32.dll | bcrypt.dll | crypt32.dll | secur32.dll | version.dll | comdlg32.dll | comctl32.dll) return 0 ;;
  esac
  return 1
}

# wine_up WINDOWS_BUILD_DIR: a wine of our own, its prefix in the build
# folder (made once), its server kept up so that each program starts
# quickly, and no debugger that would wait for a user when a program
# crashes. Exports WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES. The caller
# stops the server when done: wineserver -k.
wine_up() {
  export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/.splicer-ready" ]; then
    rm -rf "$WINEPREFIX"
    timeout 600 wine wineboot --init >/dev/null 2>&1
    timeout 300 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
    timeout 300 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
    touch "$WINEPREFIX/.splicer-ready"
  fi
  wineserver -p 2>/dev/null || true  # fails when this prefix's server is up already
  # The first program of a session starts wine's own background processes,
  # which inherit its standard output and error: started here, they hold
  # /dev/null, not a pipe that a caller waits on until it closes.
  timeout 300 wine wineboot >/dev/null 2>&1
}

# wine_run PROGRAM ARGS...: timeout 300 wine PROGRAM ARGS..., its error
# output passed on. When wine itself fails while starting the program
# ("wine: Unimplemented function ... starting debugger", a call into one of
# wine's own DLLs that was not ready; seen once on a fresh wine in CI, never
# from the program's code), says so, restarts wine's server and runs the
# program once more. Any other failure is the program's own and is returned.
wine_run() {
  local said status
  said="$(mktemp)"
  timeout 300 wine "$@" 2>"$said" && status=0 || status=$?
  cat "$said" >&2
  if [ $status -ne 0 ] && grep -q '^wine: Unimplemented function' "$said"; then
    echo "note: wine failed to start $1 (above); restarting wine's server and running it once more" >&2
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p 2>/dev/null || true
    timeout 300 wine wineboot >/dev/null 2>&1 || true
    timeout 300 wine "$@" && status=0 || status=$?
  fi
  rm -f "$said"
  return $status
}
