#!/usr/bin/env bash
# Installs what the Windows builds need and builds the third-party C libraries
# of the DLLs for both Windows targets, once per machine.
#
#   - the MinGW-w64 cross compilers (posix thread model) for i686 and x86_64,
#     and Wine (/usr/lib/wine/wine64 runs the x86_64 test programs);
#   - zlib, libpng, FreeType, pixman, cairo, sqlite3 and libsodium as static libraries,
#     built from Debian's source packages (apt-get source, deb-src enabled
#     for Debian's own archive when it is not), RapidJSON's headers from the
#     Debian package, GoogleTest from the Debian package's sources;
#   - everything below $KUV_MINGW_PREFIX (default /opt/kuv-mingw), one prefix
#     per target: /opt/kuv-mingw/i686-w64-mingw32, /opt/kuv-mingw/x86_64-w64-mingw32.
# Stamp files in the prefix skip the work the next time (one per library and
# target, so an interrupted run goes on where it stopped); a library whose
# recipe changed is built again. Works as root or through
# sudo. Prints the time each step took.
set -euo pipefail

root=${KUV_MINGW_PREFIX:-/opt/kuv-mingw}
# The stamp of the whole run changes with this script, a library's stamp with
# its recipe (the build_<name> function): only what changed is built again.
stamp=$root/.built-$(md5sum < "$0" | cut -c1-12)
triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
jobs=${JOBS:-$(nproc)}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

step() {
  echo "setup-windows: $1 (at $SECONDS s)"
}

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine64  # /usr/lib/wine/wine64
  make tcl xz-utils bzip2 pkg-config cmake ninja-build
  autoconf automake libtool  # libsodium's source package has no configure script
  rapidjson-dev googletest
)
source "$(dirname "$0")/packages.sh"
kuv_install_missing setup-windows "${packages[@]}"

if [ -f "$stamp" ]; then
  exit 0
fi

