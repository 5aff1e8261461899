"""One run of the real program, watched and driven as a person would.

The program runs on a private X display, under the emulated controller
(`kelo-sim`) when a scenario is given. Its standard output is the wizard's
state trace; the run keeps every entry and lets a walk wait for the next one
it expects, press the page's button with the pointer, press the emulated
controller's reset button, take screenshots and close the window.
"""

from __future__ import annotations

import errno
import json
import os
import queue
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from state_trace import TraceEntry, TraceParser, summarise
from x_display import DisplayError, Window, XDisplay

WINDOW_TITLE = "KELO Vostrel Factory Reset"
# The dialog that asks before the window closes during a write: the window's
# title, and this window role.
CLOSE_DIALOG_ROLE = "close-while-writing"
PROGRAM_START_ADDRESS = 0x08040000
FLASH_BASE = 0x08000000

# Time for the page to paint a new state before its screenshot.
SCREEN_SETTLE_S = 0.2
# The page writes each "flash-progress" report it gets as one console line.
FLASH_PREFIX = "********** FLASH "


class WalkFailed(Exception):
    """A walk did not go as expected; the message says where it stood."""


@dataclass
class RunOptions:
    build_dir: Path
    artifacts: Path
    scenario: str | None  # None: no emulated controller at all
    echo: Callable[[str], None] = print
    screenshots: bool = True  # one per screen as the run goes
    time_scale: float | None = None
    extra_env: dict[str, str] | None = None  # for experiments on the program's surroundings
    controllers: int = 1  # controllers of the scenario on the emulated bus, each on its own hub port


