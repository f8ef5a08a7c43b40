# SPDX-License-Identifier: MIT
"""Builds the native module from the library's sources beside this folder, so that
`pip install --no-build-isolation ./python` needs nothing but the system's compiler,
pybind11 and libdeflate. Nothing is written into the source tree when it cannot be: the
generated version header goes under the build directory, and a tree that is not writable is
built in a scratch directory."""
import atexit
import os
import pathlib
import re
import shutil
import tempfile

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = pathlib.Path(__file__).resolve().parent
root = here.parent
cmake = (root / "CMakeLists.txt").read_text()
version = re.search(r"project\(hexolan VERSION (\d+)\.(\d+)\.(\d+)", cmake).groups()
sources = re.search(r"set\(HEXOLAN_SOURCES\n(.*?)\)", cmake, re.S).group(1).split()


class BuildWithVersion(build_ext):
    """build_ext that first writes the version header CMake would generate, under its own
    temporary build directory."""

    def build_extensions(self):
        generated = pathlib.Path(self.build_temp).resolve() / "generated"
        (generated / "hexolan").mkdir(parents=True, exist_ok=True)
        header = (root / "cmake" / "version.hpp.in").read_text()
        for name, value in zip(["MAJOR", "MINOR", "PATCH"], version):
            header = header.replace(f"@PROJECT_VERSION_{name}@", value)
        header = header.replace("@PROJECT_VERSION@", ".".join(version))
        (generated / "hexolan" / "version.hpp").write_text(header)
        for extension in self.extensions:
            extension.include_dirs.append(str(generated))
        super().build_extensions()


# A read-only tree (an installed checkout, a mounted source) builds elsewhere: setuptools
# would put its build and egg-info folders here.
options = {}
if not os.access(here, os.W_OK):
    scratch = tempfile.mkdtemp(prefix="hexolan-build-")
    atexit.register(shutil.rmtree, scratch, True)
    options = {"build": {"build_base": os.path.join(scratch, "build")}, "egg_info": {"egg_base": scratch}}

# The library's sources compile in parallel (NPY_NUM_BUILD_JOBS sets how many; all cores by default).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

extension = Pybind11Extension(
    "hexolan._hexolan",
    # setuptools takes sources relative to this folder.
    ["src/module.cpp"] + [os.path.relpath(root / s, here) for s in sources],
    # src/ for the library's own internal headers ("internal/painter.hpp").
    include_dirs=[str(root / "include"), str(root / "src")],
    libraries=["deflate"],
    cxx_std=20,
)
setup(version=".".join(version), ext_modules=[extension], cmdclass={"build_ext": BuildWithVersion},
      options=options)
