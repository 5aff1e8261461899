"""The fault matrix: the real program against the emulated controller, with a
fault from the world around it at a chosen phase of the reset.

    fault_matrix.py [--build DIR] [--artifacts DIR] [--jobs N] [--after-merge] [--table] [CASE...]

Each case starts the program under kelo-sim, arms its fault through
kelo-sim's control channel ("at PHASE [N] ACTION", "hold-port", "unplug"...)
and drives the wizard as a person would. It then checks:

- the documented end: the wizard's state and context (which answer came back);
- no wait beyond its bound: the end comes within the case's bound after the
  fault was armed;
- no leak: the program's open descriptors (/proc/PID/fd) are back to their
  count before the case, once the command has answered;
- where a person could recover (plug the cable back, "Try again", the reset
  button), the recovery ends in "completed" with firmware/program.bin in the
  emulated flash; with several controllers on the bus, in the flash of exactly
  one of them, every other flash as the emulator made it;
- no crash: the window closes and the program exits with 0, at once: with
  nothing being written, a close never asks.

Closing the window while an image is written asks first; the cases with a
`during` act close it then (the flash work held by the emulator, so that the
write is still running whatever the machine's speed) and answer the dialog.

The last line is "matrix: N passed, N failed"; the exit code says whether all
passed. Cases marked after_merge expect the status link to survive a pulled
cable (they always run; --after-merge is kept for old command lines).
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

from process_cost import paused, program_pid
from wizard_run import FLASH_BASE, RunOptions, WalkFailed, WizardRun

TIME_SCALE = 0.2  # the controller's own timings (reboots, flash work, status pauses)
PAGE_READY_S = 60
STEP_S = 30  # one step of the wizard that involves no fault
FD_SETTLE_S = 3  # how long the descriptor count may take to come back
PROGRAM_NAME = "kelo-factory-reset"

# Bounds of the back end's own waits after a fault (real time, not scaled):
BOOT_MODE_FAIL_S = 8 + 6  # 500 ms + 30 x 250 ms, plus the listings
USB_FAIL_S = 7.5 + 6  # 30 open attempts 250 ms apart, plus the attempts
HANDSHAKE_S = 3 + 6  # the handshake window, plus one byte time-out and slack
QUICK_S = 20  # a failure the program sees at once, plus the following command


@dataclass(frozen=True)
class End:
    """Where the wizard must stop after the fault, and what it must hold."""

    state: str
    fields: dict = field(default_factory=dict)

    def describe(self) -> str:
        extra = ", ".join(f"{k} {v}" for k, v in self.fields.items())
        return f'"{self.state}"' + (f" ({extra})" if extra else "")


MANUAL = End("boot-mode-manual")
SETUP_FAILED = End("configuration", {"flashSetupStatus": "error", "flashProgramStatus": "Error"})
PROGRAM_FAILED = End("configuration", {"flashSetupStatus": "success", "flashProgramStatus": "Error"})
COMPLETED = End("completed")


@dataclass(frozen=True)
class Case:
    name: str
    fault: str  # what happens, for the table
    phase: str  # when
    scenario: str
    arm: list[str]  # control lines: the fault
    end: End
    clock_from: str  # the bound counts from the first entry into this state
    within_s: float  # ... to the end
    recovery: str  # what the person does, for the table ("" when nothing is left to do)
    recover: Callable[[WizardRun], None]
    arm_in: str | None = None  # arm on entering this state (default: before "Start")
    settled: bool = True  # at the end no command runs (the descriptor count can be compared)
    after_merge: bool = False  # needs the status link that survives a pulled cable
    controllers: int = 1  # on the bus, unplugged before "Start" and plugged in together
    completes: bool = True  # the recovery ends in "completed"; otherwise the end is where the case stays
    holds_program: bool = True  # a case that does not complete: whether the flash holds the program
    during: Callable[[WizardRun], None] | None = None  # what the person does once the cable is in
    ends_program: bool = False  # the person's act ends the program; the controller stays in its boot loader


# --- what the person does ---


def manual_boot(run: WizardRun) -> None:
    """On the manual screen: a double press of reset, unless the controller
    already waits in its boot loader (the wizard then goes on by itself)."""
    if run.last_entry().state != "boot-mode-manual":
        run.wait_state("boot-mode-manual", STEP_S)
    try:
        run.wait_state("flash-firmware", 2)
        return
    except WalkFailed:
        pass
    run.look()
    run.press_reset(2)
    run.wait_state("flash-firmware", STEP_S)


def to_completed(run: WizardRun) -> None:
    run.wait_state("completed", 90)


def double_press(run: WizardRun) -> None:
    manual_boot(run)
    to_completed(run)


def replug_then_double_press(run: WizardRun) -> None:
    run.plug()
    double_press(run)


def release_then_double_press(run: WizardRun) -> None:
    run.inject("release-port", "the other program lets the port go")
    double_press(run)


def try_again(run: WizardRun) -> None:
    run.look()
    run.press_button("Try again")
    double_press(run)


def plug_and_try_again(run: WizardRun) -> None:
    run.plug()
    try_again(run)


def release_and_try_again(run: WizardRun) -> None:
    run.inject("release-port", "the other program lets the port go")
    try_again(run)


def nothing(run: WizardRun) -> None:
    """The wizard is done already."""


def press_once(run: WizardRun) -> None:
    """On the reset screen: one press of the first controller's reset button."""
    run.look()
    run.press_reset(1)
    to_completed(run)


