"""The wizard's state trace as the program prints it on standard output.

Every change of the wizard's state or context gives one line
"********** STATE <name>" followed by the whole context as JSON, indented by
four spaces. Anything else on standard output is passed through as text.
"""

from __future__ import annotations

import json
from dataclasses import dataclass, field

STATE_PREFIX = "********** STATE "

# A context is a handful of fields; a "JSON" block longer than this is not one.
_MAX_CONTEXT_LINES = 64


@dataclass(frozen=True)
class TraceEntry:
    state: str
    context: dict | None  # None when the JSON block was missing or malformed
    at: float  # seconds since the run started
    line: str  # the state line exactly as printed

    def field(self, name: str):
        return None if self.context is None else self.context.get(name)


@dataclass
class TraceParser:
    """Turns lines into ("entry", TraceEntry) and ("text", line) items."""

    _state_line: str | None = None
    _state_at: float = 0.0
    _json_lines: list[str] = field(default_factory=list)

    def feed(self, line: str, at: float) -> list[tuple[str, object]]:
        line = line.rstrip("\r\n")
        if line.startswith(STATE_PREFIX):
            out = self._flush_incomplete()
            self._state_line, self._state_at, self._json_lines = line, at, []
            return out
        if self._state_line is None:
            return [("text", line)]
        if not self._json_lines and not line.startswith("{"):
            # A state line without its context: keep the state, pass the line on.
            return self._flush_incomplete() + [("text", line)]
        self._json_lines.append(line)
        if line == "}":
            try:
                context = json.loads("\n".join(self._json_lines))
            except json.JSONDecodeError:
                context = None
            if isinstance(context, dict) or len(self._json_lines) >= _MAX_CONTEXT_LINES:
                return [("entry", self._take(context if isinstance(context, dict) else None))]
        elif len(self._json_lines) >= _MAX_CONTEXT_LINES:
            return self._flush_incomplete()
        return []

    def finish(self) -> list[tuple[str, object]]:
        """At the end of the stream: a state line still waiting for its context."""
        return self._flush_incomplete()

    def _take(self, context: dict | None) -> TraceEntry:
        entry = TraceEntry(self._state_line[len(STATE_PREFIX):].strip(), context, self._state_at, self._state_line)
        self._state_line, self._json_lines = None, []
        return entry

    def _flush_incomplete(self) -> list[tuple[str, object]]:
        if self._state_line is None:
            return []
        leftovers = self._json_lines
        out: list[tuple[str, object]] = [("entry", self._take(None))]
        out += [("text", text) for text in leftovers]
        return out


def summarise(context: dict | None) -> str:
    """One calm line for a context: what each field holds."""
    if context is None:
        return "(no readable context)"
    port = context.get("port")
    if isinstance(port, dict):
        mode = "boot loader" if port.get("isDfu") else "normal mode"
        port_text = f"{port.get('portName')} ({mode})"
    else:
        port_text = "none"
    drivers = context.get("drivers")
    drivers_text = "unknown" if drivers is None else ("present" if drivers else "missing")
    return (
        f"drivers {drivers_text} | port {port_text} | setup image {context.get('flashSetupStatus')}"
        f" | program {context.get('flashProgramStatus')}"
    )
