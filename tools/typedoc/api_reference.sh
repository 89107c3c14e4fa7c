#!/usr/bin/env bash
# Writes the page API's reference: stages the npm package from the permission table, then runs
# api_reference.mjs, which marks each method and calls TypeDoc.
#   api_reference.sh <source dir> <work dir> <permission table> [<output folder>]
# The output folder defaults to <work dir>/api; `make docs` writes docs/api.
set -euo pipefail
source_dir=$1 work=$2 table=$3 out=${4:-$2/api}

typedoc="$source_dir/tools/typedoc"
[ -x "$typedoc/node_modules/.bin/typedoc" ] ||
    npm ci --prefix "$typedoc" --no-audit --no-fund --loglevel=error

rm -rf "$work/package"
mkdir -p "$work"
node "$source_dir/packaging/npm/build.mjs" --table "$table" --out "$work/package"
node "$typedoc/api_reference.mjs" --package "$work/package" --out "$out"
echo "the page API's reference: $out/index.html"
