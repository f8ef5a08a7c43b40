#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Python binding with CMake and runs its tests (pytest, read back with the zxingcpp
# module), then installs it with pip into a fresh virtual environment, without any package
# index, and runs the tests against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --python
# Debian's interpreter, for which its pybind11, pytest and zxingcpp are installed.
py=/usr/bin/python3
cmake -S . -B build-python -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_PYTHON=ON -DHEXOLAN_BUILD_TESTS=OFF \
  -DHEXOLAN_BUILD_EXAMPLES=OFF -DHEXOLAN_BUILD_CLI=OFF -DPython3_EXECUTABLE="$py"
cmake --build build-python -j "$(nproc)"
PYTHONPATH="$PWD/build-python/python" "$py" -m pytest -q -p no:cacheprovider python/tests

venv="$(mktemp -d)"
trap 'rm -rf "$venv" python/build python/hexolan.egg-info' EXIT
"$py" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install -q --no-build-isolation --no-index ./python
tests="$PWD/python/tests"
(cd "$venv" && "$venv/bin/python" -m pytest -q -p no:cacheprovider "$tests")