def press_the_boot_loader_if_asked(run: WizardRun) -> None:
    """Two controllers, the second in its boot loader: whichever the wizard
    found first is reset. Found in its boot loader, the wizard asks for one
    press of its reset button; found in normal mode, it goes on by itself."""
    entry = run.wait_for("the reset screen or the touch", lambda e: e.state in ("reset", "boot-mode"), STEP_S)
    if entry.state == "reset":
        run.look()
        run.press_reset(1, controller=2)


def stays_failed(run: WizardRun) -> None:
    """Nothing to recover: once the command has answered, the wizard must
    still be where the failure left it, with "Try again"."""
    deadline = time.monotonic() + STEP_S
    while not any("answer: install_program " in log.read_text(errors="replace") for log in run.run_logs()):
        if time.monotonic() > deadline:
            raise WalkFailed(f"install_program did not answer within {STEP_S} s")
        time.sleep(0.1)
    run.look()
    if "completed" in run.visited_states():
        raise WalkFailed("the wizard showed the completion screen after the failure")


def is_setup_write(report: dict) -> bool:
    return report.get("image") == "setup" and report.get("phase") == "write"


def close_during_write(run: WizardRun):
    """During the setup image's write (held by the emulator at a later block), the user
    closes the window: the program must ask, and leave the window as it is meanwhile."""
    run.wait_flash("the setup image's write", is_setup_write, STEP_S)
    run.ask_to_close()
    dialog = run.wait_close_dialog(STEP_S)
    run.screenshot_dialog(dialog, "close-dialog")
    if not run.window_shown() or not run.running():
        raise WalkFailed("the window went while its dialog asked")
    return dialog


def keep_going(run: WizardRun) -> None:
    # Escape, then at the next close Return ("Keep going" is the default): both keep going.
    for closes, key in enumerate(("Escape", "Return"), 1):
        dialog = close_during_write(run)
        run.press_keys(dialog, key)
        run.wait_close_dialog_gone(STEP_S)
        run.wait_run_log("the user kept it open", closes, STEP_S)
        if not run.running() or not run.window_shown():
            raise WalkFailed(f"the window went after {key} in its dialog")
    run.inject("release-work", "the flash work goes on")


def close_anyway(run: WizardRun) -> None:
    dialog = close_during_write(run)
    run.press_keys(dialog, "shift+Tab", "Return")  # from "Keep going" back to "Close anyway"
    code = run.wait_exit(STEP_S)
    if code != 0:
        raise WalkFailed(f"the program ended with exit code {code} after \"Close anyway\"")
    log = run.run_log_text()
    if "the user closed it anyway" not in log or "end: the window was closed" not in log:
        raise WalkFailed("the run log does not say that the user closed the window anyway")
    beyond = [r for r in run.flash_reports() if r.get("image") != "setup" or r.get("phase") == "finish"]
    if beyond:
        raise WalkFailed(f"the setup image's write was not cut short: {beyond[0]}")


