# SPDX-License-Identifier: MIT
"""Builds the native module from the library's sources beside this folder, so that
`pip install --no-build-isolation ./python` needs nothing but the system's compiler,
pybind11 and libdeflate."""
import os
import pathlib
import re

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

here = pathlib.Path(__file__).resolve().parent
root = here.parent
cmake = (root / "CMakeLists.txt").read_text()
version = re.search(r"project\(hexolan VERSION (\d+)\.(\d+)\.(\d+)", cmake).groups()
sources = re.search(r"set\(HEXOLAN_SOURCES\n(.*?)\)", cmake, re.S).group(1).split()

# The version header CMake would generate.
generated = here / "build" / "generated" / "hexolan"
generated.mkdir(parents=True, exist_ok=True)
header = (root / "cmake" / "version.hpp.in").read_text()
for name, value in zip(["MAJOR", "MINOR", "PATCH"], version):
    header = header.replace(f"@PROJECT_VERSION_{name}@", value)
header = header.replace("@PROJECT_VERSION@", ".".join(version))
(generated / "version.hpp").write_text(header)

extension = Pybind11Extension(
    "hexolan._hexolan",
    # setuptools takes sources relative to this folder.
    ["src/module.cpp"] + [os.path.relpath(root / s, here) for s in sources],
    # The library's internals are included as "internal/..." from its src folder.
    include_dirs=[str(root / "include"), str(root / "src"), str(generated.parent)],
    libraries=["deflate"],
    cxx_std=20,
)
setup(version=".".join(version), ext_modules=[extension], cmdclass={"build_ext": build_ext})
