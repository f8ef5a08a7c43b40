#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Python binding with CMake and runs its tests (pytest, read back with the zxingcpp
# module), then installs it with pip into a fresh virtual environment, without any package
# index, and runs the tests against the installed package; last, installs it from a copy of
# the tree that nobody can write to, and runs the tests against that.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --python
# Debian's interpreter, for which its pybind11, pytest and zxingcpp are installed.
py=/usr/bin/python3
cmake -S . -B build-python -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_PYTHON=ON -DHEXOLAN_BUILD_TESTS=OFF \
  -DHEXOLAN_BUILD_EXAMPLES=OFF -DHEXOLAN_BUILD_CLI=OFF -DPython3_EXECUTABLE="$py"
cmake --build build-python -j "$(nproc)"
PYTHONPATH="$PWD/build-python/python" "$py" -m pytest -q -p no:cacheprovider python/tests

scratch="$(mktemp -d)"
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch" python/build python/hexolan.egg-info' EXIT
venv="$scratch/venv"
"$py" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install -q --no-build-isolation --no-index ./python
tests="$PWD/python/tests"
(cd "$venv" && "$venv/bin/python" -m pytest -q -p no:cacheprovider "$tests")

# A read-only checkout: the files git knows, write permission taken away. The superuser
# writes whatever the permissions say, so as root pip runs as nobody.
tree="$scratch/tree" target="$scratch/target" home="$scratch/home"
mkdir -p "$tree" "$target" "$home"
git ls-files -z | xargs -0 tar -cf - | tar -xf - -C "$tree"
chmod -R a-w "$tree"
find "$tree" | sort >"$scratch/before"
as=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$scratch"
  chown nobody "$target" "$home"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$scratch" && "${as[@]}" env HOME="$home" TMPDIR="$home" \
  "$py" -m pip install -q --no-build-isolation --no-index --target "$target" "$tree/python")
find "$tree" | sort | diff "$scratch/before" - || { echo "python.sh: pip wrote into the read-only tree" >&2; exit 1; }
(cd "$scratch" && PYTHONPATH="$target" "$py" -m pytest -q -p no:cacheprovider "$tests")