TOUCH, USB_OPEN, ERASE, ADDRESS, BLOCK, END_OF_IMAGE, MANIFEST = (
    "touch", "DFU open", "erase", "set address", "data block", "end of image", "manifestation")
HANDSHAKE, REPORTS = "status-link handshake", "between status reports"
SETUP_START = "the setup image's start"
S, P = "setup", "program"

REPLUG_DOUBLE = "plug back, double press"
DOUBLE = "double press"
PLUG_RETRY = "plug back, Try again, double press"
RETRY = "Try again (double press if needed)"
RELEASE_DOUBLE = "port let go, double press"
RELEASE_RETRY = "port let go, Try again, double press"
NONE = ""

AFTER_HANDSHAKE = HANDSHAKE_S + 4  # the 2 s pause after the setup image, then the window
WHOLE_RESET_S = 45  # from the connect screen to "completed" with no fault (about 9 s at the matrix's scale)

CASES: list[Case] = [
    # enter_boot_mode: the touch of the controller in normal mode.
    Case("pulled-at-touch", "cable pulled", f"{S}: {TOUCH}", "normal", ["at touch unplug"], MANUAL,
         "boot-mode", BOOT_MODE_FAIL_S, REPLUG_DOUBLE, replug_then_double_press),
    Case("pulled-at-touch-back", "cable pulled, back after 0.6 s", f"{S}: {TOUCH}", "normal",
         ["at touch unplug back 600"], MANUAL, "boot-mode", BOOT_MODE_FAIL_S, DOUBLE, double_press),
    Case("port-held", "port held by another program", f"{S}: {TOUCH}", "normal", ["hold-port"], MANUAL,
         "boot-mode", QUICK_S, RELEASE_DOUBLE, release_then_double_press),
    Case("touch-ignored", "firmware ignores the touch", f"{S}: {TOUCH}", "touch-fails", [], MANUAL,
         "boot-mode", BOOT_MODE_FAIL_S, DOUBLE, double_press),
    # install_setup: the setup image into the boot loader.
    Case("pulled-at-dfu-open", "cable pulled", f"{S}: {USB_OPEN}", "normal", ["at usb-open unplug"],
         SETUP_FAILED, "flash-firmware", USB_FAIL_S + HANDSHAKE_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-at-dfu-open-back", "cable pulled, back after 1 s", f"{S}: {USB_OPEN}", "normal",
         ["at usb-open unplug back 1000"], SETUP_FAILED, "flash-firmware", USB_FAIL_S + HANDSHAKE_S, RETRY,
         try_again),
    Case("pulled-at-erase", "cable pulled", f"{S}: {ERASE} 2", "normal", ["at erase 2 unplug"], SETUP_FAILED,
         "flash-firmware", QUICK_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-at-set-address", "cable pulled", f"{S}: {ADDRESS}", "normal", ["at set-address unplug"],
         SETUP_FAILED, "flash-firmware", QUICK_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-in-block", "cable pulled", f"{S}: {BLOCK} 20", "normal", ["at data-block 20 unplug"],
         SETUP_FAILED, "flash-firmware", QUICK_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-in-block-back", "cable pulled, back after 3 s", f"{S}: {BLOCK} 20", "normal",
         ["at data-block 20 unplug back 3000"], SETUP_FAILED, "flash-firmware", QUICK_S, RETRY, try_again),
    Case("pulled-at-end-of-image", "cable pulled", f"{S}: {END_OF_IMAGE}", "normal",
         ["at end-of-image unplug"], SETUP_FAILED, "flash-firmware", QUICK_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-at-manifest", "cable pulled", f"{S}: {MANIFEST}", "normal", ["at manifest unplug"],
         SETUP_FAILED, "flash-firmware", QUICK_S, PLUG_RETRY, plug_and_try_again),
    Case("pulled-at-manifest-back", "cable pulled, back after 0.3 s", f"{S}: {MANIFEST}", "normal",
         ["at manifest unplug back 300"], End("completed", {"flashSetupStatus": "error"}), "flash-firmware",
         QUICK_S + 10, "none: the setup image runs and the reset goes on", nothing),
    Case("stall-in-erase", "GETSTATUS stalls", f"{S}: {ERASE} 1", "normal", ["at erase 1 stall-getstatus"],
         SETUP_FAILED, "flash-firmware", QUICK_S, RETRY, try_again),
    Case("stall-in-block", "GETSTATUS stalls", f"{S}: {BLOCK} 30", "normal",
         ["at data-block 30 stall-getstatus"], SETUP_FAILED, "flash-firmware", QUICK_S, RETRY, try_again),
    Case("write-error", "dfuERROR errWRITE", f"{S}: {BLOCK} 25", "normal",
         ["at data-block 25 dfu-error errWRITE"], SETUP_FAILED, "flash-firmware", QUICK_S, RETRY, try_again),
    Case("verify-error", "dfuERROR errVERIFY", f"{S}: {BLOCK} 60", "normal",
         ["at data-block 60 dfu-error errVERIFY"], SETUP_FAILED, "flash-firmware", QUICK_S, RETRY, try_again),
    # install_program: the status link.
    # A cable pulled here and never plugged back is waited for until the end
    # of the 180 s status window: that end is tested on the virtual clock.
    Case("silent-setup-image", "setup image silent", HANDSHAKE, "normal", ["at handshake silence"],
         PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE, RETRY, try_again),
    Case("port-held-for-status", "port held by another program", f"{HANDSHAKE} (open)", "normal",
         ["hold-port"], PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE, RELEASE_RETRY, release_and_try_again,
         arm_in="flash-firmware"),
    Case("memory-error", "setup image reports MemoryInitError", REPORTS, "memory-error", [],
         End("configuration", {"flashProgramStatus": "MemoryInitError"}), "configuration", AFTER_HANDSHAKE + 5,
         RETRY, try_again, settled=False),
    # install_program: the second touch and the program image.
    Case("pulled-at-program-touch", "cable pulled", f"{P}: {TOUCH}", "normal", ["at touch unplug"],
         PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + BOOT_MODE_FAIL_S, PLUG_RETRY, plug_and_try_again,
         arm_in="configuration"),
    Case("pulled-in-program-block", "cable pulled", f"{P}: {BLOCK} 40", "normal", ["at data-block 40 unplug"],
         PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + QUICK_S, PLUG_RETRY, plug_and_try_again,
         arm_in="configuration"),
    Case("pulled-in-program-block-back", "cable pulled, back after 3 s", f"{P}: {BLOCK} 40", "normal",
         ["at data-block 40 unplug back 3000"], PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + QUICK_S,
         RETRY, try_again, arm_in="configuration"),
    Case("program-verify-error", "dfuERROR errVERIFY", f"{P}: {BLOCK} 100", "normal",
         ["at data-block 100 dfu-error errVERIFY"], PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + QUICK_S,
         RETRY, try_again, arm_in="configuration"),
    Case("program-stall-at-end", "GETSTATUS stalls", f"{P}: {END_OF_IMAGE}", "normal",
         ["at end-of-image stall-getstatus"], PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + QUICK_S, RETRY,
         try_again, arm_in="configuration"),
    Case("pulled-at-program-manifest-back", "cable pulled, back after 0.3 s", f"{P}: {MANIFEST}", "normal",
         ["at manifest unplug back 300"], PROGRAM_FAILED, "configuration", AFTER_HANDSHAKE + QUICK_S, RETRY,
         try_again, arm_in="configuration"),
    # A controller that does not come back is looked for 10 s, then failed.
    Case("no-return", "program image never starts", f"{P}: after the image", "no-return", [],
         End("configuration", {"flashProgramStatus": "FirmwareInstallError"}), "configuration", 60,
         "none: FirmwareInstallError and Try again, no completion; the flash holds the program", stays_failed,
         completes=False),
    # The status link that survives a pulled cable.
    Case("pulled-at-handshake-back-3s", "cable pulled, back after 3 s", HANDSHAKE, "normal",
         ["at handshake unplug back 3000"], COMPLETED, "configuration", 60, "none: the link waits for it",
         nothing, after_merge=True),
    Case("pulled-between-reports-back-3s", "cable pulled, back after 3 s", f"{REPORTS} 2-3", "normal",
         ["at status-step 3 unplug back 3000"], COMPLETED, "configuration", 60, "none: the link waits for it",
         nothing, after_merge=True),
    Case("pulled-after-answer-back-3s", "cable pulled, back after 3 s", "after the handshake answer", "normal",
         ["at handshake-answered unplug back 3000"], COMPLETED, "configuration", 60,
         "none: the link waits for it", nothing, after_merge=True),
    # A controller that comes back under a new port name: the program finds
    # it anew at every step.
    Case("renamed-boot-loader", "boot loader under a new port name", f"{S}: {TOUCH}", "normal",
         ["at touch rename"], COMPLETED, "boot-mode", WHOLE_RESET_S, "none: the boot loader is found anew",
         nothing),
    Case("renamed-status-port", "setup image's port under a new name", SETUP_START, "normal",
         ["at manifest rename"], COMPLETED, "configuration", 60, "none: the status port is found anew", nothing),
    Case("pulled-in-block-back-renamed", "cable pulled, back after 3 s under a new port name", f"{S}: {BLOCK} 20",
         "normal", ["at data-block 20 rename", "at data-block 20 unplug back 3000"], SETUP_FAILED,
         "flash-firmware", QUICK_S, RETRY, try_again),
    # Two controllers on the bus: one is reset, the other's flash is left as it was.
    Case("two-controllers", "two controllers plugged in at once", "connect", "normal", [], COMPLETED,
         "connect-usb", WHOLE_RESET_S, "none: one is reset, the other's flash untouched", nothing,
         controllers=2),
    # The read-back: a byte stored wrong without a DFU error is caught before
    # the image is ended; a boot loader that allows no read-back is written
    # unverified and the reset completes.
    Case("silent-write-fault", "a byte stored wrong, no DFU error", f"{S}: read-back", "silent-write-fault", [],
         SETUP_FAILED, "flash-firmware", QUICK_S + HANDSHAKE_S, "none: Try again offered, the boot loader stays",
         stays_failed, completes=False, holds_program=False),
    Case("no-upload", "boot loader allows no read-back", f"{S}: read-back", "no-upload", [], COMPLETED,
         "connect-usb", WHOLE_RESET_S, "none: written unverified, said so", nothing),
    # Left in its boot loader by an interrupted reset: a press brings it back there.
    Case("stranded-at-start", "boot loader with erased flash", "connect", "stranded", [], End("reset"),
         "connect-usb", STEP_S, "press reset once: written directly", press_once),
    # Two controllers, one of them in its boot loader from the start.
    # Which is listed first is the system's affair: either is reset alone.
    Case("two-controllers-one-in-boot-loader", "the second in its boot loader", "connect", "normal,boot", [],
         COMPLETED, "connect-usb", WHOLE_RESET_S, "none: one is reset, the other's flash untouched", nothing,
         controllers=2, during=press_the_boot_loader_if_asked),
    # The window closed during the write: the dialog asks, the user answers.
    Case("closed-during-write", "window closed, \"Keep going\"", f"{S}: {BLOCK} 20 held", "normal",
         ["at data-block 20 hold-work"], COMPLETED, "flash-firmware", WHOLE_RESET_S,
         "none: the window stays, the write goes on", nothing, during=keep_going),
    Case("closed-anyway-during-write", "window closed, \"Close anyway\"", f"{S}: {BLOCK} 20 held", "normal",
         ["at data-block 20 hold-work"], End("flash-firmware", {"flashSetupStatus": "loading"}), "flash-firmware",
         QUICK_S, "none: the program ends, the controller stays in its boot loader", nothing, settled=False,
         during=close_anyway, ends_program=True),
]


