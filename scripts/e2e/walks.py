"""The walks through the wizard: what the user does and what must follow.

Each walk names the emulated controller's scenario, acts on the run as a
person would, and says which states the wizard must pass through and which
progress values it must show on the way.
"""

from __future__ import annotations

import shutil
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

from wizard_run import SCREEN_SETTLE_S, WalkFailed, WizardRun

# Bounds of each wait. The slowest step is a boot-mode entry that fails:
# 500 ms plus 30 searches 250 ms apart before the manual screen.
PAGE_READY_S = 45
FIND_S = 15
BOOT_MODE_S = 20
FLASH_S = 45
RESET_RUN_S = 90
# The progress bar at half way spans some 180 px; the step marks are 18 px.
MIN_BAR_PX = 60

HAPPY_STATES = ["splash", "connect-usb", "boot-mode", "flash-firmware", "configuration", "completed"]
HAPPY_STATUSES = ["MemoryInitStart", "MemoryInitSuccess", "FirmwareInstallStart", "FirmwareInstallSuccess",
                  "InitComplete"]


@dataclass(frozen=True)
class Walk:
    name: str
    scenario: str
    title: str
    act: Callable[[WizardRun], None]
    states: list[str]
    statuses: list[str]  # must appear in this order among the progress values
    never: list[str] = field(default_factory=list)  # progress values that must not appear
    flashed: list[str] = field(default_factory=list)  # images whose write progress must reach 100 %
    read_back: str = "verified"  # what the finish of each flashed image must say of its read-back
    # The program's folder for the walk, made from the build's (a changed
    # image, say); None: the build's own.
    prepare: Callable[[Path, Path], Path] | None = None
    flash: str = "program"  # at the end the flash holds "program", or is "untouched"


def press_start(run: WizardRun) -> None:
    run.wait_state("splash", PAGE_READY_S, drivers=True)
    run.look()
    run.press_button("Start")
    run.wait_state("connect-usb", FIND_S)


def reach_completed(run: WizardRun) -> None:
    run.wait_state("completed", RESET_RUN_S)


def see_progress_bar(run: WizardRun) -> None:
    """Half way through the setup image the bar is on screen, under the running row."""
    run.wait_flash("setup image half written",
                   lambda r: r.get("image") == "setup" and r.get("phase") == "write"
                   and 2 * r.get("done", 0) >= r.get("total", 1), FLASH_S)
    time.sleep(SCREEN_SETTLE_S)
    width = run.progress_bar_width()
    shot = run.screenshot("flash-progress")
    if shot:
        run.options.echo(f"{'':10}[screenshot {shot.name}: progress bar {width} px]")
    if width < MIN_BAR_PX:
        raise WalkFailed(f"no progress bar on screen while the setup image is written (longest primary line "
                         f"{width} px)")


def happy_path(run: WizardRun) -> None:
    # The user starts with the cable out and plugs it in when asked to.
    run.unplug()
    press_start(run)
    run.look()
    run.plug()
    run.wait_state("boot-mode", FIND_S)
    run.wait_state("flash-firmware", BOOT_MODE_S)
    see_progress_bar(run)
    run.wait_state("configuration", FLASH_S)
    reach_completed(run)


