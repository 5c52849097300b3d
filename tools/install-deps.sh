#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Velta need, when
# any is missing. Usage: tools/install-deps.sh [run|test|bench]
#   bench: the test packages and the benchmarks' peers (the PostgreSQL server; DuckDB's
#          Node.js client from npm into VELTA_BENCH_NODE, by default ~/.cache/velta-bench)
set -euo pipefail
. "$(dirname "$0")/llvm-version.sh"

packages=(build-essential cmake ninja-build pkg-config
          libsqlite3-dev sqlite3 libpq-dev libsodium-dev libcli11-dev libxlsxwriter-dev
          nlohmann-json3-dev
          qt6-base-dev qt6-svg-dev qt6-charts-dev qt6-qpa-plugins)
if [ "${1:-test}" = test ] || [ "${1:-test}" = bench ]; then
    # clang-format without a version: the one a developer types to format a file.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev
               "clang-$llvm_version" "libclang-rt-$llvm_version-dev" "clang-tidy-$llvm_version"
               "clang-format-$llvm_version" clang-format
               xvfb xauth poppler-utils python3-openpyxl
               dpkg-dev desktop-file-utils man-db postgresql pgbouncer)
fi

if [ "${1:-test}" = bench ]; then
    packages+=(postgresql nodejs)
    # Debian's npm, where the nodejs installed brings none of its own.
    command -v npm >/dev/null || packages+=(npm)
fi

# DuckDB, the benchmarks' third peer, comes as a Node.js package with its engine inside.
install_duckdb() {
    local node=${VELTA_BENCH_NODE:-${XDG_CACHE_HOME:-$HOME/.cache}/velta-bench}
    [ -d "$node/node_modules/@duckdb/node-api" ] && return 0
    echo "Installing DuckDB's Node.js client into $node"
    mkdir -p "$node"
    npm install --prefix "$node" --no-audit --no-fund --silent @duckdb/node-api@2.0.0-r.1
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    [ "${1:-test}" = bench ] && install_duckdb
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
[ "${1:-test}" = bench ] && install_duckdb
exit 0