# --- the program's descriptors ---


def open_descriptors(pid: int) -> int:
    return len(os.listdir(f"/proc/{pid}/fd"))


def descriptor_targets(pid: int) -> list[str]:
    """What each open descriptor points at (for the message of a leak)."""
    targets = []
    for fd in sorted(os.listdir(f"/proc/{pid}/fd"), key=int):
        try:
            targets.append(f"{fd}:{os.readlink(f'/proc/{pid}/fd/{fd}')}")
        except OSError:
            pass
    return targets


# The runtime's timer reactor (asio: an epoll set, its eventfd and a timerfd)
# is made at the first timer wait of any command and lives as long as the
# program: it is not a leak of the command that made it.
REACTOR = ["anon_inode:[eventpoll]", "anon_inode:[eventfd]", "anon_inode:[timerfd]"]


def leaked(before: list[str], after: list[str]) -> list[str]:
    """Descriptors open now that were not before, less the runtime's reactor
    and the window's memory monitor (WebKit reads /proc/meminfo,
    /proc/zoneinfo and its cgroup from a timer of its own, opened once)."""
    new = [t.split(":", 1)[1] for t in after if t not in set(before)]
    new = [t for t in new if not t.startswith("/proc/")]
    if "anon_inode:[eventpoll]" in new:
        for kind in REACTOR:
            if kind in new:
                new.remove(kind)
    return new


