#!/usr/bin/env python3
"""Runs every generator of the repository into a scratch folder and compares
what it writes with the committed files. Exit status 1 names each difference.

Usage: check-generated.py [repository root] [scratch folder]

Every generator is a gen-*.py beside its main output, takes the folder to
write into as its only argument, and writes the files named below there.
"""

import filecmp
import os
import subprocess
import sys

# generator -> {file it writes: committed copy}
GENERATORS = {
    "kernel/codecs/gen-codec-tables.py": {"kuvsimpletextcodec_tables.h": "kernel/codecs/kuvsimpletextcodec_tables.h"},
    "kernel/text/gen-unicode-tables.py": {
        "kuvtextunicodetables_data_p.h": "kernel/text/kuvtextunicodetables_data_p.h",
        "normalization-4.0.txt": "kernel/tests/data/normalization-4.0.txt",
    },
    "kernel/tools/gen-colour-table.py": {
        "kuvglobalcolor.h": "kernel/tools/kuvglobalcolor.h",
        "kuvrgbatable_data_p.h": "kernel/tools/kuvrgbatable_data_p.h",
    },
    "kernel/xml/gen-xml-char-tables.py": {"kuvxmlchartables_p.h": "kernel/xml/kuvxmlchartables_p.h"},
    "plot/scales/gen-sine-table.py": {"kuvplotsinetable_data.cpp": "plot/scales/kuvplotsinetable_data.cpp"},
    "uiconv/gen-ui-model.py": {"kuvui.h": "uiconv/kuvui.h", "kuvui.cpp": "uiconv/kuvui.cpp"},
}


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    scratch = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "generated")
    found = sorted(os.path.relpath(os.path.join(d, f), root)
                   for d, dirs, files in os.walk(root)
                   for f in files if f.startswith("gen-") and f.endswith(".py")
                   and not os.path.relpath(d, root).startswith(("build", ".git", ".worktrees")))
    offences = ["%s: generator not listed in check-generated.py" % g for g in found if g not in GENERATORS]
    for gen, outputs in sorted(GENERATORS.items()):
        out = os.path.join(scratch, os.path.dirname(gen))
        os.makedirs(out, exist_ok=True)
        run = subprocess.run([sys.executable, os.path.join(root, gen), out], capture_output=True, text=True)
        if run.returncode != 0:
            offences.append("%s failed: %s" % (gen, (run.stderr or run.stdout).strip()))
            continue
        for name, committed in sorted(outputs.items()):
            made = os.path.join(out, name)
            if not os.path.exists(made):
                offences.append("%s wrote no %s" % (gen, name))
            elif not filecmp.cmp(made, os.path.join(root, committed), shallow=False):
                offences.append("%s differs from what %s writes (%s)" % (committed, gen, made))
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