def from_boot_loader(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("reset", FIND_S)
    run.look()
    run.press_reset(1)
    run.wait_state("boot-mode", FIND_S)
    reach_completed(run)


def touch_fails(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("boot-mode", FIND_S)
    run.wait_state("boot-mode-manual", BOOT_MODE_S)
    run.look()
    run.press_reset(2)
    run.wait_state("flash-firmware", FIND_S)
    reach_completed(run)


def memory_error(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("configuration", FLASH_S + BOOT_MODE_S, flashProgramStatus="MemoryInitError")
    run.look()
    run.press_button("Try again")
    run.wait_state("boot-mode-manual", FIND_S)
    run.look()
    run.press_reset(2)
    run.wait_state("flash-firmware", FIND_S)
    reach_completed(run)


def wait_answer(run: WizardRun, command: str, timeout: float) -> str:
    """The command's answer as the run log records it ("resolved null")."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for log in run.run_logs():
            for line in log.read_text(errors="replace").splitlines():
                if f"answer: {command} " in line:
                    return line.split(f"answer: {command} ", 1)[1]
        time.sleep(0.1)
    raise WalkFailed(f"no answer of {command} in the run log within {timeout:.0f} s")


def no_return(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("configuration", FLASH_S + BOOT_MODE_S, flashProgramStatus="FirmwareInstallError")
    # The command still answers null; the wizard must not take that for success.
    wait_answer(run, "install_program", FIND_S)
    time.sleep(SCREEN_SETTLE_S)
    if "completed" in run.visited_states():
        raise WalkFailed("the wizard showed the completion screen after FirmwareInstallError")
    run.screenshot("no-return-try-again")


def with_truncated_setup_image(build_dir: Path, scratch: Path) -> Path:
    """A copy of the program's folder whose setup.bin was cut short, as a
    damaged download of the program would leave it."""
    bin_dir = scratch / "bin"
    shutil.rmtree(scratch, ignore_errors=True)
    bin_dir.mkdir(parents=True)
    # The program finds what ships beside it from its own path: a copy, not a link.
    shutil.copy2(build_dir / "bin" / "kelo-factory-reset", bin_dir)
    shutil.copytree(build_dir / "bin" / "firmware", bin_dir / "firmware")
    for name in ("webkit-extension", "kelo-sim"):
        (bin_dir / name).symlink_to((build_dir / "bin" / name).resolve())
    setup = bin_dir / "firmware" / "setup.bin"
    setup.write_bytes(setup.read_bytes()[:100_000])
    return scratch


def tampered_image(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("configuration", FLASH_S + BOOT_MODE_S, flashSetupStatus="error", flashProgramStatus="Error")
    log = run.run_logs()[-1].read_text(errors="replace")
    for wanted in ('answer: install_setup rejected "InvalidHash"', "firmware/setup.bin"):
        if wanted not in log:
            raise WalkFailed(f"the run log lacks \"{wanted}\"")
    if "completed" in run.visited_states():
        raise WalkFailed("the wizard showed the completion screen")
    run.screenshot("tampered-image")


def no_upload(run: WizardRun) -> None:
    press_start(run)
    reach_completed(run)


def from_stranded(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("reset", FIND_S)
    run.look()
    run.press_reset(1)
    # Back in its boot loader with nothing to start: written directly.
    run.wait_state("flash-firmware", FIND_S)
    if "boot-mode" in run.visited_states():
        raise WalkFailed("the wizard tried a touch on a controller back in its boot loader")
    reach_completed(run)


WALKS = [
    Walk("happy-path", "normal", "a controller in normal mode, reset from start to end",
         happy_path, HAPPY_STATES, HAPPY_STATUSES, flashed=["setup", "program"]),
    Walk("boot-loader", "boot", "a controller already in its boot loader: one press of reset, then on",
         from_boot_loader, ["splash", "connect-usb", "reset", *HAPPY_STATES[2:]], HAPPY_STATUSES),
    Walk("touch-fails", "touch-fails", "the firmware ignores the touch: the manual screen, a double press, then on",
         touch_fails, ["splash", "connect-usb", "boot-mode", "boot-mode-manual", *HAPPY_STATES[3:]],
         HAPPY_STATUSES),
    Walk("memory-error", "memory-error", "MemoryInitError: Try again, the manual path, then on",
         memory_error,
         ["splash", "connect-usb", "boot-mode", "flash-firmware", "configuration", "boot-mode-manual",
          "flash-firmware", "configuration", "completed"],
         ["MemoryInitStart", "MemoryInitError", "Unknown", *HAPPY_STATUSES]),
    Walk("no-upload", "no-upload", "a boot loader that allows no read-back: written unverified, the rows say so",
         no_upload, HAPPY_STATES, HAPPY_STATUSES, flashed=["setup", "program"], read_back="upload-not-allowed"),
    Walk("tampered-image", "normal", "setup.bin cut short: InvalidHash before anything is erased, Try again",
         tampered_image, HAPPY_STATES[:-1], [], prepare=with_truncated_setup_image, flash="untouched"),
    Walk("stranded", "stranded", "left in its boot loader with erased flash: one press, then written directly",
         from_stranded, ["splash", "connect-usb", "reset", *HAPPY_STATES[3:]], HAPPY_STATUSES),
    Walk("no-return", "no-return",
         "the controller stays away after the program image: FirmwareInstallError, Try again, no completion",
         no_return, HAPPY_STATES[:-1], ["MemoryInitSuccess", "FirmwareInstallStart", "FirmwareInstallError"],
         never=["FirmwareInstallSuccess", "InitComplete"]),
]


def find_walk(name: str) -> Walk:
    for walk in WALKS:
        if walk.name == name:
            return walk
    raise KeyError(name)


def is_subsequence(wanted: list[str], seen: list[str]) -> bool:
    remaining = iter(seen)
    return all(value in remaining for value in wanted)


def check_trace(walk: Walk, run: WizardRun) -> None:
    """The path taken and the progress shown, after the walk has ended."""
    states = run.visited_states()
    if states != walk.states:
        raise WalkFailed(f"the wizard went {' > '.join(states)}; expected {' > '.join(walk.states)}")
    statuses = run.program_statuses()
    if not is_subsequence(walk.statuses, statuses):
        raise WalkFailed(f"progress shown {', '.join(statuses)}; expected in order {', '.join(walk.statuses)}")
    unexpected = [value for value in walk.never if value in statuses]
    if unexpected:
        raise WalkFailed(f"progress shown {', '.join(statuses)}; {', '.join(unexpected)} should not appear")
    for image in walk.flashed:
        check_write_progress(image, run.flash_reports(), walk.read_back)
    if walk.flashed:
        check_run_log(run)


PHASES = ["erase", "write", "verify", "finish"]


def check_run_log(run: WizardRun) -> None:
    """The run left its log, which names both images written."""
    logs = run.run_logs()  # the artifacts may hold earlier runs' logs: this run's is the newest
    if not logs:
        raise WalkFailed(f"no run log in {run.state_home}")
    text = logs[-1].read_text()
    for wanted in ("start: KELO Vostrel Factory Reset", "image firmware/setup.bin written",
                   "image firmware/program.bin written", 'answer: install_program resolved null'):
        if wanted not in text:
            raise WalkFailed(f"the run log {logs[-1]} lacks \"{wanted}\"")


def check_write_progress(image: str, reports: list[dict], read_back: str) -> None:
    """The image's reports go erase, write, verify, finish, never back; the write
    reaches 100 %, and so does the read-back where the finish says it was made."""
    mine = [r for r in reports if r.get("image") == image]
    if not mine:
        raise WalkFailed(f"no flash-progress for the {image} image")
    last = None
    for report in mine:
        if report.get("phase") not in PHASES or not 0 <= report.get("done", -1) <= report.get("total", -1):
            raise WalkFailed(f"flash-progress for the {image} image is malformed: {report}")
        key = (PHASES.index(report["phase"]), report["done"])
        if last is not None and key < last:
            raise WalkFailed(f"flash-progress for the {image} image went back: {report}")
        last = key
    written = max((100 * r["done"] // r["total"] for r in mine if r["phase"] == "write" and r["total"]), default=0)
    if written != 100 or mine[-1]["phase"] != "finish":
        raise WalkFailed(f"flash-progress for the {image} image rose to {written} % and ended with {mine[-1]}")
    if mine[-1].get("readBack") != read_back:
        raise WalkFailed(f"the {image} image's finish says readBack {mine[-1].get('readBack')!r}, not {read_back!r}")
    verified = max((100 * r["done"] // r["total"] for r in mine if r["phase"] == "verify" and r["total"]), default=0)
    if (verified == 100) != (read_back == "verified"):
        raise WalkFailed(f"the {image} image was read back to {verified} % although its finish says {read_back}")