# Source packages come from the archive the binary packages come from: a
# deb-src entry beside each deb entry of Debian's own sources file.
debsrc=/etc/apt/sources.list.d/kuv-deb-src.sources
if [ -z "$(apt-cache showsrc zlib 2>/dev/null | sed -n '/^Package:/p')" ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$debsrc" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/kuv-deb-src.list >/dev/null
  fi
  step "enabling Debian's source packages"
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
fi

"${sudo_cmd[@]}" mkdir -p "$root"
"${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$root"
src=$root/src
mkdir -p "$src"
cd "$src"

# Fetches a source package's upstream tarball (the Debian patches are not
# needed for a static cross build). Tries each version the archive lists,
# since a mirror may lack one.
fetch() {
  local pkg=$1 pattern=$2 v
  if ls $pattern >/dev/null 2>&1; then
    return 0
  fi
  apt-get source -q --download-only "$pkg" >/dev/null 2>&1 || true
  for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p'); do
    ls $pattern >/dev/null 2>&1 && break
    apt-get source -q --download-only "$pkg=$v" >/dev/null 2>&1 || true
  done
  if ! ls $pattern >/dev/null 2>&1; then
    echo "setup-windows: could not fetch the source package $pkg" >&2
    exit 1
  fi
}

step "fetching source packages"
fetch zlib 'zlib_*.orig.tar.*'
fetch libpng1.6 'libpng1.6_*.orig.tar.*'
fetch freetype 'freetype_*+dfsg.orig.tar.*'
fetch pixman 'pixman_*.orig.tar.*'
fetch cairo 'cairo_*.orig.tar.*'
fetch sqlite3 'sqlite3_*.orig.tar.*'
fetch libsodium 'libsodium_*.orig.tar.*'

# Unpacks a tarball into a fresh folder and prints that folder.
unpack() {
  local tarball=$1 into=$2
  rm -rf "$into"
  mkdir -p "$into"
  tar -xf "$tarball" -C "$into" --strip-components=1
  echo "$into"
}

# Runs one library's build for one target unless its stamp is there; the
# output goes to a log that is shown when the build fails.
build() {
  local name=$1
  shift
  local s log=$b/$name.log
  s=$p/.built-$name-$(declare -f "$1" | md5sum | cut -c1-12)
  [ -f "$s" ] && return 0
  step "$t: $name"
  # A plain command (not a condition), so that errexit holds inside.
  set +e
  (set -e; "$@") >"$log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -30 "$log" >&2
    echo "setup-windows: $t: $name failed (log: $log)" >&2
    exit 1
  fi
  touch "$s"
}

sq=$src/sqlite3-host

build_zlib() {
  local z f
  z=$(unpack "$(ls "$src"/zlib_*.orig.tar.*)" "$b/zlib")
  cd "$z"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
           inffast inflate inftrees trees uncompr zutil; do
    $CC -O2 -c $f.c -o $f.o
  done
  $AR rcs libz.a ./*.o
  cp libz.a "$p/lib/"
  cp zlib.h zconf.h "$p/include/"
  printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L%s/lib -lz\nCflags: -I%s/include\n' \
    "$p" "$(sed -n 's/#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)" "$p" "$p" > "$p/lib/pkgconfig/zlib.pc"
}

build_libpng() {
  cd "$(unpack "$(ls "$src"/libpng1.6_*.orig.tar.*)" "$b/libpng")"
  ./configure "${host[@]}"
  make -j"$jobs" install
}

build_freetype() {
  cd "$(unpack "$(ls "$src"/freetype_*+dfsg.orig.tar.* | grep -v -e ft2demos -e ft2docs -e '\.asc$')" "$b/freetype")"
  ./configure "${host[@]}" --with-zlib=yes --with-png=no --with-bzip2=no --with-harfbuzz=no --with-brotli=no
  make -j"$jobs"
  make install
}

build_pixman() {
  cd "$(unpack "$(ls "$src"/pixman_*.orig.tar.*)" "$b/pixman")"
  ./configure "${host[@]}" --disable-gtk --disable-libpng --disable-openmp --disable-timers
  make -j"$jobs" -C pixman install
  make install-pkgconfigDATA
}

# Image surfaces, PNG and the FreeType font backend only: no fontconfig, no X,
# no GL, no Win32 surfaces or fonts. Without the Win32 fonts and PDF, cairo
# 1.16 still calls its UTF-8 to UTF-16 converter for file names on Windows
# but leaves it out: CAIRO_HAS_UTF8_TO_UTF16 keeps it in.
build_cairo() {
  cd "$(unpack "$(ls "$src"/cairo_*.orig.tar.*)" "$b/cairo")"
  # Fortified string functions would need the toolchain's libssp in every DLL.
  sed -i 's/-Wp,-D_FORTIFY_SOURCE=2//' configure
  # Its Windows locks are initialized when its DLL is loaded, which a static
  # library never is: the toolchain's POSIX locks initialize statically.
  sed -i 's|^#elif defined(_WIN32) /\*\*\*|#elif defined(_WIN32) \&\& !CAIRO_HAS_PTHREAD /***|' src/cairo-mutex-impl-private.h
  grep -q '_WIN32) && !CAIRO_HAS_PTHREAD' src/cairo-mutex-impl-private.h
  CFLAGS="-O2 -DCAIRO_WIN32_STATIC_BUILD -DCAIRO_HAS_UTF8_TO_UTF16=1" ./configure "${host[@]}" \
    --enable-ft --disable-fc --enable-png --disable-xlib --disable-xcb --disable-xlib-xrender \
    --disable-win32 --disable-win32-font --disable-gl --disable-glesv2 --disable-egl --disable-glx \
    --disable-wgl --disable-quartz --disable-script --disable-ps --disable-pdf --disable-svg \
    --disable-interpreter --disable-trace --disable-gobject --disable-valgrind \
    --disable-full-testing --disable-symbol-lookup
  make -j"$jobs" -C src install
}

# sqlite's amalgamation is generated once (below), with the build machine's
# compiler and tclsh; each target compiles the one C file.
build_sqlite3() {
  cd "$b"
  $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$sq/sqlite3.c" -o sqlite3.o
  $AR rcs "$p/lib/libsqlite3.a" sqlite3.o
  cp "$sq/sqlite3.h" "$sq/sqlite3ext.h" "$p/include/"
  printf 'prefix=%s\nName: sqlite3\nDescription: sqlite3\nVersion: %s\nLibs: -L%s/lib -lsqlite3\nCflags: -I%s/include\n' \
    "$p" "$(sed -n 's/#define SQLITE_VERSION *"\(.*\)"/\1/p' "$sq/sqlite3.h")" "$p" "$p" > "$p/lib/pkgconfig/sqlite3.pc"
}

build_libsodium() {
  cd "$(unpack "$(ls "$src"/libsodium_*.orig.tar.*)" "$b/libsodium")"
  [ -x configure ] || ./autogen.sh -s
  ./configure "${host[@]}"
  make -j"$jobs" install
}

build_rapidjson() {
  rm -rf "$p/include/rapidjson"
  cp -r /usr/include/rapidjson "$p/include/"
}

build_gtest() {
  rm -rf "$b/gtest"
  cmake -S /usr/src/googletest -B "$b/gtest" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_RC_COMPILER="$t-windres" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$p" -DBUILD_SHARED_LIBS=OFF
  cmake --build "$b/gtest" -j"$jobs"
  cmake --install "$b/gtest"
}

# What each target links: the i386 deliverables build no tests, so only the
# x86_64 build (whose tests run under Wine) needs GoogleTest.
libs_of() {
  echo zlib libpng freetype pixman cairo sqlite3 libsodium rapidjson
  [ "$1" = i686-w64-mingw32 ] || echo gtest
}

# One target's libraries, in order (each stands on the ones before).
build_target() {
  t=$1
  p=$root/$t
  b=$src/build-$t
  mkdir -p "$p/include" "$p/lib/pkgconfig" "$b"
  export CC=$t-gcc-posix CXX=$t-g++-posix AR=$t-ar RANLIB=$t-ranlib
  export PKG_CONFIG_LIBDIR=$p/lib/pkgconfig PKG_CONFIG_PATH=
  export CPPFLAGS="-I$p/include" LDFLAGS="-L$p/lib" CFLAGS="-O2"
  host=(--host="$t" --prefix="$p" --enable-static --disable-shared)
  for lib in $(libs_of "$t"); do
    build $lib build_$lib
  done
}

# The amalgamation is made once, before the targets share it.
if [ ! -f "$sq/sqlite3.c" ]; then
  step "sqlite3 amalgamation"
  unpack "$(ls "$src"/sqlite3_*.orig.tar.xz | grep -v www)" "$sq" >/dev/null
  (cd "$sq" && ./configure && make sqlite3.c) >"$src/sqlite3-host.log" 2>&1 ||
    { tail -30 "$src/sqlite3-host.log" >&2; echo "setup-windows: sqlite3 amalgamation failed" >&2; exit 1; }
fi

# The two targets build side by side: most of each library's time is its
# configure script, which runs on one core.
pids=()
for t in "${triplets[@]}"; do
  build_target "$t" &
  pids+=($!)
done
rc=0
for pid in "${pids[@]}"; do
  wait "$pid" || rc=1
done
[ $rc -eq 0 ] || exit 1

rm -rf "$src"/build-* "$sq"
touch "$stamp"
step "done"
