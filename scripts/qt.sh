#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Qt widget, its Designer plugin and the example application, and runs the
# widget's tests on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --qt
cmake -S . -B build-qt -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_QT=ON -DHEXOLAN_BUILD_CLI=OFF
cmake --build build-qt -j "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-qt --output-on-failure -j "$(nproc)" -R '^Widget\.'
