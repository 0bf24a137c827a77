#!/usr/bin/env python3
"""check-layers.py --windows runs no more preprocessors at once than the cores it was given.

Runs the check pinned to one core on a made-up Windows build whose compiler
counts how many of its copies run at the same time; every copy stays a while,
so that preprocessors started together would meet. Exit status 1 says how
many ran at once.

Usage: check-layers_test.py [repository root]
"""

import json
import os
import subprocess
import sys
import tempfile

COMPILER = r'''#!/usr/bin/env python3
import fcntl, os, sys, time
state = os.path.join(os.path.dirname(os.path.abspath(__file__)), "running")

def change(by):
    with open(state, "a+") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.seek(0)
        now, most = (int(x) for x in (f.read().split() or ["0", "0"]))
        now += by
        f.seek(0)
        f.truncate()
        f.write("%d %d" % (now, max(most, now)))

change(1)
time.sleep(0.05)
change(-1)
'''


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    with tempfile.TemporaryDirectory() as tmp:
        compiler = os.path.join(tmp, "cc")
        with open(compiler, "w") as f:
            f.write(COMPILER)
        os.chmod(compiler, 0o755)
        sources = os.path.join(tmp, "src")
        os.makedirs(os.path.join(sources, "kernel"))
        entries = []
        for i in range(12):
            unit = os.path.join(sources, "kernel", "unit%d.cpp" % i)
            open(unit, "w").close()
            entries.append({"directory": tmp, "file": unit, "output": "unit%d.o" % i,
                            "command": "%s -c %s -o unit%d.o" % (compiler, unit, i)})
        build = os.path.join(tmp, "build")
        os.makedirs(build)
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump(entries, f)
        r = subprocess.run([sys.executable, os.path.join(root, "scripts", "check-layers.py"), "--windows", build,
                            sources], capture_output=True, text=True)
        if r.returncode != 0:
            print("check-layers.py --windows failed on the made-up build:\n" + r.stdout + r.stderr)
            return 1
        with open(os.path.join(tmp, "running")) as f:
            most = int(f.read().split()[1])
    if most != 1:
        print("check-layers_test: %d preprocessors ran at once on one core" % most)
        return 1
    print("check-layers_test: one preprocessor at a time on one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
