"""End-to-end figures of the real program, one `name: value unit` a line,
each against its floor measured in the same run.

    bench.py [--build DIR] [--idle-seconds N]

e2e_happy_path_s: the demo's walk (emulated controller, scenario "normal",
screenshots taken), wall time from the driver's start (X server start
included) to the wizard's state "completed".

app_uss_mib: pages private to the program's own process at the wizard's
first screen (splash, drivers found). app_pss_vs_bare_webview: proportional
memory of the program and its web processes there, against a bare WebKitGTK
window on a static page (kelo-bench-bare-webview).

idle_connect_cpu_percent: the program waiting in "connect-usb" with no
controller at all (no emulator: the machine's own ports), as a share of one
core: user + system time of the program and every process below it (WebKit's
web and network processes), over N seconds after a 2 s settle.
bare_spinner_cpu_percent: the same for a bare WebKitGTK window that shows
only the wizard's busy spinner, on a display of its own. Both run through
the whole measurement and are measured in turn, each for N seconds while
the other is stopped: each alone on the machine, as a user runs the program.
idle_connect_vs_bare_spinner: their ratio, the median of three such rounds.
reset_screen_vs_bare_spinner: the program on the "reset" screen (a
controller that sits in its boot loader, kelo-sim --scenario boot; the
emulator itself not counted) against a bare spinner window measured beside
it in the same way (bare_spinner_beside_reset_cpu_percent). The emulator
runs the program under umockdev's interposer, which wraps the file calls of
the program and of its web processes; a real controller needs none. The
bare window beside it runs under the same interposer, on the same testbed,
so that the ratio weighs what the program adds and not what the emulation
costs (the interposer alone makes a bare spinner window some 6-9 % dearer).

A subject that crashes, ends, or leaves its screen while it is measured
fails the bench (a line on standard error, exit status 1).
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path

from bare_window import BareWindow
from process_cost import CpuShare, MeasureFailed, cpu_share, paused, program_pid, tree_pss_kib, uss_kib
from walk_runner import run_walk
from walks import FIND_S, PAGE_READY_S, find_walk, press_start
from wizard_run import RunOptions, WalkFailed, WizardRun

SETTLE_S = 2
ROUNDS = 3
SLICES = 4
QUIET_S = 1  # for the window just continued to catch up before the other is measured
INTERPOSER_ENV = ("LD_PRELOAD", "UMOCKDEV_DIR")


def _options(build: Path, artifacts: Path, scenario: str | None) -> RunOptions:
    return RunOptions(build_dir=build, artifacts=artifacts, scenario=scenario, echo=lambda _: None,
                      screenshots=False)


def _held(run: WizardRun, state: str) -> None:
    """The program is still running and still on `state`."""
    if not run.running():
        raise MeasureFailed("the program ended while measured")
    last = run.last_entry()
    if last is None or last.state != state:
        raise MeasureFailed(f"the program left {state} for {last.state if last else 'nothing'} while measured")


def _program_pid(root: int) -> int:
    """The program itself: root, or the process below the emulator at root."""
    program = program_pid(root)
    if program is None:
        raise MeasureFailed("the program is not running")
    return program


def _in_turn(subject: int, floor: BareWindow, seconds: float) -> tuple[CpuShare, CpuShare]:
    """The subject's CPU share over `seconds` while the bare window is
    stopped, and the bare window's while the subject is: each alone on the
    machine, as a user runs the program. Measured at the same time instead,
    the two disturb each other: a round's ratio then strays by a tenth
    either way, and runs of the same window against itself differ as much.
    The two take turns in SLICES short stretches each, so that both meet
    the same spells of a busy host."""
    shares, floor_shares = [], []
    for _ in range(SLICES):
        with paused(floor.pid):
            time.sleep(QUIET_S)
            shares.append(cpu_share(subject, seconds / SLICES))
        with paused(subject):
            time.sleep(QUIET_S)
            floor_shares.append(cpu_share(floor.pid, seconds / SLICES))
    share, floor_share = CpuShare.mean(shares), CpuShare.mean(floor_shares)
    if not floor.running():
        raise MeasureFailed("the bare spinner window ended")
    if floor_share.percent <= 0:
        raise MeasureFailed("the bare spinner window used no CPU at all: its spinner did not run")
    return share, floor_share


def _median_round(run: WizardRun, state: str, floor: BareWindow, seconds: float) -> tuple[CpuShare, CpuShare]:
    """ROUNDS rounds of the program and the bare window in turn, the program
    held on `state` throughout; the round whose ratio is the median. The
    program's own processes are measured and stopped, never the emulator: a
    stopped emulator would stall what the program asks of the devices."""
    program = _program_pid(run.pid)
    rounds = []
    for _ in range(ROUNDS):
        share, floor_share = _in_turn(program, floor, seconds)
        _held(run, state)
        rounds.append((share.percent / floor_share.percent, share, floor_share))
    print(f"e2e bench: {state} rounds: " + ", ".join(f"{ratio:.2f}" for ratio, _, _ in rounds), file=sys.stderr)
    _, share, floor_share = sorted(rounds, key=lambda round_: round_[0])[len(rounds) // 2]
    return share, floor_share


def connect_screen(build: Path, artifacts: Path, seconds: float) -> tuple[int, int, CpuShare, CpuShare]:
    """USS of the program and PSS of its tree at the first screen, then its
    CPU share on the connect screen with no controller, and the bare spinner
    window's beside it."""
    with WizardRun(_options(build, artifacts, None)) as run:
        run.wait_state("splash", PAGE_READY_S, drivers=True)
        run.look()
        time.sleep(SETTLE_S)
        _held(run, "splash")
        # Before the bare window starts: it would share WebKit's pages.
        uss, pss = uss_kib(run.pid), tree_pss_kib(run.pid)
        with BareWindow(build, artifacts / "bare-spinner", "spinner") as floor:
            run.press_button("Start")
            run.wait_state("connect-usb", FIND_S)
            time.sleep(SETTLE_S)  # let the page settle into its find poll
            share, floor_share = _median_round(run, "connect-usb", floor, seconds)
        run.close_window()
    return uss, pss, share, floor_share


