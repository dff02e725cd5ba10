#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh dev
ctest --preset dev -j"$(nproc)"
