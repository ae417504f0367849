#!/usr/bin/env python3
"""The mutation sampler behind scripts/mutants.sh (see there for its use)."""

import functools
import os
import random
import signal
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


@dataclass(frozen=True)
class Mutant:
    path: str  # relative to the repository
    line: int  # 1-based
    before: str
    after: str


# --- finding the sites ---------------------------------------------------------

def blank_literals(text):
    """The text with comments, string and character literals turned into
    spaces (line breaks kept), so that no site is found inside them."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i) and not _ident(text, i - 1):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'" and not (c == "'" and _ident(text, i - 1)):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(c)
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:j]))
        i = j
    return "".join(out)


def _ident(text, i):
    # A quote after a digit or letter is a digit separator or a prefix.
    return i >= 0 and (text[i].isalnum() or text[i] == "_")


def skipped_lines(lines):
    """Indexes of preprocessor lines (with their continuations) and of
    static_assert statements."""
    skip = set()
    in_directive = in_assert = False
    for i, line in enumerate(lines):
        if in_directive or line.lstrip().startswith("#"):
            skip.add(i)
            in_directive = line.rstrip().endswith("\\")
        if in_assert or "static_assert" in line:
            skip.add(i)
            in_assert = ";" not in line
    return skip


# Each rule: a pattern on the blanked line and the replacements of its match.
SPACED = r"(?<=\s)({})(?=\s)"
SWAPS = {
    "<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"],
    "==": ["!="], "!=": ["=="], "&&": ["||"], "||": ["&&"],
}
OPERATOR = re.compile(SPACED.format("<=|>=|==|!=|&&|\\|\\||<|>"))
BOOLEAN = re.compile(r"\b(true|false)\b")
STEP = re.compile(r"(\+\+|--)(?=\w)|(?<=[\w\])])(\+\+|--)")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.'])")
RETURN = re.compile(r"\breturn\s+([^;]+);")
BOOL_FUNCTION = re.compile(
    r"^\s{0,4}(?:(?:static|inline|constexpr|virtual|\[\[nodiscard\]\])\s+)*bool\s+[\w:~]+\s*\(")
FUNCTION_START = re.compile(r"^\s{0,4}[A-Za-z_][\w:<>,*& \[\]]*\s[*&]?[\w:~]+\s*\(")
CHECK = re.compile(r"\b(if|while)\s*\(")
CALL = r"[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*\s*\(.*\)"
CHECKED_CALL = re.compile(
    r"^(?:!\s*(" + CALL + r")|(" + CALL + r")\s*(?:<\s*0|==\s*-1|==\s*nullptr|!=\s*0))$")


def line_mutants(code, kept):
    """(start, end, replacement) triples for one blanked line; `kept` is
    the original line, needed where a replacement copies text."""
    for m in OPERATOR.finditer(code):
        for r in SWAPS[m.group(1)]:
            yield m.start(1), m.end(1), r
    for m in BOOLEAN.finditer(code):
        yield m.start(), m.end(), "false" if m.group() == "true" else "true"
    for m in STEP.finditer(code):
        g = 1 if m.group(1) else 2
        yield m.start(g), m.end(g), "--" if m.group(g) == "++" else "++"
    for m in INTEGER.finditer(code):
        yield from integer_mutants(m)
    yield from checked_call_mutants(code, kept)


def integer_mutants(m):
    text = m.group(1)
    hexa = text[:2].lower() == "0x"
    if len(text) > 1 and text[0] == "0" and not hexa:
        return  # octal
    value = int(text, 0)
    for v in (value + 1, value - 1):
        if v >= 0:
            yield m.start(1), m.end(1), (hex(v) if hexa else str(v))


def checked_call_mutants(code, kept):
    """A failure check of a call made blind: the call still runs, its result
    is taken as success."""
    for m in CHECK.finditer(code):
        close = matching_paren(code, m.end() - 1)
        if close < 0:
            continue
        cond = code[m.end():close].strip()
        c = CHECKED_CALL.match(cond)
        if c and balanced(cond.lstrip("!")):
            start = code.index(cond, m.end())
            call = kept[start:start + len(cond)].lstrip("!").strip()
            call = re.sub(r"\s*(<\s*0|==\s*-1|==\s*nullptr|!=\s*0)$", "", call)
            yield start, start + len(cond), "(void)" + call + ", false"


def matching_paren(code, open_at):
    depth = 0
    for i in range(open_at, len(code)):
        depth += {"(": 1, ")": -1}.get(code[i], 0)
        if depth == 0:
            return i
    return -1


def balanced(s):
    """True when the first parenthesis of s closes at its end: one call."""
    open_at = s.find("(")
    return open_at >= 0 and matching_paren(s, open_at) == len(s) - 1


def return_mutants(codes, i):
    """A returned boolean negated, in functions declared to return bool."""
    m = RETURN.search(codes[i])
    if not m or m.group(1).strip() in ("true", "false"):
        return
    for j in range(i - 1, -1, -1):
        if FUNCTION_START.match(codes[j]) and not codes[j].lstrip().startswith(("return", "else")):
            if BOOL_FUNCTION.match(codes[j]):
                yield m.start(1), m.end(1), None
            return


def file_mutants(path):
    text = (ROOT / path).read_text()
    lines = text.split("\n")
    codes = blank_literals(text).split("\n")
    skip = skipped_lines(lines)
    for i, (line, code) in enumerate(zip(lines, codes)):
        if i in skip or not code.strip():
            continue
        found = list(line_mutants(code, line)) + list(return_mutants(codes, i))
        for start, end, new in found:
            if new is None:
                new = "!(" + line[start:end].strip() + ")"
            after = line[:start] + new + line[end:]
            if after != line:
                yield Mutant(path, i + 1, line, after)


def source_files(args):
    files = []
    for a in args or ["src"]:
        p = (ROOT / a)
        if p.is_dir():
            files += [f for f in p.rglob("*") if f.suffix in (".cpp", ".h")]
        elif p.is_file():
            files.append(p)
        else:
            sys.exit(f"mutants: no such file or folder: {a}")
    return sorted({str(f.relative_to(ROOT)) for f in files})


# --- the copies and their builds ---------------------------------------------

RUNNING = set()  # the process groups of builds and test runs under way


def run(cmd, cwd, limit, log):
    """Runs cmd in its own process group; returns its status, or None when
    it was stopped at the time limit."""
    with open(log, "ab") as out:
        p = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True)
        RUNNING.add(p.pid)
        try:
            return p.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            return None
        finally:
            RUNNING.discard(p.pid)


def stop(signum, frame):
    """Ends the run with everything it started; the copies are put right by
    the next run's sync."""
    for pid in list(RUNNING):
        try:
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os._exit(128 + signum)