class WizardRun:
    def __init__(self, options: RunOptions):
        self.options = options
        self.started_at = time.monotonic()
        self._entries: list[TraceEntry] = []
        self._flash: list[dict] = []  # "flash-progress" reports as the page got them
        self._cursor = 0
        self._cond = threading.Condition()
        self._stdout_ended = False
        self._process: subprocess.Popen | None = None
        self._display: XDisplay | None = None
        self._reader: threading.Thread | None = None
        self._shooter: threading.Thread | None = None
        self._shots: queue.Queue = queue.Queue()
        self._shot_count = 0
        self._seen: TraceEntry | None = None  # the last entry whose screen was looked at
        self._window: Window | None = None
        self._scratch = tempfile.TemporaryDirectory(prefix="kelo-e2e-")
        self.control_path = Path(self._scratch.name) / "control"
        self.flash_dump = options.artifacts / "flash.bin"
        # The program's run logs go here rather than into the user's state folder.
        self.state_home = options.artifacts / "state"
        self.exit_code: int | None = None

    # --- life cycle ---

    def __enter__(self) -> WizardRun:
        o = self.options
        o.artifacts.mkdir(parents=True, exist_ok=True)
        for stale in o.artifacts.glob("*.png"):
            stale.unlink()
        for dump in self.flash_dumps():
            dump.unlink(missing_ok=True)
        try:
            self._display = XDisplay(str(o.artifacts / "xvfb.log")).__enter__()
            self._start_program()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_program(self) -> None:
        o = self.options
        bin_dir = o.build_dir / "bin"
        program = bin_dir / "kelo-factory-reset"
        command = [str(program)]
        if o.scenario is not None:
            command = [str(bin_dir / "kelo-sim"), "--scenario", o.scenario, "--flash-dump", str(self.flash_dump),
                       "--verbose"]
            if o.time_scale is not None:
                command += ["--time-scale", str(o.time_scale)]
            if o.controllers > 1:
                command += ["--controllers", str(o.controllers)]
            command += ["--", str(program)]
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "KELO_SIM_TIME_SCALE")}
        env.update(self._display.env())
        env.update({"NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "KELO_SIM_CONTROL": str(self.control_path),
                    "XDG_STATE_HOME": str(self.state_home)})
        env.update(o.extra_env or {})
        self._trace_file = open(o.artifacts / "stdout.txt", "w")
        self._stderr_file = open(o.artifacts / "stderr.txt", "w")
        self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=self._stderr_file, env=env, text=True, bufsize=1)
        self._reader = threading.Thread(target=self._read_trace, daemon=True)
        self._reader.start()
        if o.screenshots:
            self._shooter = threading.Thread(target=self._shoot_screens, daemon=True)
            self._shooter.start()

    def __exit__(self, *exc) -> None:
        if self._process is not None and self._process.poll() is None:
            self._end_process()
        if self._reader is not None:
            self._reader.join(timeout=10)
        self._stop_shooter()
        if self._display is not None:
            self._display.__exit__(None, None, None)
        for f in ("_trace_file", "_stderr_file"):
            if hasattr(self, f):
                getattr(self, f).close()
        self._scratch.cleanup()

    def _end_process(self) -> None:
        """Ends the program (through kelo-sim, which passes the signal on)."""
        self._process.send_signal(signal.SIGTERM)
        try:
            self._process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        self.exit_code = self._process.returncode

    @property
    def pid(self) -> int:
        return self._process.pid

    def running(self) -> bool:
        return self._process.poll() is None

    def elapsed(self) -> float:
        return time.monotonic() - self.started_at

    # --- the trace ---

    def _read_trace(self) -> None:
        parser = TraceParser()
        for line in self._process.stdout:
            self._trace_file.write(line)
            self._trace_file.flush()
            self._take(parser.feed(line, self.elapsed()))
        self._take(parser.finish())
        with self._cond:
            self._stdout_ended = True
            self._cond.notify_all()

    def _take(self, items) -> None:
        for kind, item in items:
            if kind == "text":
                if item.startswith(FLASH_PREFIX):
                    self._take_flash(item[len(FLASH_PREFIX):])
                    continue
                if item.strip():
                    self.options.echo(f"{'':10}| {item}")
                continue
            self.options.echo(f"{item.at:6.1f} s  {item.line}")
            self.options.echo(f"{'':10}{summarise(item.context)}")
            with self._cond:
                self._entries.append(item)
                self._cond.notify_all()
            if self.options.screenshots:
                self._shots.put(item)

    def _take_flash(self, text: str) -> None:
        try:
            report = json.loads(text)
        except json.JSONDecodeError:
            report = {"unreadable": text}
        with self._cond:
            self._flash.append(report)
            self._cond.notify_all()

    def flash_reports(self) -> list[dict]:
        with self._cond:
            return list(self._flash)

    def wait_flash(self, what: str, predicate: Callable[[dict], bool], timeout: float) -> dict:
        """The first "flash-progress" report so far or to come that satisfies predicate."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for report in self._flash:
                    if predicate(report):
                        return report
                if self._stdout_ended:
                    raise WalkFailed(f"the program ended {self.where()} while waiting for {what}")
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise WalkFailed(f"no {what} within {timeout:.0f} s: stuck {self.where()}")
                self._cond.wait(remaining)

    def progress_bar_width(self) -> int:
        """The longest run of primary-coloured pixels on one line of the window's content: the
        write's progress bar (marks and the button are far shorter or lie in the action band)."""
        image = self._display.grab(self.window())
        return 0 if image is None else image.longest_primary_run()

    def run_logs(self) -> list[Path]:
        return sorted((self.state_home / "kelo-factory-reset" / "logs").glob("run-*.log"))

    @property
    def entries(self) -> list[TraceEntry]:
        with self._cond:
            return list(self._entries)

    def last_entry(self) -> TraceEntry | None:
        with self._cond:
            return self._entries[-1] if self._entries else None

    def where(self) -> str:
        last = self.last_entry()
        if last is None:
            return "before the wizard's first state"
        return f"in state '{last.state}' ({summarise(last.context)})"

    def wait_for(self, what: str, predicate: Callable[[TraceEntry], bool], timeout: float) -> TraceEntry:
        """The next entry, from where the last wait stopped, that satisfies predicate."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                while self._cursor < len(self._entries):
                    entry = self._entries[self._cursor]
                    self._cursor += 1
                    if predicate(entry):
                        return entry
                if self._stdout_ended:
                    code = self._process.wait()
                    raise WalkFailed(f"the program ended (exit {code}) {self.where()} while waiting for {what}")
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise WalkFailed(f"no {what} within {timeout:.0f} s: stuck {self.where()}")
                self._cond.wait(remaining)

    def wait_state(self, state: str, timeout: float, **fields) -> TraceEntry:
        described = f"state '{state}'" + "".join(f" with {k} {v}" for k, v in fields.items())
        return self.wait_for(described, lambda e: e.state == state and all(
            e.field(k) == v for k, v in fields.items()), timeout)

    def visited_states(self) -> list[str]:
        """The states in the order entered (repeats of the same state folded)."""
        states: list[str] = []
        for entry in self.entries:
            if not states or states[-1] != entry.state:
                states.append(entry.state)
        return states

    def program_statuses(self) -> list[str]:
        """The values of flashProgramStatus in the order they changed."""
        values: list[str] = []
        for entry in self.entries:
            value = entry.field("flashProgramStatus")
            if value is not None and (not values or values[-1] != value):
                values.append(value)
        return values

    # --- the window ---

    def window(self, timeout: float = 30) -> Window:
        deadline = time.monotonic() + timeout
        while self._window is None:
            self._window = self._display.find_window(WINDOW_TITLE)
            if self._window is None:
                if time.monotonic() > deadline:
                    raise WalkFailed(f"no window \"{WINDOW_TITLE}\" within {timeout:.0f} s")
                time.sleep(0.1)
        return self._window

    def press_button(self, label: str, timeout: float = 15) -> None:
        """Waits until the action bar shows its button, in the same place on two
        looks a moment apart, then clicks it. A person clicks a button that
        stands still: on a busy machine the page can still be redrawing the new
        screen when the button first shows, and a click into that is lost."""
        window = self.window()
        deadline = time.monotonic() + timeout
        seen = None
        while (where := self._display.find_button(window)) is None or where != seen:
            if time.monotonic() > deadline:
                raise WalkFailed(f"no \"{label}\" button within {timeout:.0f} s {self.where()}")
            seen = where
            time.sleep(0.3)
        self.options.echo(f"{self.elapsed():6.1f} s  >> the user presses \"{label}\"")
        self._display.click(window, *where)

    def press_reset(self, times: int, controller: int = 1) -> None:
        """The user presses the reset button of the controller on hub port `controller`."""
        words = "once" if times == 1 else "twice" if times == 2 else f"{times} times"
        self._tell_controller(_addressed(controller, f"press-reset {times}"),
                              f"presses {_whose(controller)} reset button {words}")

    def unplug(self, controller: int = 1) -> None:
        """Pulls the cable of the controller on hub port `controller` (1: the first)."""
        self._tell_controller(_addressed(controller, "unplug"), f"pulls {_whose(controller)} USB cable")

    def plug(self, controller: int = 1) -> None:
        self._tell_controller(_addressed(controller, "plug"), f"plugs {_whose(controller)} cable in")

    def sim_says(self, text: str) -> int:
        """How many lines of the standard error (kelo-sim's reports among them) hold text."""
        self._stderr_file.flush()
        lines = (self.options.artifacts / "stderr.txt").read_text(errors="replace").splitlines()
        return sum(text in line for line in lines)

    def inject(self, command: str, what: str) -> None:
        """A fault from the world around the controller (kelo-sim's control
        commands: hold-port, at PHASE [N] ACTION...)."""
        self._tell_controller(command, f"(fault) {what}")

    def _tell_controller(self, command: str, action: str) -> None:
        """One line to the emulated controller's control channel (a FIFO kelo-sim reads)."""
        self.options.echo(f"{self.elapsed():6.1f} s  >> the user {action}")
        deadline = time.monotonic() + 10
        while True:
            try:
                fd = os.open(self.control_path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:  # not made yet, or nobody reading yet
                if error.errno not in (errno.ENOENT, errno.ENXIO) or time.monotonic() > deadline:
                    raise WalkFailed(f"cannot reach the emulated controller's control channel: {error}")
                time.sleep(0.05)
        try:
            os.write(fd, f"{command}\n".encode())
        finally:
            os.close(fd)

    def screenshot(self, name: str) -> Path | None:
        path = self.options.artifacts / f"{name}.png"
        try:
            return path if self._display.screenshot(self.window(timeout=5), str(path)) else None
        except WalkFailed:
            return None

    def _shoot_screens(self) -> None:
        """One screenshot per screen: each trace entry that changes what is drawn."""
        last_key = None
        while (entry := self._shots.get()) is not None:
            key = (entry.state, entry.field("drivers"), entry.field("flashSetupStatus"),
                   entry.field("flashProgramStatus"))
            if key != last_key:
                time.sleep(max(0.0, entry.at + SCREEN_SETTLE_S - self.elapsed()))
                if self.last_entry() is not entry:
                    continue  # the screen has moved on already; its successor gets the picture
                last_key = key
                self._shot_count += 1
                name = f"{self._shot_count:02d}-{entry.state}{_screen_suffix(entry)}"
                if self.screenshot(name):
                    self.options.echo(f"{'':10}[screenshot {name}.png]")
            with self._cond:
                self._seen = entry
                self._cond.notify_all()

    def look(self, timeout: float = 10) -> None:
        """A person reads the screen before acting: waits until the current
        screen has been drawn (and pictured, when screenshots are taken)."""
        if not self.options.screenshots:
            time.sleep(SCREEN_SETTLE_S)
            return
        deadline = time.monotonic() + timeout
        with self._cond:
            while self._entries and self._seen is not self._entries[-1]:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    break
                self._cond.wait(remaining)

    # --- the end ---

    def diagnose(self) -> list[str]:
        """What a failed walk's report needs to tell a stuck program from a stuck page: the
        window, the processes still alive below the run, and the last lines of standard error."""
        lines = []
        try:
            window = self._window or self._display.find_window(WINDOW_TITLE)
        except DisplayError as error:
            window = None
            lines.append(f"the display does not answer: {error}")
        lines.append(f"window \"{WINDOW_TITLE}\": {'on screen' if window else 'none'}")
        alive = _descendants(self._process.pid) if self.running() else []
        lines.append("processes alive: " + (", ".join(alive) if alive else "none"))
        self._stderr_file.flush()
        tail = (self.options.artifacts / "stderr.txt").read_text(errors="replace").splitlines()[-12:]
        lines += ["standard error, last lines:"] + [f"  {line}" for line in tail]
        return lines

    def _stop_shooter(self) -> None:
        """Ends the screenshot thread before the display can go: a thread still reading a display
        whose server has gone would end this whole process (Xlib's I/O error exit)."""
        if self._shooter is None:
            return
        self._shots.put(None)
        self._shooter.join(timeout=60)
        if self._shooter.is_alive():
            self.options.echo(f"{'':10}the screenshot thread did not end within 60 s")
            return
        self._shooter = None

    def close_window(self, timeout: float = 15) -> int:
        """Closes the window as a person would; ends the process if it stays."""
        self.options.echo(f"{self.elapsed():6.1f} s  >> the user closes the window")
        self._stop_shooter()  # the last screen's picture is taken first
        try:
            self._display.close_window(self.window(timeout=5))
            self.exit_code = self._process.wait(timeout=timeout)
        except (subprocess.TimeoutExpired, WalkFailed):
            if self.close_dialog() is not None:
                self.options.echo(f"{'':10}a dialog asks before the window closes")
            self.options.echo(f"{'':10}the window did not close the program within {timeout:.0f} s: ending it")
            self._end_process()
        self._reader.join(timeout=10)
        return self.exit_code

    # --- closing during a write ---

    def ask_to_close(self) -> None:
        """The user presses the window's close button (WM_DELETE_WINDOW) and leaves the
        answer to the program: it may close, or ask first."""
        self.options.echo(f"{self.elapsed():6.1f} s  >> the user closes the window")
        self._display.close_window(self.window(timeout=5))

    def window_shown(self) -> bool:
        """Whether the program's window is still on screen."""
        try:
            return self._display.shown(self.window(timeout=5), WINDOW_TITLE)
        except (DisplayError, subprocess.TimeoutExpired):
            return False

    def close_dialog(self) -> Window | None:
        try:
            return self._display.find_dialog(WINDOW_TITLE, CLOSE_DIALOG_ROLE)
        except (DisplayError, subprocess.TimeoutExpired):
            return None

    def wait_close_dialog(self, timeout: float) -> Window:
        """The dialog that asks before closing, once it is on screen (and drawn)."""
        deadline = time.monotonic() + timeout
        while (dialog := self.close_dialog()) is None:
            if not self.running():
                raise WalkFailed(f"the program ended (exit {self._process.wait()}) instead of asking before "
                                 f"the window closed, {self.where()}")
            if time.monotonic() > deadline:
                raise WalkFailed(f"no dialog asking before the window closes within {timeout:.0f} s, "
                                 f"{self.where()}")
            time.sleep(0.1)
        self.options.echo(f"{self.elapsed():6.1f} s  the program asks before closing")
        time.sleep(SCREEN_SETTLE_S)
        return dialog

    def wait_close_dialog_gone(self, timeout: float) -> None:
        deadline = time.monotonic() + timeout
        while self.close_dialog() is not None:
            if time.monotonic() > deadline:
                raise WalkFailed(f"the dialog asking before the window closes is still there after "
                                 f"{timeout:.0f} s")
            time.sleep(0.1)

    def press_keys(self, window: Window, *keys: str) -> None:
        """The user presses keys in the window (X key names: Return, Escape, shift+Tab)."""
        self.options.echo(f"{self.elapsed():6.1f} s  >> the user presses {', '.join(keys)}")
        self._display.press_keys(window, *keys)

    def screenshot_dialog(self, dialog: Window, name: str) -> list[Path]:
        """The dialog alone (name.png), and the window with the dialog over it (name-over-window.png)."""
        shots = []
        path = self.options.artifacts / f"{name}.png"
        if self._display.screenshot(dialog, str(path)):
            shots.append(path)
        over = self.options.artifacts / f"{name}-over-window.png"
        if self._display.screenshot_over(self.window(timeout=5), str(over)):
            shots.append(over)
        self.options.echo(f"{'':10}[screenshots {', '.join(p.name for p in shots) or 'none'}]")
        return shots

    def wait_exit(self, timeout: float) -> int:
        """The program's exit code, once it has ended by itself."""
        try:
            self.exit_code = self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WalkFailed(f"the program did not end within {timeout:.0f} s, {self.where()}") from None
        self._reader.join(timeout=10)
        return self.exit_code

    def run_log_text(self) -> str:
        return "".join(log.read_text(errors="replace") for log in self.run_logs())

    def wait_run_log(self, text: str, times: int, timeout: float) -> None:
        """Until the program's run log holds `text` `times` times (a line is written
        just after what it tells has happened)."""
        deadline = time.monotonic() + timeout
        while (found := self.run_log_text().count(text)) < times:
            if time.monotonic() > deadline:
                raise WalkFailed(f"the run log holds \"{text}\" {found} time(s), not {times}, "
                                 f"after {timeout:.0f} s")
            time.sleep(0.1)

    def flash_dumps(self) -> list[Path]:
        """Where kelo-sim writes each controller's flash when the program has ended."""
        count = self.options.controllers
        if count <= 1:
            return [self.flash_dump]
        return [self.flash_dump.with_name(f"{self.flash_dump.name}.{n}") for n in range(1, count + 1)]

    def untouched_flashes(self) -> list[bytes]:
        """Each controller's flash as the emulator makes it: the dumps of a run
        of the same bench under a program that does nothing."""
        o = self.options
        folder = Path(self._scratch.name) / "untouched"
        folder.mkdir(exist_ok=True)
        dump = folder / "flash.bin"
        command = [str(o.build_dir / "bin" / "kelo-sim"), "--scenario", o.scenario, "--flash-dump", str(dump),
                   "--controllers", str(o.controllers), "--", "true"]
        env = {k: v for k, v in os.environ.items() if k != "KELO_SIM_CONTROL"}
        env["KELO_SIM_CONTROL"] = str(folder / "control")
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                              timeout=60)
        if done.returncode != 0:
            raise WalkFailed(f"kelo-sim under a program that does nothing ended with {done.returncode}: "
                             f"{done.stderr.strip()}")
        if o.controllers <= 1:
            return [dump.read_bytes()]
        return [dump.with_name(f"flash.bin.{n}").read_bytes() for n in range(1, o.controllers + 1)]

    def flash_holds_image(self, name: str) -> bool:
        """Whether the (first controller's) dumped flash holds firmware/NAME whole at 0x08040000."""
        image = (self.options.build_dir / "bin" / "firmware" / name).read_bytes()
        start = PROGRAM_START_ADDRESS - FLASH_BASE
        return self.flash_dump.read_bytes()[start:start + len(image)] == image

    def flash_holds_program(self, dump: Path | None = None) -> tuple[bool, str]:
        """Whether the dumped flash (the first controller's unless given) holds
        firmware/program.bin at 0x08040000."""
        image = (self.options.build_dir / "bin" / "firmware" / "program.bin").read_bytes()
        try:
            flash = (dump or self.flash_dump).read_bytes()
        except OSError as error:
            return False, f"no flash dump: {error}"
        start = PROGRAM_START_ADDRESS - FLASH_BASE
        held = flash[start:start + len(image)]
        if held == image:
            return True, f"the flash holds firmware/program.bin ({len(image)} bytes) at 0x{PROGRAM_START_ADDRESS:08X}"
        if len(held) < len(image):
            return False, f"the flash dump ({len(flash)} bytes) ends before the program image would"
        first = next(i for i, (a, b) in enumerate(zip(held, image)) if a != b)
        return False, (f"the flash does not hold firmware/program.bin at 0x{PROGRAM_START_ADDRESS:08X}: "
                       f"first difference at 0x{PROGRAM_START_ADDRESS + first:08X}")


def _addressed(controller: int, command: str) -> str:
    """A control line for the controller on hub port `controller` (kelo-sim's
    lines act on the first unless they name another)."""
    return command if controller == 1 else f"controller {controller} {command}"


def _whose(controller: int) -> str:
    return "the controller's" if controller == 1 else f"controller {controller}'s"


def _descendants(pid: int) -> list[str]:
    """"name[pid]" of a process and all below it, from /proc."""
    children: dict[int, list[int]] = {}
    names: dict[int, str] = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        child = int(stat.parent.name)
        names[child] = f"{name}[{child}] {fields[0]}"
        children.setdefault(int(fields[1]), []).append(child)
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        if current in names:
            found.append(names[current])
        todo += children.get(current, [])
    return found


def _screen_suffix(entry: TraceEntry) -> str:
    """What tells apart the pictures of one state's screens."""
    if entry.state == "splash":
        drivers = entry.field("drivers")
        return "-checking" if drivers is None else ("-start" if drivers else "-install-drivers")
    if entry.state == "configuration":
        return "-" + str(entry.field("flashProgramStatus"))
    return ""