def _interposer_env(root: int) -> dict[str, str]:
    """The emulator's interposer as the program below root runs under it."""
    env = {}
    for entry in Path(f"/proc/{_program_pid(root)}/environ").read_bytes().split(b"\0"):
        name, _, value = entry.decode(errors="replace").partition("=")
        if name in INTERPOSER_ENV:
            env[name] = value
    if "LD_PRELOAD" not in env:
        raise MeasureFailed("the program runs under no interposer: the floor beside it would not match")
    return env


def reset_screen(build: Path, artifacts: Path, seconds: float) -> tuple[CpuShare, CpuShare]:
    """The program's CPU share on the reset screen (the controller waits in
    its boot loader; the emulator's own is left out), and the bare spinner
    window's beside it, under the same interposer as the program."""
    with WizardRun(_options(build, artifacts, "boot")) as run:
        press_start(run)
        run.wait_state("reset", FIND_S)
        with BareWindow(build, artifacts / "bare-spinner", "spinner", _interposer_env(run.pid)) as floor:
            time.sleep(SETTLE_S)
            share, floor_share = _median_round(run, "reset", floor, seconds)
        run.close_window()
    return share, floor_share


def bare_window_pss(build: Path, artifacts: Path) -> int:
    with BareWindow(build, artifacts, "static") as window:
        time.sleep(SETTLE_S)
        pss = tree_pss_kib(window.pid)
        if not window.running():
            raise MeasureFailed("the bare static window ended while measured")
    return pss


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--idle-seconds", type=float, default=20)
    args = parser.parse_args()
    build = args.build.resolve()
    artifacts = build / "artifacts" / "bench-e2e"
    seconds = args.idle_seconds
    status = 0

    def failed(what: str, error: Exception) -> None:
        nonlocal status
        print(f"e2e bench: FAILED: {what}: {error}", file=sys.stderr, flush=True)
        status = 1

    result = run_walk(find_walk("happy-path"), build, artifacts / "happy-path", lambda _: None, screenshots=True)
    if result.passed and result.completed_after_s is not None:
        print(f"e2e_happy_path_s: {result.completed_after_s:.1f} s", flush=True)
    else:
        failed("the happy path", RuntimeError(result.message))

    app = reset = bare_static_pss = None
    try:
        app = connect_screen(build, artifacts / "connect-screen", seconds)
    except (WalkFailed, MeasureFailed, RuntimeError, OSError) as error:
        failed("the program on its first and connect screens", error)
    try:
        reset = reset_screen(build, artifacts / "reset-screen", seconds)
    except (WalkFailed, MeasureFailed, RuntimeError, OSError) as error:
        failed("the program on the reset screen", error)
    try:
        bare_static_pss = bare_window_pss(build, artifacts / "bare-static")
    except (MeasureFailed, RuntimeError, OSError) as error:
        failed("the bare static window", error)

    if app is not None:
        uss, pss, share, floor = app
        print(f"app_uss_mib: {uss / 1024:.1f} MiB")
        print(f"app_pss_mib: {pss / 1024:.1f} MiB")
        if bare_static_pss:
            print(f"bare_webview_pss_mib: {bare_static_pss / 1024:.1f} MiB")
            print(f"app_pss_vs_bare_webview: {pss / bare_static_pss:.2f} x")
        print(f"idle_connect_cpu_percent: {share.percent:.2f} %")
        print(f"bare_spinner_cpu_percent: {floor.percent:.2f} %")
        print(f"idle_connect_vs_bare_spinner: {share.percent / floor.percent:.2f} x")
        print(f"e2e bench: connect screen over {seconds:.0f} s by process: {share.breakdown()}", file=sys.stderr)
        print(f"e2e bench: bare spinner beside it: {floor.breakdown()}", file=sys.stderr)
    if reset is not None:
        share, floor = reset
        print(f"reset_screen_cpu_percent: {share.percent:.2f} %")
        print(f"bare_spinner_beside_reset_cpu_percent: {floor.percent:.2f} %")
        print(f"reset_screen_vs_bare_spinner: {share.percent / floor.percent:.2f} x")
        print(f"e2e bench: reset screen over {seconds:.0f} s by process: {share.breakdown()}", file=sys.stderr)
        print(f"e2e bench: bare spinner beside it: {floor.breakdown()}", file=sys.stderr)
    sys.stdout.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
