"""The walks through the wizard: what the user does and what must follow.

Each walk names the emulated controller's scenario, acts on the run as a
person would, and says which states the wizard must pass through and which
progress values it must show on the way.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Callable

from wizard_run import WalkFailed, WizardRun

# Bounds of each wait. The slowest step is a boot-mode entry that fails:
# 500 ms plus 30 searches 250 ms apart before the manual screen.
PAGE_READY_S = 45
FIND_S = 15
BOOT_MODE_S = 20
FLASH_S = 45
RESET_RUN_S = 90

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


def press_start(run: WizardRun) -> None:
    run.wait_state("splash", PAGE_READY_S, drivers=True)
    run.look()
    run.press_button("Start")
    run.wait_state("connect-usb", FIND_S)


def reach_completed(run: WizardRun) -> None:
    run.wait_state("completed", RESET_RUN_S)


def happy_path(run: WizardRun) -> None:
    # The user starts with the cable out and plugs it in when asked to.
    run.unplug()
    press_start(run)
    run.look()
    run.plug()
    run.wait_state("boot-mode", FIND_S)
    run.wait_state("flash-firmware", BOOT_MODE_S)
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


def no_return(run: WizardRun) -> None:
    press_start(run)
    run.wait_state("configuration", FLASH_S + BOOT_MODE_S, flashProgramStatus="FirmwareInstallError")
    reach_completed(run)


WALKS = [
    Walk("happy-path", "normal", "a controller in normal mode, reset from start to end",
         happy_path, HAPPY_STATES, HAPPY_STATUSES),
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
    Walk("no-return", "no-return", "the controller stays away after the program image: FirmwareInstallError",
         no_return, HAPPY_STATES, ["MemoryInitSuccess", "FirmwareInstallStart", "FirmwareInstallError"],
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
