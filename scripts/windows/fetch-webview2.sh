#!/usr/bin/env bash
# The WebView2 SDK for the Windows cross build: one pinned release of the
# NuGet package Microsoft.Web.WebView2, restored with the .NET SDK's own
# client (a throwaway project whose only item is a PackageDownload) and
# checked by the SHA-256 of the package file.
# Usage: fetch-webview2.sh DEPS_DIR
# Leaves DEPS_DIR/webview2/sdk/{include,x64}: the headers and the x64
# WebView2Loader.dll, unpacked from the checked package itself. Does nothing
# when they are there already.
#        fetch-webview2.sh --check
# Exits 0 where a .NET SDK is installed; otherwise names what is missing and
# where it comes from, on one line, and exits 1. Debian has no package of
# the .NET SDK: the Windows build and its tests need Microsoft's.
set -euo pipefail
VERSION=1.0.2903.40
SHA256=ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74
PACKAGE=microsoft.web.webview2

# Says what is missing, where no .NET SDK is installed (a dotnet command
# without one, a runtime alone, lists none).
dotnet_sdk_missing() {
  if command -v dotnet >/dev/null && [ -n "$(dotnet --list-sdks 2>/dev/null)" ]; then return 1; fi
  echo "the .NET SDK (dotnet), which restores the NuGet package $PACKAGE $VERSION, is not installed;" \
    "Debian 12 has no package of it: install Microsoft's .NET SDK 8.0 or later" \
    "(dotnet-sdk-8.0 from Microsoft's package repository, https://learn.microsoft.com/dotnet/core/install/linux-debian)"
}
if [ "${1:-}" = --check ]; then
  ! dotnet_sdk_missing
  exit
fi

DEPS=$(realpath -m "${1:?usage: fetch-webview2.sh DEPS_DIR}")

OUT=$DEPS/webview2
SDK=$OUT/sdk
STAMP=$SDK/.kelo-webview2-$VERSION-$SHA256
if [ -f "$STAMP" ]; then exit 0; fi

if missing=$(dotnet_sdk_missing); then
  echo "webview2: $missing" >&2
  exit 1
fi
echo "webview2: restoring $PACKAGE $VERSION into $OUT"
rm -rf "$OUT"
mkdir -p "$OUT/packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PackageDownload needs a target framework; the SDK's own needs nothing
# else from the registry.
framework=net$(dotnet --version | cut -d. -f1).0
cat >"$work/webview2-sdk.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>$framework</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include="Microsoft.Web.WebView2" Version="[$VERSION]" />
  </ItemGroup>
</Project>
EOF
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
if ! dotnet restore "$work/webview2-sdk.csproj" --packages "$OUT/packages" >"$work/restore.log" 2>&1; then
  cat "$work/restore.log" >&2
  echo "webview2: dotnet restore failed" >&2
  exit 1
fi

nupkg=$OUT/packages/$PACKAGE/$VERSION/$PACKAGE.$VERSION.nupkg
echo "$SHA256  $nupkg" | sha256sum -c --quiet - || {
  echo "webview2: $nupkg is not the package this build was pinned to" >&2
  exit 1
}

# What the build uses comes from the checked file, not from the client's
# unpacked copy.
mkdir -p "$work/unpacked" "$SDK"
(cd "$work/unpacked" && cmake -E tar xf "$nupkg")
cp -r "$work/unpacked/build/native/include" "$SDK/include"
mkdir -p "$SDK/x64"
cp "$work/unpacked/build/native/x64/WebView2Loader.dll" "$SDK/x64/"
cp "$work/unpacked/LICENSE.txt" "$SDK/"
rm -rf "$OUT/packages"
touch "$STAMP"
echo "webview2: $PACKAGE $VERSION ready in $SDK"
