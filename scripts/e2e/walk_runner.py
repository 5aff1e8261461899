"""Runs one walk from the program's start to its window closed, with the checks
every walk shares: the path, the progress, the program image in the emulated
flash, and a clean end of the program."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from walks import Walk, check_trace
from wizard_run import RunOptions, WalkFailed, WizardRun


@dataclass
class WalkResult:
    passed: bool
    message: str
    completed_after_s: float | None  # from the program's start to the state "completed"
    flash_message: str


def untouched(run: WizardRun) -> tuple[bool, str]:
    """The flash byte for byte as the emulator made it."""
    try:
        before = run.untouched_flashes()[0]
        after = run.flash_dump.read_bytes()
    except (WalkFailed, OSError) as error:
        return False, f"no flash to compare with: {error}"
    if before == after:
        return True, f"the flash is as the emulator made it ({len(after)} bytes)"
    first = next((i for i, (a, b) in enumerate(zip(before, after)) if a != b), min(len(before), len(after)))
    return False, f"the flash was changed: first difference at offset 0x{first:X}"


def run_walk(walk: Walk, build_dir: Path, artifacts: Path, echo: Callable[[str], None], screenshots: bool,
             time_scale: float | None = None) -> WalkResult:
    if walk.prepare is not None:
        build_dir = walk.prepare(build_dir, artifacts / "program")
    options = RunOptions(build_dir=build_dir, artifacts=artifacts, scenario=walk.scenario, echo=echo,
                         screenshots=screenshots, time_scale=time_scale)
    completed_after = None
    failure = None
    with WizardRun(options) as run:
        try:
            walk.act(run)
            last = run.last_entry()
            if last.state == "completed":
                completed_after = last.at
            echo(f"{run.elapsed():6.1f} s  the walk ended in \"{last.state}\" {last.at:.1f} s after the start")
        except WalkFailed as error:
            failure = str(error)
            echo(f"{run.elapsed():6.1f} s  FAILED: {failure}")
            for line in run.diagnose():
                echo(f"{'':10}{line}")
            run.screenshot("failure")
        code = run.close_window()
        if failure is None:
            try:
                check_trace(walk, run)
            except WalkFailed as error:
                failure = str(error)
        if failure is None and code != 0:
            failure = f"the program (under kelo-sim) ended with exit code {code}; see {artifacts / 'stderr.txt'}"
        if walk.flash == "untouched":
            held, flash_message = untouched(run)
        else:
            held, flash_message = run.flash_holds_program()
        echo(f"{'':10}{flash_message}")
        if failure is None and not held:
            failure = flash_message
    return WalkResult(failure is None, failure or "passed", completed_after, flash_message)