def project_files():
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         cwd=ROOT, check=True, capture_output=True).stdout
    return [f for f in out.decode().split("\0") if f and (ROOT / f).is_file()]


class Slot:
    def __init__(self, base, number, settings):
        self.tree = base / f"slot{number}"
        self.build = self.tree / "build-mutants"
        self.log = base / f"slot{number}.log"
        self.s = settings

    def sync(self):
        """Brings the copy up to the working tree, touching only what
        differs, so that a kept build stays incremental."""
        wanted = set(project_files())
        for f in wanted:
            src, dst = ROOT / f, self.tree / f
            if not dst.is_file() or dst.read_bytes() != src.read_bytes():
                dst.parent.mkdir(parents=True, exist_ok=True)
                # A copy dated now: kept with the source's date, it could
                # look older than an object built from the file's last change
                # here, and the build would keep that object.
                shutil.copyfile(src, dst)
                shutil.copymode(src, dst)
        for dst in self.tree.rglob("*"):
            rel = dst.relative_to(self.tree)
            if dst.is_file() and rel.parts[0] != self.build.name and str(rel) not in wanted:
                dst.unlink()

    def prepare(self, baseline):
        self.sync()
        if not (self.build / "build.ninja").is_file():
            configure = ["cmake", "-S", str(self.tree), "-B", str(self.build), "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                         # Debug information only slows the many relinks.
                         "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                         "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                         "-DQBX_WERROR=ON", "-DQBX_BENCH=OFF", "-DQBX_FUZZ=OFF"]
            if shutil.which("ccache"):
                # The copies' first builds are the same compilations.
                configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
            if run(configure, self.tree, 600, self.log) != 0:
                return f"configuring {self.tree} failed, see {self.log}"
        if not self.compile(limit=3600):
            return f"the unchanged tree does not build, see {self.log}"
        self.built = self.built_files()
        timed = (self.build / "Testing" / "Temporary" / "CTestCostData.txt").is_file()
        if baseline and (os.environ.get("BASELINE", "1") != "0" or not timed):
            self.phases = [[]]
            if self.test()[0] != "survived":
                return f"the unchanged tree fails its tests, see {self.log}"
        return None

    def split(self, quick):
        """Test numbers in two phases: those that took under `quick` seconds
        in the unchanged run first, so that most faults are seen in seconds."""
        listing = subprocess.run(["ctest", "-N"], cwd=self.build, capture_output=True,
                                 text=True, check=True).stdout
        # A value-parameterised test's name has spaces in it.
        tests = [(int(n), name) for n, name in re.findall(r"Test +#(\d+): (.+)$", listing, re.M)]
        costs = {}
        cost_file = self.build / "Testing" / "Temporary" / "CTestCostData.txt"
        for line in cost_file.read_text().splitlines():
            parts = line.rsplit(" ", 2)
            if len(parts) == 3:
                costs[parts[0]] = float(parts[2])
        fast = [n for n, name in tests if costs.get(name, quick) < quick]
        slow = [n for n, name in tests if costs.get(name, quick) >= quick]
        return [fast, slow]

    def compile(self, limit=None):
        return run(["ninja", "-C", str(self.build), "-j", str(self.s["build_jobs"])],
                   self.tree, limit or self.s["build_limit"], self.log) == 0

    def test(self):
        """Runs the suite, stopping at the first failure; returns the verdict
        and the names of the tests that failed or hung."""
        deadline = time.monotonic() + self.s["run_limit"]
        for numbers in self.phases:
            verdict, tests = self.test_phase(numbers, deadline - time.monotonic())
            if verdict != "survived":
                return verdict, tests
        return "survived", []

    def test_phase(self, numbers, limit):
        if limit <= 0:
            return "hung", ["(the whole run's limit)"]
        out = self.build / "mutant-ctest.log"
        out.unlink(missing_ok=True)
        only = ["-I", "0,0,0," + ",".join(map(str, numbers))] if numbers else []
        status = run(["ctest", "-j", str(self.s["test_jobs"]), "--stop-on-failure", "--output-on-failure",
                      "--timeout", str(self.s["test_limit"]), "--output-log", str(out)] + only,
                     self.build, limit, self.log)
        text = out.read_text(errors="replace") if out.is_file() else ""
        hung = re.findall(r"^\s*\d+ - (\S+) \(Timeout\)", text, re.M)
        failed = re.findall(r"^\s*\d+ - (\S+) \((?!Timeout|Skipped|Disabled)[^)]*\)", text, re.M)
        if status is None or hung:
            return "hung", hung or ["(the whole run's limit)"]
        if status == 0:
            return "survived", []
        # The timed tests can miss a step on a loaded machine: a failure
        # counts when it comes again. By number: a value-parameterised
        # test's name holds bytes that ctest cannot take back.
        numbers = re.findall(r"^\s*(\d+) - .* \((?!Timeout|Skipped|Disabled)[^)]*\)$", text, re.M)
        if not numbers:
            return "killed", failed
        again = run(["ctest", "--no-tests=error", "--timeout", str(self.s["test_limit"]),
                     "-I", "0,0,0," + ",".join(numbers)], self.build, self.s["run_limit"], self.log)
        return ("survived", []) if again == 0 else ("killed", failed)

    def built_files(self):
        """The sources and headers the build compiles, from ninja's record of
        each object's inputs."""
        listing = subprocess.run(["ninja", "-C", str(self.build), "-t", "deps"], capture_output=True,
                                 text=True, check=True).stdout
        tree = str(self.tree) + "/"
        return {line.strip()[len(tree):] for line in listing.splitlines() if line.strip().startswith(tree)}

    def try_mutant(self, m):
        if m.path not in self.built:
            # A file this build leaves out (the web build's own): its tests
            # are not in this suite.
            return "not-built", []
        target = self.tree / m.path
        original = target.read_text()
        lines = original.split("\n")
        if lines[m.line - 1] != m.before:
            sys.exit(f"mutants: {m.path}:{m.line} changed under the run")
        lines[m.line - 1] = m.after
        target.write_text("\n".join(lines))
        try:
            if not self.compile():
                return "not-compiled", []
            return self.test()
        finally:
            target.write_text(original)


