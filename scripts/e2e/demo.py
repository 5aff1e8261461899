"""The demonstration: the real program resets the emulated controller while
the walk presses the wizard's buttons, with a screenshot of every screen.

    demo.py [--build DIR] [--out DIR]

Exits non-zero when the walk fails or the emulated flash does not hold
firmware/program.bin at 0x08040000.
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path

from walk_runner import run_walk
from walks import find_walk

DEMO_GOAL_S = 60


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--out", type=Path, default=None, help="screenshot folder (default BUILD/demo)")
    args = parser.parse_args()
    out = (args.out or args.build / "demo").resolve()

    def echo(text: str) -> None:
        print(text, flush=True)

    walk = find_walk("happy-path")
    echo("KELO Vostrel Factory Reset: a whole factory reset of the emulated controller")
    echo(f"  controller: kelo-sim scenario \"{walk.scenario}\"; screenshots: {out}/")
    echo("")
    started = time.monotonic()
    result = run_walk(walk, args.build.resolve(), out, echo, screenshots=True)
    echo("")
    if result.completed_after_s is not None:
        pace = "within" if result.completed_after_s < DEMO_GOAL_S else "OVER"
        echo(f"start to completed: {result.completed_after_s:.1f} s ({pace} the {DEMO_GOAL_S} s goal); "
             f"whole demo {time.monotonic() - started:.1f} s")
    shots = sorted(p.name for p in out.glob("*.png"))
    echo(f"screenshots ({len(shots)}) in {out}/: {', '.join(shots)}")
    if result.passed:
        echo(f"DEMO PASSED: {result.flash_message}")
        return 0
    echo(f"DEMO FAILED: {result.message}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
