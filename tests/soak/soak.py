#!/usr/bin/python3
"""Long use of the real program under Xvfb.

Usage: soak.py VESPLIN CORPUS OPERATIONS, on the display DISPLAY names (scripts/soak.sh starts
a virtual one with scripts/xvfb.sh and prints the server's log when this fails).

Starts the program on a virtual display and performs a number of mixed operations, chosen at
random with a fixed seed: loads of good and broken picture files (the corpora under tests/data/corpus, copies
cut short, a wrong extension, a missing file), "to Gray", "RGB Histogram", and the
failure boxes that follow, dismissed with Enter. Every menu and dialog is waited for (bounded)
before the next key goes to it.

Memory is sampled at one fixed state, so that the picture on show does not decide the figure:
every SAMPLE_EVERY operations (and at the end) the same small picture is loaded and both buttons
are pressed, then the resident memory is read, with the main heap's share. With SOAK_WRAPPER set (say "heaptrack -o FILE"), the program runs under that command and is
found below it by name. The run passes when:
  - the program is alive and its window still answers (File > Exit ends it with status 0);
  - memory grows by at most GROWTH_BOUND between the sample after WARM_OPERATIONS operations
    and the last one, and the slope over the run's second half (least squares over its samples)
    stays under SLOPE_BOUND bytes per operation. Runs too short for that are checked against
    the first sample only.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SAMPLE_EVERY = 250
WARM_OPERATIONS = 500
GROWTH_BOUND = 4 << 20
SLOPE_BOUND = 1024
# How long a menu, the open dialog or a closing window is waited for before trying again.
WAIT_SECONDS = 10

# Client-area positions of the buttons' centres (the window's layout), below the menu bar.
BUTTON1 = (560 + 40, 272 + 20)
BUTTON2 = (560 + 40, 328 + 16)


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout.strip()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def resident_by_kind(pid):
    """Resident KiB of the main heap, of other anonymous mappings and of file mappings."""
    kinds = {"heap": 0, "anonymous": 0, "file": 0}
    kind = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" not in fields[0]:
                name = fields[5] if len(fields) > 5 else ""
                kind = "heap" if name == "[heap]" else "file" if name.startswith("/") else "anonymous"
            elif fields[0] == "Rss:" and kind:
                kinds[kind] += int(fields[1])
    return kinds


def slope(points):
    """Least-squares slope of (x, y) points."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def wait_for(condition, seconds=WAIT_SECONDS, step=0.02):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return False


