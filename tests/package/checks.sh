# Sourced by the package tests: one line per check ("ok: …" or
# "FAILED: …"; a failed check returns 1, so that `check … || show-more`
# works), and a closing "NAME: N passed, N failed" whose status says
# whether every check held.
passed=0
failed=0

check() { # check <description> <command...>
  local description=$1
  shift
  if "$@"; then
    echo "ok: $description"
    passed=$((passed + 1))
  else
    echo "FAILED: $description"
    failed=$((failed + 1))
    return 1
  fi
}

# A check that cannot be made counts as failed, with the reason.
fail() { # fail <description>
  echo "FAILED: $1"
  failed=$((failed + 1))
}

finish() { # finish <name>
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
  exit
}

# The whole test cannot run here: what it needs is not installed and
# nothing installs it. One line says what is missing and where it comes
# from; the test counts as one skipped, and exits 0.
skip_all() { # skip_all <name> <what is missing>
  echo "$1: skipped: $2"
  echo "$1: 0 passed, 0 failed, 1 skipped"
  exit 0
}

# Waits up to <seconds> for a command to succeed.
wait_for() { # wait_for <seconds> <command...>
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
