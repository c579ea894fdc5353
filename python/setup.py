"""Builds the compiled half of ppt7 with the project's CMake: the module
_ppt7 and the filter library it loads (in lib/), put beside the Python files."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DPPT7_BUILD_TESTS=OFF", "-DPPT7_BUILD_BENCH=OFF", "-DPPT7_BUILD_PYTHON=ON",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "5")
        subprocess.run(["cmake", "--build", str(build), "--target", "ppt7_python", "-j", jobs], check=True)
        staged = build / "python" / "ppt7"
        target = Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        module = next(staged.glob("_ppt7*.so"))
        shutil.copy2(module, Path(self.get_ext_fullpath(ext.name)))
        (target / "lib").mkdir(exist_ok=True)
        for library in (staged / "lib").glob("*.so"):  # the filter, and the renderer when it is built
            shutil.copy2(library, target / "lib" / library.name)


setup(ext_modules=[Extension("ppt7._ppt7", sources=[])], cmdclass={"build_ext": CMakeBuild})