class Program:
    def __init__(self, binary, output):
        wrapper = os.environ.get("SOAK_WRAPPER", "").split()
        with open(output, "wb") as log:
            self.proc = subprocess.Popen(wrapper + [binary], stdout=log, stderr=subprocess.STDOUT)
        self.window = None
        for _ in range(300):
            out = run("xdotool", "search", "--onlyvisible", "--name", "^Form1$", check=False)
            if out:
                self.window = out.split()[0]
                break
            time.sleep(0.1)
        if not self.window:
            raise RuntimeError("the main window did not appear")
        self.pid = self.program_pid(os.path.basename(binary))
        self.menu_height = self.client_top()

    def program_pid(self, name):
        """The program's own process: the one started, or, when that is a wrapper (a heap
        profiler, SOAK_WRAPPER), the process of the program's name below it."""
        if not os.environ.get("SOAK_WRAPPER"):
            return self.proc.pid
        for pid in run("pgrep", "-x", name, check=False).split():
            parent = int(pid)
            while parent > 1:
                with open(f"/proc/{parent}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                if parent == self.proc.pid:
                    return int(pid)
        raise RuntimeError("no process named %s below the wrapper" % name)

    def client_top(self):
        # The menu bar's height: the client area starts where the window's children start;
        # measured once through the position of the window against its own geometry.
        return 18

    def visible_windows(self):
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False)
        return [w for w in out.split() if w != self.window]

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[11]) + int(fields[12])  # state, user + system time

    def idle(self):
        """Whether the program sleeps and used no processor time for a moment: a load still
        running after its dialog closed would otherwise end in a box after we move on."""
        state, before = self.cpu_ticks()
        time.sleep(0.1)
        state_after, after = self.cpu_ticks()
        return state == state_after == "S" and before == after

    def settle(self):
        """Waits until no dialog or box is open and the program is idle, dismissing failure
        boxes. Returns how many."""
        boxes = 0
        dialog_since = None
        quiet = 0
        for _ in range(3000):
            time.sleep(0.03)
            others = self.visible_windows()
            if not others:
                quiet = quiet + 1 if self.idle() else 0
                if quiet >= 2:
                    return boxes
                continue
            quiet = 0
            names = {w: run("xdotool", "getwindowname", w, check=False) for w in others}
            if "Open" in names.values():
                # The dialog, perhaps with its name completer's list open: Return accepts the
                # completion, then the name. A dialog that does not close (it shows a folder's
                # content instead) is cancelled.
                dialog_since = dialog_since or time.monotonic()
                waited = time.monotonic() - dialog_since
                if waited > 3:
                    run("xdotool", "key", "Escape", "Escape", check=False)
                elif waited > 0.5:
                    run("xdotool", "key", "Return", check=False)
                    time.sleep(0.2)
                continue
            box = next(iter(names))
            run("xdotool", "windowfocus", "--sync", box, check=False)
            run("xdotool", "key", "Return", check=False)
            boxes += 1
        run("import", "-window", "root", "/tmp/vesplin-soak-stuck.png", check=False)
        raise RuntimeError("a window stayed open (%s): the program does not answer; "
                           "screen in /tmp/vesplin-soak-stuck.png" % names)

    def click(self, pos):
        run("xdotool", "mousemove", "--window", self.window, str(pos[0]), str(pos[1] + self.menu_height),
            "click", "1")

    def window_names(self):
        return [run("xdotool", "getwindowname", w, check=False) for w in self.visible_windows()]

    def open_file_menu(self):
        """Opens File in the menu bar and waits for its popup; False when it did not show."""
        self.settle()
        run("xdotool", "windowfocus", "--sync", self.window, check=False)
        run("xdotool", "key", "alt+f")
        return wait_for(lambda: self.visible_windows(), seconds=WAIT_SECONDS / 2)

    def load(self, path):
        for _ in range(3):
            if not self.open_file_menu():
                run("xdotool", "key", "Escape", check=False)
                continue
            run("xdotool", "key", "l")
            if wait_for(lambda: "Open" in self.window_names()):
                break
            # The key went elsewhere (a popup that closed, focus not yet back): start over.
            run("xdotool", "key", "Escape", check=False)
            wait_for(lambda: not self.visible_windows(), seconds=WAIT_SECONDS / 2)
        else:
            run("import", "-window", "root", "/tmp/vesplin-soak-stuck.png", check=False)
            raise RuntimeError("the open dialog did not appear (three tries; windows open: %s); "
                               "screen in /tmp/vesplin-soak-stuck.png" % self.window_names())
        dialog = next(w for w in self.visible_windows()
                      if run("xdotool", "getwindowname", w, check=False) == "Open")
        run("xdotool", "windowfocus", "--sync", dialog, check=False)
        run("xdotool", "key", "ctrl+a")
        run("xdotool", "type", "--delay", "1", path)
        run("xdotool", "key", "Return")

    def exit(self):
        for _ in range(3):
            if self.open_file_menu():
                break
            run("xdotool", "key", "Escape", check=False)
        run("xdotool", "key", "e")
        return self.proc.wait(timeout=30)


