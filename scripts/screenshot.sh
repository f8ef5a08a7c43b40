#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Qt example application and saves a screenshot of it, shown on a virtual X
# display (Xvfb), to docs/qt_label.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --qt
cmake -S . -B build-qt -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_QT=ON -DHEXOLAN_BUILD_TESTS=OFF -DHEXOLAN_BUILD_CLI=OFF
cmake --build build-qt -j "$(nproc)" --target hexolan_qt_label
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" build-qt/qt/hexolan_qt_label --screenshot docs/qt_label.png
echo "docs/qt_label.png"
