#!/usr/bin/env bash
# Static MinGW-w64 builds of the back end's C libraries for the Windows
# cross build, from Debian's source packages:
#   libusb-1.0 1.0.26 (bookworm), libserialport 0.1.2 (trixie's release
#   tarball, checked by hash), brotli 1.0.9 decoder (bookworm).
# Usage: build-deps.sh DEPS_DIR
# Leaves DEPS_DIR/prefix/{include,lib}; does nothing when they are there
# already. Sources are fetched with a private apt configuration (deb-src
# lines of its own); nothing under /etc/apt changes. The libraries are built
# in a folder of this run's own and moved into place whole at the end, so
# that builds sharing DEPS_DIR (a cache outside the clone) never see half.
set -euo pipefail
FINAL=$(realpath -m "${1:?usage: build-deps.sh DEPS_DIR}")
HERE=$(cd "$(dirname "$0")" && pwd)
TOOLCHAIN=$HERE/../../cmake/mingw-w64-x86_64.cmake
STAMP_NAME=.kelo-deps-1
HOST=x86_64-w64-mingw32
JOBS=${JOBS:-$(nproc)}

if [ -f "$FINAL/prefix/$STAMP_NAME" ]; then exit 0; fi
echo "windows deps: building libusb, libserialport and brotli for $FINAL"
mkdir -p "$(dirname "$FINAL")"
DEPS=$(mktemp -d "$FINAL.partial.XXXXXX")
chmod 755 "$DEPS"  # apt fetches as its own user
PREFIX=$DEPS/prefix
mkdir -p "$DEPS/apt/lists/partial" "$DEPS/apt/cache/archives/partial" "$DEPS/src" "$DEPS/build" "$PREFIX"

cat >"$DEPS/apt/sources.sources" <<'EOS'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOS
APT=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$DEPS/apt"
  -o Dir::State::Lists="$DEPS/apt/lists" -o Dir::Cache="$DEPS/apt/cache")
"${APT[@]}" update >/dev/null

cd "$DEPS/src"
# brotli: bookworm's own release (the security update's files are not served).
"${APT[@]}" source libusb-1.0/bookworm brotli/bookworm >source.log 2>&1 || {
  cat source.log >&2
  exit 1
}
# libserialport: only trixie's release tarball is served; the Debian parts
# are not, so apt exits non-zero after downloading it. The hash decides.
"${APT[@]}" source --download-only libserialport/trixie >>source.log 2>&1 || true
echo "5deb92b5ca72c0347b07b786848350deca2dcfd975ce613b8e0e1d947a4b4ca9  libserialport_0.1.2.orig.tar.gz" |
  sha256sum -c --quiet -
tar xzf libserialport_0.1.2.orig.tar.gz

# The libraries' own warnings go to a log, shown only when a step fails.
LOG=$DEPS/build.log
: >"$LOG"
trap 'status=$?; if [ $status -ne 0 ]; then tail -n 40 "$LOG" >&2; echo "windows deps: failed, see $LOG" >&2; fi' EXIT

export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix

autotools_build() { # name source-dir
  mkdir -p "$DEPS/build/$1"
  (cd "$DEPS/build/$1" &&
    "$2/configure" --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared -q >>"$LOG" 2>&1 &&
    make -s -j"$JOBS" >>"$LOG" 2>&1 && make -s install >>"$LOG" 2>&1)
}
autotools_build libusb "$DEPS/src/libusb-1.0-1.0.26"
autotools_build libserialport "$DEPS/src/libserialport-0.1.2"

cmake -S "$DEPS/src/brotli-1.0.9" -B "$DEPS/build/brotli" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DBROTLI_DISABLE_TESTS=ON >>"$LOG" 2>&1
cmake --build "$DEPS/build/brotli" -j "$JOBS" --target brotlidec-static >>"$LOG" 2>&1
install -d "$PREFIX/lib" "$PREFIX/include"
install -m644 "$DEPS/build/brotli/libbrotlidec-static.a" "$DEPS/build/brotli/libbrotlicommon-static.a" "$PREFIX/lib/"
cp -r "$DEPS/src/brotli-1.0.9/c/include/brotli" "$PREFIX/include/"

touch "$PREFIX/$STAMP_NAME"
# Into place; when another build got there first, its libraries serve.
mkdir -p "$FINAL"
rm -rf "$FINAL/prefix"
mv -T "$PREFIX" "$FINAL/prefix" 2>/dev/null || [ -f "$FINAL/prefix/$STAMP_NAME" ]
# Sources and object files are not needed once the libraries are installed.
rm -rf "$DEPS"
echo "windows deps: done"