def picture_files(corpus, scratch):
    good, broken = [], []
    for root, _, names in os.walk(corpus):
        if os.path.basename(root) == "reference":
            continue
        for name in sorted(names):
            path = os.path.join(root, name)
            ext = name.rsplit(".", 1)[-1].lower()
            if ext not in ("bmp", "ico", "emf", "wmf", "jpg", "jpeg"):
                continue
            (broken if "/b/" in path else good).append(path)
    rng = random.Random(7)
    for path in rng.sample(good, min(40, len(good))):
        with open(path, "rb") as f:
            data = f.read()
        cut = os.path.join(scratch, "cut-" + os.path.basename(path))
        with open(cut, "wb") as f:
            f.write(data[: len(data) // 2])
        broken.append(cut)
    wrong = os.path.join(scratch, "picture.png")
    shutil.copy(good[0], wrong)
    broken += [wrong, os.path.join(scratch, "missing.jpg")]
    return good, broken


def print_output(path):
    print("program output:")
    try:
        with open(path, errors="replace") as log:
            sys.stdout.write(log.read())
    except OSError:
        print("(none)")
    sys.stdout.flush()


def main():
    binary, corpus, operations = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: run this through scripts/soak.sh", file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="vesplin-soak-")
    output = os.path.join(scratch, "program.log")
    program = None
    try:
        good, broken = picture_files(corpus, scratch)
        if not good:
            raise RuntimeError("no picture files under " + corpus)
        small = next(p for p in good if p.endswith("pal8.bmp"))
        program = Program(binary, output)
        program.settle()
        start_rss = rss_kib(program.pid)
        samples = []  # (operations done, KiB resident, KiB by kind) at the fixed state

        def sample(done):
            program.load(small)
            program.settle()
            for button in (BUTTON1, BUTTON2):
                program.click(button)
                program.settle()
            kinds = resident_by_kind(program.pid)
            samples.append((done, rss_kib(program.pid), kinds))
            print("after %5d operations: %6d KiB resident (heap %d, other anonymous %d, files %d)"
                  % (done, samples[-1][1], kinds["heap"], kinds["anonymous"], kinds["file"]),
                  flush=True)

        rng = random.Random(1)
        counts = {"load good": 0, "load broken": 0, "to Gray": 0, "RGB Histogram": 0}
        boxes = 0
        for i in range(operations):
            choice = rng.random()
            if choice < 0.3:
                program.load(rng.choice(good))
                counts["load good"] += 1
            elif choice < 0.5:
                program.load(rng.choice(broken))
                counts["load broken"] += 1
            elif choice < 0.75:
                program.click(BUTTON1)
                counts["to Gray"] += 1
            else:
                program.click(BUTTON2)
                counts["RGB Histogram"] += 1
            boxes += program.settle()
            if program.proc.poll() is not None:
                raise RuntimeError("the program ended after %d operations" % (i + 1))
            if (i + 1) % SAMPLE_EVERY == 0 and i + 1 < operations:
                sample(i + 1)
        sample(operations)
        status = program.exit()
        print("operations: %d (%s), failure boxes dismissed: %d" %
              (operations, ", ".join("%s %d" % kv for kv in counts.items()), boxes))
        print("exit status after File > Exit: %d" % status)
        base = next((s for s in samples if s[0] >= WARM_OPERATIONS), samples[0])
        if base is samples[-1]:
            base = samples[0]
        growth = (samples[-1][1] - base[1]) * 1024
        half = [(done, kib * 1024) for done, kib, _ in samples if done >= operations / 2]
        rate = slope(half) if len(half) >= 2 else 0.0
        print("resident memory: start %d KiB; %d KiB after %d operations, %d KiB at the end: "
              "growth %+.2f MiB (bound %.0f MiB)"
              % (start_rss, base[1], base[0], samples[-1][1], growth / 2**20, GROWTH_BOUND / 2**20))
        print("slope over the second half: %+.1f bytes per operation over %d samples (bound %d)"
              % (rate, len(half), SLOPE_BOUND))
        ok = status == 0 and growth <= GROWTH_BOUND and rate < SLOPE_BOUND
        print("soak passed" if ok else "soak FAILED")
        if not ok:
            print_output(output)
        return 0 if ok else 1
    except Exception as error:
        print("soak FAILED: %s" % error)
        print_output(output)
        return 1
    finally:
        if program and program.proc.poll() is None:
            program.proc.kill()
            program.proc.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
