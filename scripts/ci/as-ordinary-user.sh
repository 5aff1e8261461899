#!/usr/bin/env bash
# Runs a command as an ordinary user, the way a person at the computer runs
# the program, when it is started as root (as CI is); started as anyone
# else it just runs the command:
#
#   as-ordinary-user.sh [--writable DIR]... [--] COMMAND [ARGS...]
#
# As root it makes (once; later runs find it) the unprivileged system user
# KELO_TEST_USER (default kelo-test), without a home of its own, and runs
# COMMAND as that user with a fresh HOME, XDG folders and TMPDIR that the
# user owns, removed again afterwards. Each --writable DIR is made and handed
# to the user (the suites' artifacts); everything else of the checkout and
# the build is only read. The command runs in a mount namespace of its own in
# which the project's udev rule (resources/udev/) is in a folder the driver
# check reads, as after installing the package or "Install drivers": what the
# rule grants at the seat, access to the controller's nodes, the user has
# anyway under kelo-sim, which makes those nodes itself, as that user. The
# rule is not visible outside the namespace (the package suite looks for a
# copy outside the package).
#
# A checkout below a folder closed to others is reached through an ACL that
# lets this user alone search it. When the user still cannot reach the
# checkout or an argument that names a file
# (a file system without ACLs under a closed folder), or the namespace cannot be made, it fails
# with a clear message when CI=true, and otherwise warns and runs the
# command as root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rule="$root/resources/udev/60-kelo-vostrel.rules"

writable=()
while [ $# -gt 0 ]; do
  case "$1" in
    --writable)
      writable+=("$2")
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: as-ordinary-user.sh [--writable DIR]... [--] COMMAND [ARGS...]" >&2
  exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
  for dir in "${writable[@]}"; do mkdir -p "$dir"; done
  exec "$@"
fi

user=${KELO_TEST_USER:-kelo-test}

# Not as the ordinary user: under CI a failure, elsewhere a warning.
cannot() {
  if [ "${CI:-}" = true ]; then
    echo "as-ordinary-user.sh: $1; under CI the tests must run as the ordinary user $user, not as root" >&2
    exit 1
  fi
  echo "WARNING: as-ordinary-user.sh: $1; running as root instead: ${program[*]}" >&2
  for dir in "${writable[@]}"; do mkdir -p "$dir"; done
  exec "${program[@]}"
}
program=("$@")

if ! id -u "$user" >/dev/null 2>&1; then
  # Several suites may start at once: whoever comes second finds it made.
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --comment "KELO Vostrel Factory Reset tests" "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 ||
    cannot "cannot create the user $user (useradd failed)"
fi
uid=$(id -u "$user")
gid=$(id -g "$user")
[ "$uid" -ne 0 ] || cannot "the user $user is root"
as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups)

# A checkout below a folder closed to others (root's home, say): the user is
# let through each such folder, and only through it (search, no listing),
# with an ACL that names the user alone.
let_through() {
  local dir=$1
  while [ "$dir" != / ]; do
    dir=$(dirname "$dir")
    if ! "${as_user[@]}" test -x "$dir" && command -v setfacl >/dev/null; then
      setfacl -m "u:$uid:x" "$dir" 2>/dev/null || true
    fi
  done
}
let_through "$(realpath "$root")"

# What the user must reach: the checkout, and each argument that names a file.
for path in "$root" "$PWD" "${program[@]}"; do
  [ -e "$path" ] || continue
  if ! "${as_user[@]}" test -r "$path" -a \( ! -d "$path" -o -x "$path" \); then
    cannot "the user $user cannot read $(realpath "$path") (a folder above it is closed to others?)"
  fi
done

if ! unshare --mount --propagation private true 2>/dev/null; then
  cannot "cannot make a mount namespace (unshare --mount) for the udev rule"
fi

home=$(mktemp -d /tmp/kelo-test-user.XXXXXX)
rules=$(mktemp -d /tmp/kelo-test-rules.XXXXXX)
trap 'rm -rf "$home" "$rules"' EXIT
mkdir -p "$home"/{cache,config,data,state,runtime,tmp}
chmod 0700 "$home/runtime"
chown -R "$uid:$gid" "$home"
for dir in "${writable[@]}"; do
  mkdir -p "$dir"
  chown -R "$uid:$gid" "$dir"
done

# The folder the rule goes into: the first of the driver check's folders
# that there is (or /etc/udev/rules.d, made empty, where udev is missing),
# shown in the namespace with its own files and the rule.
rules_folder=""
for folder in /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d \
  /lib/udev/rules.d; do
  if [ -d "$folder" ]; then
    rules_folder=$folder
    break
  fi
done
if [ -z "$rules_folder" ]; then
  rules_folder=/etc/udev/rules.d
  mkdir -p "$rules_folder"
fi
cp -a "$rules_folder/." "$rules/"
install -m 0644 "$rule" "$rules/"
chmod 0755 "$rules"

# Root's ccache folder is not the user's: a build of the user's own would
# use one in its HOME.
status=0
# shellcheck disable=SC2016  # expanded by the namespace's shell
unshare --mount --propagation private bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' namespace \
  "$rules" "$rules_folder" "${as_user[@]}" env -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS -u CCACHE_DIR \
  HOME="$home" USER="$user" LOGNAME="$user" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
  "${program[@]}" || status=$?
exit "$status"
