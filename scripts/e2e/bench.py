"""End-to-end figures of the real program, one `name: value unit` a line.

    bench.py [--build DIR] [--idle-seconds N]

e2e_happy_path_s: the demo's walk (emulated controller, scenario "normal",
screenshots taken), wall time from the driver's start (X server start
included) to the wizard's state "completed".

idle_connect_cpu_percent: the program waiting in "connect-usb" with no
controller at all (no emulator: the machine's own ports), as a share of one
core: user + system time of the program and every process below it
(WebKit's web and network processes), over N seconds after a 2 s settle.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from pathlib import Path

from walk_runner import run_walk
from walks import find_walk, press_start
from wizard_run import RunOptions, WalkFailed, WizardRun

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid: int) -> list[str] | None:
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The command name may hold spaces and parentheses: fields start after the last ")".
    return text[text.rindex(")") + 2:].split()


def process_tree(root: int) -> dict[int, str]:
    """root and all its descendants, pid to command name."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit() and (fields := _stat_fields(int(entry))) is not None:
            children.setdefault(int(fields[1]), []).append(int(entry))
    tree, todo = {}, [root]
    while todo:
        pid = todo.pop()
        try:
            tree[pid] = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        todo += children.get(pid, [])
    return tree


def cpu_ticks(pids) -> dict[int, int]:
    ticks = {}
    for pid in pids:
        if (fields := _stat_fields(pid)) is not None:
            ticks[pid] = int(fields[11]) + int(fields[12])  # utime + stime
    return ticks


def idle_connect_cpu_percent(build: Path, artifacts: Path, seconds: float) -> tuple[float, str]:
    options = RunOptions(build_dir=build, artifacts=artifacts, scenario=None, echo=lambda _: None,
                         screenshots=False)
    with WizardRun(options) as run:
        press_start(run)
        time.sleep(2)  # let the page settle into its find poll
        tree = process_tree(run.pid)
        before = cpu_ticks(tree)
        started = time.monotonic()
        time.sleep(seconds)
        tree.update(process_tree(run.pid))
        after = cpu_ticks(tree)
        wall = time.monotonic() - started
        state = run.last_entry().state
        run.close_window()
    if state != "connect-usb":
        raise WalkFailed(f"the program left connect-usb for {state} with no controller attached")
    share = {}
    for pid, ticks in after.items():
        share[tree[pid]] = share.get(tree[pid], 0) + 100.0 * (ticks - before.get(pid, 0)) / TICKS_PER_SECOND / wall
    breakdown = ", ".join(f"{name} {value:.2f} %" for name, value in sorted(share.items()))
    return sum(share.values()), breakdown


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--idle-seconds", type=float, default=20)
    args = parser.parse_args()
    build = args.build.resolve()
    artifacts = build / "artifacts" / "bench-e2e"
    status = 0

    result = run_walk(find_walk("happy-path"), build, artifacts / "happy-path", lambda _: None, screenshots=True)
    if result.passed and result.completed_after_s is not None:
        print(f"e2e_happy_path_s: {result.completed_after_s:.1f} s", flush=True)
    else:
        print(f"e2e bench: the happy path failed: {result.message}", file=sys.stderr)
        status = 1

    try:
        percent, breakdown = idle_connect_cpu_percent(build, artifacts / "idle-connect", args.idle_seconds)
        print(f"idle_connect_cpu_percent: {percent:.2f} %", flush=True)
        print(f"e2e bench: idle share over {args.idle_seconds:.0f} s by process: {breakdown}", file=sys.stderr)
    except WalkFailed as error:
        print(f"e2e bench: the idle measurement failed: {error}", file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
