"""The ctypes structures are the C compiler's: every field at the offset and of the size that the
public headers give it, and each structure of the size the library expects in struct_size."""
from __future__ import annotations

import ctypes
import shutil
import subprocess

import pytest

from conftest import REPOSITORY
from framelift import _library, _media_abi

STRUCTURES = [
    ("FrameliftMediaOptions", _media_abi.FrameliftMediaOptions),
    ("FrameliftImage", _media_abi.FrameliftImage),
    ("FrameliftReader", _media_abi.FrameliftReader),
    ("FrameliftPlanesResult", _library.FrameliftPlanesResult),
]


def _c_layout(tmp_path):
    """{structure: (size, {field: (offset, size)})} as compiled by the system's C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        pytest.fail("no C compiler to check the structure layouts with")
    lines = ["#include <stdio.h>", "#include <stddef.h>", '#include "framelift_media.h"', "int main(void) {"]
    for name, structure in STRUCTURES:
        lines.append(f'  printf("{name} - %zu 0\\n", sizeof({name}));')
        for field, _ in structure._fields_:
            lines.append(f'  printf("{name} {field} %zu %zu\\n", offsetof({name}, {field}), '
                         f'sizeof((({name}*)0)->{field}));')
    lines += ["  return 0;", "}"]
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines) + "\n")
    subprocess.run([compiler, "-std=c99", "-I", str(REPOSITORY / "include"), str(source), "-o",
                    str(tmp_path / "layout")], check=True)
    output = subprocess.run([str(tmp_path / "layout")], check=True, capture_output=True, text=True).stdout
    layout = {}
    for line in output.splitlines():
        name, field, first, second = line.split()
        entry = layout.setdefault(name, [0, {}])
        if field == "-":
            entry[0] = int(first)
        else:
            entry[1][field] = (int(first), int(second))
    return layout


def test_every_field_lies_where_the_c_compiler_puts_it(tmp_path):
    layout = _c_layout(tmp_path)
    for name, structure in STRUCTURES:
        size, fields = layout[name]
        assert ctypes.sizeof(structure) == size, name
        for field, _ in structure._fields_:
            member = getattr(structure, field)
            assert (member.offset, member.size) == fields[field], f"{name}.{field}"
