#!/usr/bin/env bash
# The programs that ship import only the system's known DLLs. The loader
# takes a known DLL from the system folder whatever lies beside the
# program; any other DLL named in an import table is looked for in the
# program's folder first, where a planted copy would run with the
# program's rights (winmm.dll was one: it is loaded from System32 now).
#   import_tables_test.sh <objdump> <program.exe>...
set -uo pipefail
objdump=$1
shift
failures=0

# The KnownDLLs of Windows 10 and 11 (Session Manager\KnownDLLs) that a
# desktop program may import, and ntdll, which is always the system's.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll
  oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll wldap32.dll ws2_32.dll"
known=" $(tr -s '[:space:]' ' ' <<<"$known") "

for program in "$@"; do
  name=$(basename "$program")
  if ! imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); then
    echo "FAILED: $name: its import table could not be read"
    failures=$((failures + 1))
    continue
  fi
  if [ -z "$imports" ]; then
    echo "FAILED: $name: no import at all (not a program objdump can read?)"
    failures=$((failures + 1))
    continue
  fi
  unknown=""
  for dll in $imports; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    [[ $known == *" $lower "* ]] || unknown+=" $dll"
  done
  if [ -n "$unknown" ]; then
    echo "FAILED: $name imports DLLs the system does not protect:$unknown"
    failures=$((failures + 1))
  else
    echo "ok: $name imports only known DLLs:" $imports
  fi
done

exit $((failures > 0))
