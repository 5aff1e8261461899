"""The end-to-end tests: every walk against its emulated controller.

    run_walks.py [--build DIR] [--artifacts DIR] [WALK...]

Each walk keeps its trace, logs and screenshots in ARTIFACTS/<walk>/. The
last line is "e2e: N passed, N failed"; the exit code says whether all passed.
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path

from walk_runner import run_walk
from walks import WALKS


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--artifacts", type=Path, default=None, help="default BUILD/artifacts/e2e")
    parser.add_argument("walks", nargs="*", help="names of the walks to run (default: all)")
    args = parser.parse_args()
    build = args.build.resolve()
    artifacts = (args.artifacts or build / "artifacts" / "e2e").resolve()

    unknown = set(args.walks) - {walk.name for walk in WALKS}
    if unknown:
        print(f"unknown walk(s): {', '.join(sorted(unknown))}; known: {', '.join(w.name for w in WALKS)}")
        return 2
    missing = [p for p in (build / "bin" / "kelo-factory-reset", build / "bin" / "kelo-sim") if not p.exists()]
    if missing:
        print(f"not built: {', '.join(map(str, missing))}")
        print("e2e: 0 passed, 1 failed")
        return 1

    passed = failed = 0
    for walk in WALKS:
        if args.walks and walk.name not in args.walks:
            continue
        folder = artifacts / walk.name
        folder.mkdir(parents=True, exist_ok=True)
        log_lines: list[str] = []
        started = time.monotonic()
        with open(folder / "walk.log", "w") as log:
            def echo(text: str) -> None:
                log_lines.append(text)
                log.write(text + "\n")
                log.flush()

            result = run_walk(walk, build, folder, echo, screenshots=True)
        took = time.monotonic() - started
        if result.passed:
            passed += 1
            print(f"ok   {walk.name}: {walk.title} ({took:.1f} s)", flush=True)
        else:
            failed += 1
            print(f"FAIL {walk.name}: {walk.title} ({took:.1f} s)", flush=True)
            print(f"     {result.message}")
            print(f"     artifacts: {folder}/")
            for line in log_lines:
                print(f"     {line}")
    print(f"e2e: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
