#!/usr/bin/env python3
"""Refuses includes and links that go up the layers, or across to an unrelated library.

Usage: check-layers.py [repository root]

Each library folder may include and link only the libraries it stands on
(LINKS below, taken transitively). The check reads every C/C++ source under
the library folders (tests, benchmarks and fuzz targets included), resolves
public header paths through the public-headers.txt files, and also checks the
kuv_* targets in each folder's CMakeLists.txt and the folder order of the
top-level CMakeLists.txt.

The code that differs between the systems lives only in each folder's
platform/ subfolder (<lib>/platform/, pairs <name>_unix.cpp and
<name>_win.cpp behind their header): elsewhere in a library or program folder
no C/C++ source names a system macro (SYSTEM_MACROS below, comments included)
and no file is named *_win.* or *_unix.*. Folders named tests, fuzz or bench
are exempt (their cases skip themselves by name on Windows); there are no
other exceptions.

It also runs check_literals.py beside it (bare numbers for event types,
window types and key codes). Exit status 1 lists every offence, each with its
file (and line).

check-layers.py --windows BUILD [root] checks a configured and built Windows
build instead (scripts/cross-windows.sh runs it on the i386 one): every unit
it compiles outside the platform folders (a batch of shared units, or one
compiled alone) is preprocessed with its own command (as many at once as
the process has cores to run on), and none may see a
macro of the Windows headers that is named like a name of the framework's
code (windows.h's CreateFile, GetObject, ERROR, near, ... rename those), other
than the names of the socket interface that the socket units use; the
kernel's shared units see no Windows header at all.
"""

import fnmatch
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Library folder -> the libraries it links directly. Programs link what they need.
LINKS = {
    "kernel": [],
    "painting": ["kernel"],
    "translator": ["kernel"],
    "window": ["kernel", "painting", "translator"],
    "plot": ["kernel", "painting", "window"],
    "network": ["kernel"],
    "serialport": ["kernel"],
    "uiconv": ["kernel"],
    "database": ["kernel"],
    "datastorage": ["kernel", "database"],
    "controldata": ["kernel", "database", "datastorage"],
    "protocol": ["kernel", "datastorage", "controldata"],
    "plccommon": ["kernel", "protocol", "controldata", "datastorage", "network"],
    "datatransfer": ["kernel", "plccommon", "datastorage", "controldata"],
    "sensor": ["kernel", "window", "datatransfer"],
    "moldhmi": ["kernel", "painting", "window", "plot", "datastorage", "controldata", "plccommon", "datatransfer",
                "sensor"],
    "kuvdemo": ["kernel", "painting", "window", "plot", "network", "database", "datastorage", "protocol"],
    "viewdemo": ["kernel", "window"],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".cc")
# Macros that tell the systems (or their compilers) apart.
SYSTEM_MACROS = ("_WIN32", "_WIN64", "__MINGW32__", "__MINGW64__", "_MSC_VER", "__linux__", "__gnu_linux__", "__unix__",
                 "__unix", "__APPLE__", "__CYGWIN__", "__ANDROID__", "__ELF__", "__GLIBC__")
