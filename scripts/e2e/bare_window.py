"""The floor of the program's window figures: kelo-bench-bare-webview, a bare
WebKitGTK window on a page of our own (a static page, or only the wizard's
busy spinner), on a private X display like the program's."""

from __future__ import annotations

import os
import subprocess
import threading
from pathlib import Path

from x_display import XDisplay

READY_S = 45


class BareWindow:
    def __init__(self, build_dir: Path, artifacts: Path, page: str, extra_env: dict[str, str] | None = None):
        self._program = build_dir / "bin" / "kelo-bench-bare-webview"
        self._artifacts = artifacts
        self._page = page
        self._extra_env = extra_env or {}
        self._display: XDisplay | None = None
        self._process: subprocess.Popen | None = None

    def __enter__(self) -> BareWindow:
        self._artifacts.mkdir(parents=True, exist_ok=True)
        try:
            self._display = XDisplay(str(self._artifacts / "xvfb.log")).__enter__()
            env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
            env.update(self._display.env())
            env.update({"NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
            env.update(self._extra_env)
            args = [str(self._program)] + ([self._page] if self._page != "static" else [])
            self._process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                             stderr=open(self._artifacts / "stderr.txt", "w"), env=env, text=True)
            ready = threading.Event()
            threading.Thread(target=self._read, args=(ready,), daemon=True).start()
            if not ready.wait(READY_S):
                raise RuntimeError(f"the bare window on the {self._page} page did not get ready "
                                   f"within {READY_S} s (exit {self._process.poll()})")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _read(self, ready: threading.Event) -> None:
        for line in self._process.stdout:
            if line.strip() == "ready":
                ready.set()

    @property
    def pid(self) -> int:
        return self._process.pid

    def running(self) -> bool:
        return self._process.poll() is None

    def __exit__(self, *exc) -> None:
        if self._process is not None and self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        if self._display is not None:
            self._display.__exit__(None, None, None)
