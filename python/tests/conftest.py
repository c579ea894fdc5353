"""Shared fixtures of the Python tests: the decks the build writes, the real
sample when present, and the ppt7 command of the same build."""

import os
import subprocess
from pathlib import Path

import pytest


def _env_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.skip(f"${name} is not set (the tests run through ctest)")
    return Path(value)


@pytest.fixture(scope="session")
def decks():
    """The folder of decks made by ppt7_python_decks: stream.ppt, lecture.ppt, damaged.ppt, later.ppt."""
    return _env_path("PPT7_TEST_DECKS")


@pytest.fixture(scope="session")
def sample():
    """The README's sample deck: three slides, properties, a PNG picture."""
    return _env_path("PPT7_SAMPLE_DECK")


@pytest.fixture(scope="session")
def corpus_deck():
    """The real sample presentation, or a skip when it is absent."""
    path = Path(os.environ.get("PPT7_CORPUS_DIR", "")) / "PPT95.ppt"
    if not path.is_file():
        pytest.skip("the real sample PPT95.ppt is absent")
    return path


@pytest.fixture(scope="session")
def ppt7_command():
    return str(_env_path("PPT7_COMMAND"))


@pytest.fixture(scope="session")
def run_ppt7(ppt7_command):
    """Runs the ppt7 command; returns (status, standard output bytes, standard error text)."""
    def run(*args, cwd=None, input=None):
        done = subprocess.run([ppt7_command, *map(str, args)], capture_output=True, cwd=cwd, input=input)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")
    return run