def leak_message(before: list[str], after: list[str]) -> str:
    gone = sorted(set(before) - set(after))
    new = sorted(set(after) - set(before))
    return f"new {', '.join(new) or 'none'}; closed {', '.join(gone) or 'none'}"


def settled_descriptors(pid: int, want: int | None = None, timeout: float = FD_SETTLE_S) -> int:
    """The count once it holds still (three equal readings 0.2 s apart), or
    `want` as soon as it is seen."""
    deadline = time.monotonic() + timeout
    readings: list[int] = []
    while True:
        count = open_descriptors(pid)
        if want is not None and count == want:
            return count
        readings = (readings + [count])[-3:]
        if len(readings) == 3 and len(set(readings)) == 1 and want is None:
            return count
        if time.monotonic() > deadline:
            return count
        time.sleep(0.2)


def settled_targets(pid: int, before: list[str], timeout: float = FD_SETTLE_S) -> list[str]:
    """The descriptors once nothing but long-lived ones are new, or as they
    stand when the time is up (a command may be closing its last ones)."""
    deadline = time.monotonic() + timeout
    while True:
        targets = descriptor_targets(pid)
        if not leaked(before, targets) or time.monotonic() > deadline:
            return targets
        time.sleep(0.2)


# --- one case ---


@dataclass
class CaseResult:
    case: Case
    passed: bool
    message: str
    took_s: float
    log: list[str]