# --- the run ------------------------------------------------------------------

def settings():
    env = os.environ
    seed = env.get("SEED") or str(random.SystemRandom().randrange(1, 1 << 31))
    return {
        "seed": seed,
        "count": int(env.get("COUNT", "40")),
        "jobs": int(env.get("JOBS", "3")),
        "build_jobs": int(env.get("BUILD_JOBS", "2")),
        "test_jobs": int(env.get("TEST_JOBS", "8")),
        "test_limit": int(env.get("TEST_TIMEOUT", "20")),
        "run_limit": int(env.get("RUN_TIMEOUT", "300")),
        "build_limit": int(env.get("BUILD_TIMEOUT", "600")),
        "quick": float(env.get("QUICK", "1")),
    }


def sample(files, seed):
    """Every site, in an order fixed by the seed and the files alone."""
    candidates = [m for f in files for m in file_mutants(f)]
    random.Random(seed).shuffle(candidates)
    return candidates


SURVIVOR = re.compile(r"^(?:hung \(.*?\): )?([\w./+-]+):(\d+): (.*?)(?:  \[\d+\])?$")


def retried(listing):
    """The changes of an earlier run's printed survivors (or lines written
    the same way), each found again by its line's text, nearest to where it
    was (or in the one other file that now holds it), so that edits since do
    not lose it. Those whose line is gone are returned apart."""
    found, gone = [], []
    for entry in Path(listing).read_text().splitlines():
        m = SURVIVOR.match(entry.strip())
        if not m:
            continue
        path, line, change = m.group(1), int(m.group(2)), m.group(3)
        mutant = find_again(path, line, change) or moved(path, change)
        (found if mutant else gone).append(mutant or entry.strip())
    return found, gone


