# SPDX-License-Identifier: MIT
"""hexolan.dask is imported only when it is used, and says what to install when Dask is missing.
Only reaching it needs Dask installed."""
import importlib.util
import os
import subprocess
import sys

import pytest


def python(code):
    """Runs `code` in a fresh interpreter that finds this hexolan; its exit status and output."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def test_importing_hexolan_imports_no_dask():
    status, out = python("import sys, hexolan; hexolan.Symbol('X'); print(sorted(m for m in sys.modules "
                         "if m.split('.')[0] in ('dask', 'distributed', 'hexolan')))")
    assert status == 0, out
    assert out.strip() == "['hexolan', 'hexolan._hexolan']"


def test_without_dask_the_import_error_names_the_packages():
    # None in sys.modules makes an import fail as for a module that is not installed.
    status, out = python("import sys; sys.modules['dask'] = None\n"
                         "try:\n    import hexolan.dask\nexcept ImportError as e:\n    print(e)\n")
    assert status == 0, out
    assert out.strip() == ("hexolan.dask needs Dask and its distributed scheduler: on Debian install python3-dask "
                           "and python3-distributed (with pip: dask distributed)")


@pytest.mark.skipif(importlib.util.find_spec("distributed") is None,
                    reason="hexolan.dask needs Dask's distributed scheduler (Debian: python3-distributed)")
def test_hexolan_dask_is_reached_as_an_attribute():
    status, out = python("import hexolan; print(hexolan.dask.write.__module__)")
    assert status == 0, out
    assert out.strip() == "hexolan.dask"
