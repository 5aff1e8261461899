"""What a program and the processes below it cost: CPU over a stretch of
time, and memory (from /proc). A process that ends while it is measured
fails the measurement: a crash must not pass for a low figure."""

from __future__ import annotations

import os
import signal
import time
from collections.abc import Iterator
from contextlib import contextmanager
from dataclasses import dataclass
from pathlib import Path

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
PROGRAM_COMM = "kelo-factory-re"  # /proc's name of kelo-factory-reset, cut to 15 characters


class MeasureFailed(Exception):
    """The subject of a measurement crashed or ended under it."""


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
            name = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        tree[pid] = name
        todo += children.get(pid, [])
    return tree


def _cpu_ticks(pid: int) -> int | None:
    fields = _stat_fields(pid)
    if fields is None or fields[0] == "Z":
        return None
    return int(fields[11]) + int(fields[12])  # utime + stime


@dataclass
class CpuShare:
    percent: float  # of one core
    by_name: dict[str, float]

    def breakdown(self) -> str:
        return ", ".join(f"{name} {value:.2f} %" for name, value in sorted(self.by_name.items()))

    @staticmethod
    def mean(shares: list[CpuShare]) -> CpuShare:
        """The share over several stretches of the same length."""
        by_name: dict[str, float] = {}
        for share in shares:
            for name, value in share.by_name.items():
                by_name[name] = by_name.get(name, 0) + value / len(shares)
        return CpuShare(sum(share.percent for share in shares) / len(shares), by_name)


def program_pid(root: int) -> int | None:
    """The program: root itself, or under kelo-sim the first process below
    root named after it."""
    return next((pid for pid, name in process_tree(root).items() if name == PROGRAM_COMM), None)


def cpu_share(root: int, seconds: float) -> CpuShare:
    """The CPU that root's tree uses over `seconds`, as a share of one core.
    Fails when a process of the tree ends meanwhile."""
    tree = process_tree(root)
    if not tree:
        raise MeasureFailed(f"process {root} is not running")
    before = {pid: _cpu_ticks(pid) for pid in tree}
    started = time.monotonic()
    time.sleep(seconds)
    after = {pid: _cpu_ticks(pid) for pid in tree}
    wall = time.monotonic() - started
    ended = [f"{tree[pid]} ({pid})" for pid, ticks in after.items() if ticks is None or before[pid] is None]
    if ended:
        raise MeasureFailed(f"{', '.join(ended)} ended while measured")
    by_name: dict[str, float] = {}
    for pid, ticks in after.items():
        by_name[tree[pid]] = by_name.get(tree[pid], 0) + 100.0 * (ticks - before[pid]) / TICKS_PER_SECOND / wall
    return CpuShare(sum(by_name.values()), by_name)


@contextmanager
def paused(root: int) -> Iterator[None]:
    """root and every process below it stopped for the duration, and
    continued after it whatever happened meanwhile."""
    stopped = []
    try:
        for pid in process_tree(root):
            try:
                os.kill(pid, signal.SIGSTOP)
                stopped.append(pid)
            except ProcessLookupError:
                pass
        yield
    finally:
        for pid in stopped:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass


def _rollup(pid: int) -> dict[str, int]:
    """/proc/PID/smaps_rollup in kB."""
    values = {}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                values[parts[0].rstrip(":")] = int(parts[1])
    except OSError as error:
        raise MeasureFailed(f"process {pid} is gone: {error}") from error
    return values


def uss_kib(pid: int) -> int:
    """Pages private to the process (its unique set)."""
    rollup = _rollup(pid)
    return rollup["Private_Clean"] + rollup["Private_Dirty"]


def tree_pss_kib(root: int) -> int:
    """Proportional set size of root and its descendants: shared pages count
    in proportion to the processes that share them."""
    return sum(_rollup(pid)["Pss"] for pid in process_tree(root))
