"""Builds the wheel from the source tree: the project's CMake build makes the shared library, which
goes into the package beside its Python files, and the wheel is tagged for the platform
(py3-none-<platform>: any Python 3, no compiled extension, one library).

Environment: FRAMELIFT_CMAKE_BUILD_DIR, a build directory to use (one already configured, such as
build-test, is only brought up to date); FRAMELIFT_BUILD_JOBS, the parallel jobs (default: the
processors, at most 6)."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

ROOT = Path(__file__).resolve().parent.parent
LIBRARY = "framelift.dll" if sys.platform == "win32" else "libframelift.so.0"


def project_version() -> str:
    """The version of the CMake project, the single place it is defined."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*framelift\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


def build_library() -> Path:
    build_dir = Path(os.environ.get("FRAMELIFT_CMAKE_BUILD_DIR") or ROOT / "build-wheel")
    if not build_dir.is_absolute():
        build_dir = ROOT / build_dir
    jobs = os.environ.get("FRAMELIFT_BUILD_JOBS") or str(min(6, os.cpu_count() or 1))
    if not (build_dir / "CMakeCache.txt").exists():
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), *generator,
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DFRAMELIFT_BUILD_TESTS=OFF",
                        "-DFRAMELIFT_BUILD_CLI=OFF"], check=True)
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "framelift", "-j", jobs], check=True)
    candidates = [build_dir / LIBRARY, build_dir / "bin" / LIBRARY]
    for candidate in candidates:
        if candidate.exists():
            return candidate.resolve()
    raise RuntimeError(f"the CMake build made no {LIBRARY} in {build_dir}")


class BuildWithLibrary(build_py):
    """The Python files, and the shared library beside them."""

    def run(self) -> None:
        super().run()
        target = Path(self.build_lib) / "framelift" / LIBRARY
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build_library(), target)
        os.chmod(target, 0o755)


class LibraryDistribution(Distribution):
    """A distribution that carries a native library, so it installs into the platform's directory."""

    def has_ext_modules(self) -> bool:
        return True


class PlatformWheel(bdist_wheel):
    """A wheel for one platform but any Python 3: the package has no compiled extension."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(version=project_version(), distclass=LibraryDistribution,
      cmdclass={"build_py": BuildWithLibrary, "bdist_wheel": PlatformWheel})