SYSTEM_MACRO = re.compile(r"(?<![A-Za-z0-9_])(%s)(?![A-Za-z0-9_])" % "|".join(SYSTEM_MACROS))
PLATFORM_NAMES = ("*_win.*", "*_unix.*")
# Folders whose sources may tell the systems apart anywhere.
EXEMPT_FOLDERS = {"tests", "fuzz", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
TARGET = re.compile(r"\bkuv_([a-z0-9]+)\b")


def closure(lib):
    seen, stack = set(), list(LINKS[lib])
    while stack:
        dep = stack.pop()
        if dep not in seen:
            seen.add(dep)
            stack.extend(LINKS[dep])
    return seen


def public_paths(root):
    mapping = {}
    for lib in LINKS:
        path = os.path.join(root, lib, "public-headers.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and not parts[0].startswith("#"):
                    mapping[parts[0]] = parts[1]
    return mapping


def check_includes(root, lib, allowed, mapping, offences):
    for folder, dirs, files in os.walk(os.path.join(root, lib)):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = mapping.get(m.group(1), m.group(1))
                    other = target.split("/", 1)[0]
                    if "/" in target and other in LINKS and other != lib and other not in allowed:
                        offences.append("%s:%d: %s includes %s, which %s does not stand on"
                                        % (os.path.relpath(path, root), number, lib, m.group(1), lib))


def check_platform(root, lib, offences):
    """Refuses system macros and platform units outside the folder's platform/."""
    top = os.path.join(root, lib)
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        rel = os.path.relpath(folder, top).replace(os.sep, "/")
        parts = [] if rel == "." else rel.split("/")
        if parts[:1] == ["platform"]:
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if d not in EXEMPT_FOLDERS]
        for name in sorted(files):
            path = os.path.join(folder, name)
            if any(fnmatch.fnmatchcase(name, pattern) for pattern in PLATFORM_NAMES):
                offences.append("%s: a *_win/*_unix unit outside %s/platform/" % (os.path.relpath(path, root), lib))
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = SYSTEM_MACRO.search(line)
                    if m:
                        offences.append("%s:%d: %s outside %s/platform/"
                                        % (os.path.relpath(path, root), number, m.group(1), lib))


def check_links(root, lib, allowed, offences):
    """Checks the library's kuv_* links; returns them."""
    path = os.path.join(root, lib, "CMakeLists.txt")
    links = set()
    if not os.path.exists(path):
        return links
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in re.finditer(r"kuv_library\s*\(([^)]*)\)", text):
        targets = TARGET.findall(m.group(1))
        for dep in targets[1:]:
            if dep not in LINKS or dep == lib:
                continue
            links.add(dep)
            if dep not in allowed:
                offences.append("%s: %s links kuv_%s, which it does not stand on"
                                % (os.path.relpath(path, root), lib, dep))
    return links


def check_order(root, links, offences):
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        m = re.search(r"foreach\s*\(\s*dir\s+([^)]*)\)", f.read())
    if not m:
        offences.append("CMakeLists.txt: no library folder list found")
        return
    order = m.group(1).split()
    for lib in LINKS:
        if lib not in order:
            offences.append("CMakeLists.txt: %s is missing from the folder list" % lib)
    for i, lib in enumerate(order):
        for dep in sorted(set(LINKS.get(lib, [])) | links.get(lib, set())):
            if dep in order and order.index(dep) > i:
                offences.append("CMakeLists.txt: %s comes before %s, which it stands on" % (lib, dep))


# The names of the socket interface (and the kernel's copy of its waiting
# types) that shared socket units use as Winsock defines them.
SOCKET_NAMES = re.compile(r"^(AF|PF|SOCK|SO|SOL|IPPROTO|IP|IPV6|INADDR|IN6ADDR|MSG|AI|NI|EAI|TCP|FD|SD|WSA|INET|"
                          r"INET6)_[A-Z0-9_]*$|^POLL[A-Z]+$|^(INVALID_SOCKET|SOCKET_ERROR|MAKEWORD|s_addr|s6_addr|"
                          r"h_addr|FIONBIO|FIONREAD)$")
# What the Windows headers are told from: windows.h and Winsock 2.
WINDOWS_GUARDS = ("_INC_WINDOWS", "_WINSOCK2API_")
WINDOWS_HEADERS = "#include <winsock2.h>\n#include <ws2tcpip.h>\n#include <windows.h>\n"
# Headers of the C and C++ runtime and the compiler that come with many units
# without Windows: their macros are not Windows'.
BASE_HEADERS = "".join("#include <%s>\n" % h for h in (
    "cstdarg", "cstdio", "cstdlib", "cstring", "ctime", "cerrno", "climits", "cmath", "string", "thread", "mutex",
    "condition_variable", "atomic", "chrono", "memory", "vector", "pthread.h", "io.h", "fcntl.h", "sys/stat.h",
    "sys/time.h", "sys/types.h", "unistd.h", "dirent.h", "process.h", "intrin.h", "x86intrin.h", "excpt.h",
    "stdarg.h", "malloc.h"))
STRIPPED = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def framework_names(root):
    """Every identifier of the code of the library and program folders (comments and texts left out)."""
    names = set()
    for lib in LINKS:
        for folder, dirs, files in os.walk(os.path.join(root, lib)):
            dirs[:] = [d for d in dirs if d not in EXEMPT_FOLDERS and d != "platform"]
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        names.update(IDENTIFIER.findall(STRIPPED.sub(" ", f.read())))
    return names


def preprocessor(entry):
    """The entry's compile command as a macro dump of a given source: (argv before the source, directory)."""
    argv = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for arg in argv:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ", "-c"):
            skip = arg != "-c"
        elif arg in ("-MD", "-MMD") or arg == entry["file"]:
            continue
        else:
            out.append(arg)
    return out + ["-E", "-dM", "-w"]


def defined_macros(command, directory, source):
    r = subprocess.run(command + [source], cwd=directory, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (source, r.stderr.strip()[:2000]))
    return {line.split()[1].split("(")[0] for line in r.stdout.splitlines() if line.startswith("#define ")}


def usable_cores():
    """The cores this process may run on (taskset, cgroups' cpusets), not all the machine's."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


def check_windows_build(root, build, offences):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    units = []
    for e in entries:
        path = os.path.realpath(e["file"])
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        parts = rel.split("/")
        if not path.endswith((".c", ".cpp")) or any(p in EXEMPT_FOLDERS or p == "platform" for p in parts):
            continue
        if parts[0] not in LINKS and "_unity/batch_" not in rel:
            continue
        units.append((e, rel))
    if not units:
        offences.append("%s: no unit to check in compile_commands.json" % build)
        return
    names = framework_names(root)
    command = preprocessor(units[0][0])
    with tempfile.TemporaryDirectory() as tmp:
        probes = {}
        for what, text in (("windows", WINDOWS_HEADERS), ("base", BASE_HEADERS)):
            probes[what] = os.path.join(tmp, what + ".cpp")
            with open(probes[what], "w", encoding="utf-8") as f:
                f.write(text)
        windows = defined_macros(command, units[0][0]["directory"], probes["windows"])
        windows -= defined_macros(command, units[0][0]["directory"], probes["base"])
    renaming = {m for m in windows & names if not SOCKET_NAMES.match(m)} | set(WINDOWS_GUARDS)

    def check(unit):
        e, rel = unit
        seen = defined_macros(preprocessor(e), e["directory"], e["file"])
        found = []
        kernel = "/kuv_kernel.dir/" in e.get("output", "") or "/kuv_kernel_unity/" in rel
        guards = sorted(seen & set(WINDOWS_GUARDS))
        if kernel and guards:
            found.append("%s: a shared unit of the kernel sees the Windows headers (%s)" % (rel, ", ".join(guards)))
        bad = sorted((seen & renaming) - set(WINDOWS_GUARDS))
        if bad:
            found.append("%s: sees Windows macros named like names of the framework: %s" % (rel, " ".join(bad)))
        return found

    with ThreadPoolExecutor(max_workers=usable_cores()) as pool:
        for found in pool.map(check, units):
            offences.extend(found)
    if not offences:
        print("check-layers: %d shared units of %s see no Windows macro that renames a name of the framework"
              % (len(units), build))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--windows":
        root = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), ".."))
        offences = []
        check_windows_build(root, os.path.abspath(sys.argv[2]), offences)
        for line in offences:
            print(line)
        if offences:
            print("check-layers: %d offence(s)" % len(offences))
            return 1
        return 0
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    mapping = public_paths(root)
    offences = []
    links = {}
    for lib in LINKS:
        if not os.path.isdir(os.path.join(root, lib)):
            continue
        allowed = closure(lib)
        check_includes(root, lib, allowed, mapping, offences)
        check_platform(root, lib, offences)
        links[lib] = check_links(root, lib, allowed, offences)
    check_order(root, links, offences)
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import check_literals
    check_literals.check(root, offences)
    for line in offences:
        print(line)
    if offences:
        print("check-layers: %d offence(s)" % len(offences))
        return 1
    print("check-layers: every include and link stands on a lower layer; system code only in platform folders;"
          " no bare event, window or key numbers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
