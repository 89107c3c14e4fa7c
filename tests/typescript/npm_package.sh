#!/usr/bin/env bash
# Packs @velmora/shell-api with `npm pack`, installs the tarball into a copy of the consumer
# project (offline: the package has no dependencies), type-checks the consumer with the pinned
# compiler and runs its tests with node's test runner.
#   npm_package.sh <source dir> <work dir> <permission table>
set -euo pipefail
source_dir=$1 work=$2 table=$3
npm_quiet=(--no-audit --no-fund --loglevel=error)

typescript="$source_dir/tools/typescript"
[ -x "$typescript/node_modules/.bin/tsc" ] || npm ci --prefix "$typescript" "${npm_quiet[@]}"

rm -rf "$work"
mkdir -p "$work"
node "$source_dir/packaging/npm/build.mjs" --table "$table" --out "$work/package"
tarball=$(cd "$work" && npm pack ./package --pack-destination . --silent "${npm_quiet[@]}")

cp -r "$source_dir/tests/typescript/npm_consumer" "$work/consumer"
cd "$work/consumer"
npm install --offline --no-save --no-package-lock --ignore-scripts "${npm_quiet[@]}" "../$tarball"
"$typescript/node_modules/.bin/tsc" -p .
node --test dist/*.test.js