def moved(path, change):
    """The change found in another source file, for code moved since; only
    where the line's text is found in exactly one other file."""
    hits = [m for f in source_files([]) if f != path and (m := find_again(f, 0, change))]
    return hits[0] if len(hits) == 1 else None


@functools.lru_cache(maxsize=None)
def lines_of(path):
    """A source file's lines, read once however many changes look in it."""
    return (ROOT / path).read_text().split("\n") if (ROOT / path).is_file() else None


def find_again(path, line, change):
    lines = lines_of(path)
    if lines is None:
        return None
    # The printed form is "before -> after"; code may hold " -> " too.
    for k in [k.start() for k in re.finditer(" -> ", change)]:
        before, after = change[:k], change[k + 4:]
        places = [i for i, text in enumerate(lines) if text.strip() == before]
        if places:
            i = min(places, key=lambda i: abs(i + 1 - line))
            text = lines[i]
            indent = text[:len(text) - len(text.lstrip())]
            return Mutant(path, i + 1, text, indent + after)
    return None


UNTESTED = ("not-compiled", "not-built")  # discarded: not counted in the figure


class Run:
    def __init__(self, queue, order, count):
        self.queue, self.order, self.count = queue, order, count
        self.next = 0
        self.results = {}
        self.lock = threading.Lock()

    def take(self):
        with self.lock:
            compiled = sum(v[0] not in UNTESTED for v in self.results.values())
            if compiled >= self.count or self.next >= len(self.order):
                return None
            self.next += 1
            return self.order[self.next - 1]

    def work(self, slot):
        while (i := self.take()) is not None:
            m = self.queue[i]
            t = time.monotonic()
            verdict, tests = slot.try_mutant(m)
            with self.lock:
                self.results[i] = (verdict, tests)
                print(f"  [{i}] {verdict:12} {m.path}:{m.line} ({time.monotonic() - t:.0f} s)"
                      + (f" by {tests[0]}" if tests else ""), flush=True)

    def report(self):
        done = [i for i in sorted(self.results) if self.results[i][0] not in UNTESTED]
        kept = done[:self.count]
        last = kept[-1] if kept else -1
        skipped = {v: [i for i in self.results if self.results[i][0] == v and i < last] for v in UNTESTED}
        tally = {"killed": 0, "survived": 0, "hung": 0}
        for i in kept:
            verdict = self.results[i][0]
            tally[verdict] += 1
            m = self.queue[i]
            if verdict != "killed":
                label = "" if verdict == "survived" else f"hung ({', '.join(self.results[i][1])}): "
                print(f"{label}{m.path}:{m.line}: {m.before.strip()} -> {m.after.strip()}  [{i}]")
        total = len(kept)
        rate = 100.0 * tally["survived"] / total if total else 0.0
        print(f"killed {tally['killed']}, survived {tally['survived']}, hung {tally['hung']}, "
              f"not compiled {len(skipped['not-compiled'])}, not built {len(skipped['not-built'])}; "
              f"{total} tested, {rate:.0f}% survived")


def main():
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    s = settings()
    files = source_files(sys.argv[1:])
    if os.environ.get("RETRY"):
        queue, gone = retried(os.environ["RETRY"])
        s["count"] = len(queue)
        print(f"mutants: {len(queue)} changes again, with {s['jobs']} jobs", flush=True)
        for entry in gone:
            print(f"  line gone: {entry}")
    else:
        queue = sample(files, s["seed"])
        print(f"mutants: seed {s['seed']}, {len(queue)} sites in {len(files)} files, "
              f"sampling {s['count']} with {s['jobs']} jobs", flush=True)
    order = list(range(len(queue)))
    if os.environ.get("PICK"):
        order = [int(i) for i in os.environ["PICK"].split(",")]
        s["count"] = len(order)
    given = os.environ.get("MUTANTS_DIR")
    base = Path(given) if given else Path(tempfile.mkdtemp(prefix="mutants."))
    base.mkdir(parents=True, exist_ok=True)
    slots = [Slot(base, n, s) for n in range(s["jobs"])]
    try:
        errors = []
        threads = [threading.Thread(target=lambda s=slot: errors.append(s.prepare(s is slots[0])))
                   for slot in slots]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if any(errors):
            sys.exit("mutants: " + "; ".join(e for e in errors if e))
        phases = slots[0].split(s["quick"])
        for slot in slots:
            slot.phases = phases
        r = Run(queue, order, s["count"])
        threads = [threading.Thread(target=r.work, args=(slot,)) for slot in slots]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        r.report()
    finally:
        if not given:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