def press_start(run: WizardRun) -> None:
    run.wait_state("splash", PAGE_READY_S, drivers=True)
    run.look()
    run.press_button("Start")


def first_entry_into(run: WizardRun, state: str) -> float | None:
    return next((e.at for e in run.entries if e.state == state), None)


def run_case(case: Case, build: Path, artifacts: Path) -> CaseResult:
    folder = artifacts / case.name
    folder.mkdir(parents=True, exist_ok=True)
    log: list[str] = []
    lock = threading.Lock()

    def echo(text: str) -> None:
        with lock:
            log.append(text)

    started = time.monotonic()
    failure = None
    options = RunOptions(build_dir=build, artifacts=folder, scenario=case.scenario, echo=echo, screenshots=False,
                         time_scale=TIME_SCALE, controllers=case.controllers)
    controllers = range(1, case.controllers + 1)
    with WizardRun(options) as run:
        try:
            # The count before the case is taken once the program has run a
            # device command (its runtime and the window's own monitors are
            # up): the cable is out, the wizard polls for the controller.
            for controller in controllers:
                run.unplug(controller)
            press_start(run)
            run.wait_state("connect-usb", STEP_S)
            time.sleep(1.5)
            pid = program_pid(run.pid)
            if pid is None:
                raise WalkFailed("the program's process is not to be found under kelo-sim")
            before = settled_descriptors(pid)
            before_targets = descriptor_targets(pid)
            echo(f"{run.elapsed():6.1f} s  {before} descriptors open before the case")
            if case.arm_in is None:
                for line in case.arm:
                    run.inject(line, line)
            plug_in(run, pid, controllers)
            if case.during is not None:
                case.during(run)
            if case.arm_in is not None:
                run.wait_state(case.arm_in, 120)
                for line in case.arm:
                    run.inject(line, line)
            end = run.wait_state(case.end.state, 150, **case.end.fields)
            since = first_entry_into(run, case.clock_from)
            if since is not None and end.at - since > case.within_s:
                raise WalkFailed(f"{case.end.describe()} came {end.at - since:.1f} s after \"{case.clock_from}\"; "
                                 f"the bound is {case.within_s:.0f} s")
            if case.settled:
                end_targets = settled_targets(pid, before_targets)
                echo(f"{run.elapsed():6.1f} s  {len(end_targets)} descriptors open at the end")
                if leaked(before_targets, end_targets):
                    raise WalkFailed(f"{len(end_targets)} descriptors open at {case.end.describe()}, {before} "
                                     f"before the case: {leak_message(before_targets, end_targets)}")
            case.recover(run)
            if run.last_entry().state == "completed" and case.settled:
                done_targets = settled_targets(pid, before_targets)
                echo(f"{run.elapsed():6.1f} s  {len(done_targets)} descriptors open in \"completed\"")
                if leaked(before_targets, done_targets):
                    raise WalkFailed(f"{len(done_targets)} descriptors open in \"completed\", {before} before "
                                     f"the case: {leak_message(before_targets, done_targets)}")
        except WalkFailed as error:
            failure = str(error)
            echo(f"{run.elapsed():6.1f} s  FAILED: {failure}")
            for line in run.diagnose():
                echo(f"{'':10}{line}")
        code = run.exit_code if case.ends_program and not run.running() else run.close_window()
        if failure is None and code != 0:
            failure = f"the program (under kelo-sim) ended with exit code {code}; see {folder / 'stderr.txt'}"
        if failure is None and case.ends_program:
            failure = left_without_firmware(run)
        elif failure is None and not case.completes:
            if run.last_entry() is None or run.last_entry().state != case.end.state:
                failure = f"the case ended in {run.where()}, not in \"{case.end.state}\""
            else:
                held, message = run.flash_holds_program()
                echo(f"{'':10}{message}")
                if held != case.holds_program:
                    failure = message
        elif failure is None and run.last_entry() is not None and run.last_entry().state == "completed":
            held, message = run.flash_holds_program() if case.controllers == 1 else one_flash_reset(run)
            echo(f"{'':10}{message}")
            if not held:
                failure = message
        elif failure is None:
            failure = f"the case ended in {run.where()}, not in \"completed\""
    took = time.monotonic() - started
    (folder / "case.log").write_text("\n".join(log) + "\n")
    return CaseResult(case, failure is None, failure or "passed", took, log)


