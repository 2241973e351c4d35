#!/bin/sh
# Fetches the C sources of Tulip Indicators (shipped inside the npm package "tulind") into
# the folder given as the only argument. They are an independent reference for the
# indicator comparison tests and benchmarks only; nothing of them goes into the product.
# The package version is pinned and both source files are checked against known digests.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 DEST" >&2
    exit 2
fi
dest=$1
version=0.8.20
amalgamation_sha=1e74864ad3c308536eb170b7f2d3553e5db7adedbacb421463d6e1798504e949
header_sha=d96303225fecdccb89fb3d6a69e76d10148d71df3044388249d05b942453b76b

if ! command -v npm >/dev/null 2>&1; then
    echo "fetch-tulind: npm is not installed" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

(cd "$work" && npm pack --silent "tulind@$version" >/dev/null)
tar -xzf "$work/tulind-$version.tgz" -C "$work" \
    package/external/tiamalgamation.c package/external/indicators.h package/LICENSE

check() {
    actual=$(sha256sum "$1" | cut -d' ' -f1)
    if [ "$actual" != "$2" ]; then
        echo "fetch-tulind: $1 does not match its pinned digest" >&2
        exit 1
    fi
}
check "$work/package/external/tiamalgamation.c" "$amalgamation_sha"
check "$work/package/external/indicators.h" "$header_sha"

mkdir -p "$dest"
cp "$work/package/external/tiamalgamation.c" "$work/package/external/indicators.h" \
    "$work/package/LICENSE" "$dest/"
echo "fetch-tulind: Tulip Indicators sources (tulind $version) in $dest"