def left_without_firmware(run: WizardRun) -> str | None:
    """The program ended during the setup image's write: neither image is whole in the flash."""
    try:
        torn = not run.flash_holds_image("setup.bin") and not run.flash_holds_image("program.bin")
    except OSError as error:
        return f"no flash dump: {error}"
    if not torn:
        return "the program ended during the write, yet the flash holds a whole image"
    run.options.echo(f"{'':10}the flash holds neither image whole: the controller is left in its boot loader, its flash torn")
    return None


def plug_in(run: WizardRun, pid: int, controllers: range) -> None:
    """The cables go in. Several go in while the program is stopped, so that
    its first lookup after sees them all: one that fell between two plugs would
    see the first controller alone, and the wizard would touch it and then
    follow the other, listed first once both are on the bus."""
    if len(controllers) == 1:
        run.plug(controllers[0])
        return
    with paused(pid):
        before = run.sim_says("plugged ")
        for controller in controllers:
            run.plug(controller)
        deadline = time.monotonic() + STEP_S
        while run.sim_says("plugged ") < before + len(controllers):
            if time.monotonic() > deadline:
                raise WalkFailed(f"the emulator did not plug {len(controllers)} controllers in within {STEP_S} s")
            time.sleep(0.05)


def one_flash_reset(run: WizardRun) -> tuple[bool, str]:
    """With several controllers: firmware/program.bin in exactly one flash,
    every other flash byte for byte as the emulator made it.

    Which controller is reset is not asked: every lookup takes the first
    listed, and the touch brings the boot loader up under another port name,
    which the listing may place before or after the other controller's."""
    try:
        untouched = run.untouched_flashes()
    except (WalkFailed, OSError, subprocess.TimeoutExpired) as error:
        return False, f"no flash to compare with: {error}"
    dumps = run.flash_dumps()
    verdicts = [run.flash_holds_program(dump) for dump in dumps]
    reset = [n for n, (held, _) in enumerate(verdicts, 1) if held]
    if len(reset) != 1:
        told = "; ".join(f"controller {n}: {message}" for n, (_, message) in enumerate(verdicts, 1))
        return False, f"firmware/program.bin is in {len(reset)} of the {len(dumps)} flashes ({told})"
    for n, (dump, before) in enumerate(zip(dumps, untouched), 1):
        if n == reset[0]:
            continue
        try:
            after = dump.read_bytes()
        except OSError as error:
            return False, f"no flash dump of controller {n}: {error}"
        if after != before:
            first = next((i for i, (a, b) in enumerate(zip(after, before)) if a != b), min(len(after), len(before)))
            return False, (f"controller {reset[0]} was reset, but controller {n}'s flash changed too: first "
                           f"difference at 0x{FLASH_BASE + first:08X}")
    return True, (f"controller {reset[0]}'s flash holds firmware/program.bin; the other "
                  f"{'flash is' if len(dumps) == 2 else 'flashes are'} as the emulator made "
                  f"{'it' if len(dumps) == 2 else 'them'}")


def print_table(cases: list[Case]) -> None:
    print("| Case | Fault | Phase | Expected end | Recovery |")
    print("|---|---|---|---|---|")
    for c in cases:
        mark = ""
        recovery = c.recovery
        if not recovery.startswith("none"):
            recovery += ' → "completed", program.bin in the flash'
        print(f"| {c.name}{mark} | {c.fault} | {c.phase} | {c.end.describe()} within {c.within_s:.0f} s | "
              f"{recovery} |")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--artifacts", type=Path, default=None, help="default BUILD/artifacts/matrix")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("MATRIX_JOBS", "3")))
    parser.add_argument("--after-merge", action="store_true",
                        help="also the cases that need the status link to survive a pulled cable")
    parser.add_argument("--table", action="store_true", help="print the cases as a table and stop")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()

    known = {c.name for c in CASES}
    unknown = set(args.cases) - known
    if unknown:
        print(f"unknown case(s): {', '.join(sorted(unknown))}")
        return 2
    if args.cases:
        chosen = [c for c in CASES if c.name in args.cases]
    else:
        chosen = list(CASES)
    if args.table:
        print_table(chosen)
        return 0
    build = args.build.resolve()
    artifacts = (args.artifacts or build / "artifacts" / "matrix").resolve()
    missing = [p for p in (build / "bin" / PROGRAM_NAME, build / "bin" / "kelo-sim") if not p.exists()]
    if missing:
        print(f"not built: {', '.join(map(str, missing))}")
        print("matrix: 0 passed, 1 failed")
        return 1

    passed = failed = 0
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for result in pool.map(lambda c: run_case(c, build, artifacts), chosen):
            if result.passed:
                passed += 1
                print(f"ok   {result.case.name}: {result.case.fault}, {result.case.phase} ({result.took_s:.1f} s)",
                      flush=True)
            else:
                failed += 1
                print(f"FAIL {result.case.name}: {result.case.fault}, {result.case.phase} ({result.took_s:.1f} s)")
                print(f"     {result.message}")
                print(f"     artifacts: {artifacts / result.case.name}/")
                for line in result.log[-40:]:
                    print(f"     {line}")
                sys.stdout.flush()
    print(f"matrix: {passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
