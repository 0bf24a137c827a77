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

# Runs a command (errexit on) with its output in a log; the end of the log is
# shown and the run stops when the command fails.
logged() {
  local what=$1 log=$2
  shift 2
  # A plain command (not a condition), so that errexit holds inside.
  set +e
  (set -e; "$@") >"$log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -30 "$log" >&2
    echo "setup-windows: $what failed (log: $log)" >&2
    exit 1
  fi
}

# Runs one library's build for one target unless its stamp is there. A
# recipe may run over what an earlier recipe installed: it removes the earlier
# install's files that it would not write over (archive does so for archives).
build() {
  local name=$1
  shift
  local s
  s=$p/.built-$name-$(declare -f "$1" | md5sum | cut -c1-12)
  [ -f "$s" ] && return 0
  step "$t: $name"
  logged "$t: $name" "$b/$name.log" "$@"
  touch "$s"
}

sq=$src/sqlite3-host

# Installs lib<name>.a from the given objects. It starts empty (ar adds to an
# archive that is there), and an earlier install's libtool file goes with it.
archive() {
  local lib=$p/lib/lib$1
  shift
  rm -f "$lib.a" "$lib.la"
  $AR rcs "$lib.a" "$@"
}

build_zlib() {
  local z f
  z=$(unpack "$(ls "$src"/zlib_*.orig.tar.*)" "$b/zlib")
  cd "$z"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
           inffast inflate inftrees trees uncompr zutil; do
    $CC -O2 -c $f.c -o $f.o
  done
  archive z ./*.o
  cp zlib.h zconf.h "$p/include/"
  printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L%s/lib -lz\nCflags: -I%s/include\n' \
    "$p" "$(sed -n 's/#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)" "$p" "$p" > "$p/lib/pkgconfig/zlib.pc"
}

# libpng and FreeType compile directly, like zlib: their configure scripts
# take longer than the compiling. libpng with its default configuration
# (the prebuilt pnglibconf.h), installed as configure installs it.
build_libpng() {
  local f
  cd "$(unpack "$(ls "$src"/libpng1.6_*.orig.tar.*)" "$b/libpng")"
  # The version of the zlib it is built with, as its configure records it.
  sed "s/^#define PNG_ZLIB_VERNUM 0 .*/#define PNG_ZLIB_VERNUM $(sed -n 's/^#define ZLIB_VERNUM //p' "$p/include/zlib.h")/" \
    scripts/pnglibconf.h.prebuilt > pnglibconf.h
  grep -q '^#define PNG_ZLIB_VERNUM 0x' pnglibconf.h
  for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
           pngtrans pngwio pngwrite pngwtran pngwutil; do
    $CC $CFLAGS $CPPFLAGS -c $f.c -o $f.o
  done
  archive png16 ./*.o
  ln -sf libpng16.a "$p/lib/libpng.a"
  mkdir -p "$p/include/libpng16"
  cp png.h pngconf.h pnglibconf.h "$p/include/libpng16/"
  rm -f "$p/include/png.h" "$p/include/pngconf.h" "$p/include/pnglibconf.h" "$p/lib/libpng.la"
  cp png.h pngconf.h pnglibconf.h "$p/include/"
  printf 'prefix=%s\nName: libpng\nDescription: Loads and saves PNG files\nVersion: %s\nRequires.private: zlib\nLibs: -L%s/lib -lpng16\nLibs.private: -lz\nCflags: -I%s/include/libpng16\n' \
    "$p" "$(sed -n 's/^#define PNG_LIBPNG_VER_STRING "\(.*\)"/\1/p' png.h)" "$p" "$p" > "$p/lib/pkgconfig/libpng16.pc"
  ln -sf libpng16.pc "$p/lib/pkgconfig/libpng.pc"
}

# FreeType with the drivers of the fonts the programs load (TrueType,
# OpenType with TrueType or CFF outlines, collections of them), both
# rasterizers (anti-aliased and monochrome) and the auto-hinter; every base
# extension, so that the DLL exports the same FT_ functions as a full build.
# zlib (the prefix's) for compressed tables; no PNG, bzip2, HarfBuzz, Brotli.
build_freetype() {
  local f
  cd "$(unpack "$(ls "$src"/freetype_*+dfsg.orig.tar.* | grep -v -e ft2demos -e ft2docs -e '\.asc$')" "$b/freetype")"
  sed -i 's|^/\* #define FT_CONFIG_OPTION_SYSTEM_ZLIB \*/|#define FT_CONFIG_OPTION_SYSTEM_ZLIB|' include/freetype/config/ftoption.h
  grep -q '^#define FT_CONFIG_OPTION_SYSTEM_ZLIB' include/freetype/config/ftoption.h
  cat > include/freetype/config/ftmodule.h <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
  mkdir -p objs
  for f in base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbbox base/ftglyph \
           base/ftbdf base/ftbitmap base/ftcid base/ftfstype base/ftgasp base/ftgxval \
           base/ftmm base/ftotval base/ftpatent base/ftpfr base/ftstroke base/ftsynth \
           base/fttype1 base/ftwinfnt truetype/truetype cff/cff sfnt/sfnt psaux/psaux \
           psnames/psnames pshinter/pshinter autofit/autofit smooth/smooth raster/raster \
           gzip/ftgzip lzw/ftlzw bzip2/ftbzip2; do
    $CC $CFLAGS $CPPFLAGS -DFT2_BUILD_LIBRARY -Iinclude -c src/$f.c -o objs/"${f#*/}".o
  done
  archive freetype objs/*.o
  rm -rf "$p/include/freetype2"
  mkdir -p "$p/include/freetype2"
  cp -r include/ft2build.h include/freetype "$p/include/freetype2/"
  printf 'prefix=%s\nName: FreeType 2\nDescription: A free, high-quality, and portable font engine.\nVersion: %s\nRequires: zlib\nLibs: -L%s/lib -lfreetype\nCflags: -I%s/include/freetype2\n' \
    "$p" "$(sed -n "s/^version_info='\(.*\)'/\1/p" builds/unix/configure.raw | tr : .)" "$p" "$p" > "$p/lib/pkgconfig/freetype2.pc"
}

# pixman compiles directly too, with the configuration its configure script
# finds for both targets (the same): the MMX, SSE2 and SSSE3 paths, each in
# its own file with its own instruction set, chosen at run time.
build_pixman() {
  local f part v=
  cd "$(unpack "$(ls "$src"/pixman_*.orig.tar.*)" "$b/pixman")/pixman"
  for part in major minor micro; do
    v=$v${v:+.}$(sed -n "s/^m4_define(\[pixman_$part\], *\([0-9]*\)).*/\1/p" ../configure.ac)
  done
  cat > config.h <<'CONFIG'
#define PACKAGE "pixman"
#define SIZEOF_LONG 4
#define HAVE_BUILTIN_CLZ
#define HAVE_FLOAT128
#define HAVE_GCC_VECTOR_EXTENSIONS
#define HAVE_FENV_H 1
#define HAVE_FEDIVBYZERO 1
#define HAVE_GETPAGESIZE 1
#define HAVE_PTHREADS
#define TLS __thread
#define TOOLCHAIN_SUPPORTS_ATTRIBUTE_CONSTRUCTOR
#define USE_GCC_INLINE_ASM 1
#define USE_X86_MMX 1
#define USE_SSE2 1
#define USE_SSSE3 1
CONFIG
  sed -e "s/@PIXMAN_VERSION_MAJOR@/$(echo "$v" | cut -d. -f1)/" \
      -e "s/@PIXMAN_VERSION_MINOR@/$(echo "$v" | cut -d. -f2)/" \
      -e "s/@PIXMAN_VERSION_MICRO@/$(echo "$v" | cut -d. -f3)/" pixman-version.h.in > pixman-version.h
  grep -q '^#define PIXMAN_VERSION_STRING "[0-9]*\.[0-9]*\.[0-9]*"' pixman-version.h
  for f in $(sed -n '/^libpixman_sources/,/NULL/s/^\t\(pixman[a-z0-9-]*\)\.c.*/\1/p' Makefile.sources); do
    $CC $CFLAGS -fno-strict-aliasing -DHAVE_CONFIG_H -I. -c $f.c -o $f.o
  done
  for f in mmx sse2 ssse3; do
    $CC $CFLAGS -fno-strict-aliasing -m$f -DHAVE_CONFIG_H -I. -c pixman-$f.c -o pixman-$f.o
  done
  archive pixman-1 ./*.o
  mkdir -p "$p/include/pixman-1"
  cp pixman.h pixman-version.h "$p/include/pixman-1/"
  printf 'prefix=%s\nName: Pixman\nDescription: The pixman library (version 1)\nVersion: %s\nLibs: -L%s/lib -lpixman-1\nCflags: -I%s/include/pixman-1\n' \
    "$p" "$v" "$p" "$p" > "$p/lib/pkgconfig/pixman-1.pc"
}

# Image surfaces, PNG and the FreeType font backend only: no fontconfig, no X,
# no GL, no Win32 surfaces or fonts, no script, PostScript, PDF or SVG
# surfaces, no trace, interpreter, GObject or symbol lookup. Compiled
# directly like pixman (its configure script took longer than the compiling),
# with the configuration that script finds for these features; it finds the
# same for both targets but the sizes of size_t and pointers and __uint128_t
# (x86_64 only), which follow the compiler here. Without the Win32 fonts and
# PDF, cairo 1.16 still calls its UTF-8 to UTF-16 converter for file names on
# Windows but leaves it out: CAIRO_HAS_UTF8_TO_UTF16 keeps it in.
build_cairo() {
  local v
  cd "$(unpack "$(ls "$src"/cairo_*.orig.tar.*)" "$b/cairo")/src"
  v=$(sed -n 's/^#define CAIRO_VERSION_[A-Z]* \([0-9]*\)$/\1/p' ../cairo-version.h | paste -sd.)
  echo "$v" | grep -q '^[0-9]*\.[0-9]*\.[0-9]*$'
  # Its Windows locks are initialized when its DLL is loaded, which a static
  # library never is: the toolchain's POSIX locks initialize statically.
  sed -i 's|^#elif defined(_WIN32) /\*\*\*|#elif defined(_WIN32) \&\& !CAIRO_HAS_PTHREAD /***|' cairo-mutex-impl-private.h
  grep -q '_WIN32) && !CAIRO_HAS_PTHREAD' cairo-mutex-impl-private.h
  cat > cairo-features.h <<'FEATURES'
#ifndef CAIRO_FEATURES_H
#define CAIRO_FEATURES_H

#define CAIRO_HAS_FT_FONT 1
#define CAIRO_HAS_IMAGE_SURFACE 1
#define CAIRO_HAS_MIME_SURFACE 1
#define CAIRO_HAS_OBSERVER_SURFACE 1
#define CAIRO_HAS_PNG_FUNCTIONS 1
#define CAIRO_HAS_RECORDING_SURFACE 1
#define CAIRO_HAS_USER_FONT 1

#endif
FEATURES
  # What the library's sources read of configure's findings (FreeType's
  # functions: those of the prefix's FreeType).
  cat > config.h <<'CONFIG'
#define _GNU_SOURCE 1
#define _FILE_OFFSET_BITS 64
#define CAIRO_HAS_PTHREAD 1
#define CAIRO_HAS_REAL_PTHREAD 1
#define HAS_PIXMAN_GLYPHS 1
#define HAVE_CLOCK_GETTIME 1
#define HAVE_CXX11_ATOMIC_PRIMITIVES 1
#define HAVE_FT_DONE_MM_VAR 1
#define HAVE_FT_GET_VAR_DESIGN_COORDINATES 1
#define HAVE_FT_GET_X11_FONT_FORMAT 1
#define HAVE_FT_GLYPHSLOT_EMBOLDEN 1
#define HAVE_FT_GLYPHSLOT_OBLIQUE 1
#define HAVE_FT_LIBRARY_SETLCDFILTER 1
#define HAVE_FT_LOAD_SFNT_TABLE 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDINT_H 1
#define HAVE_UINT64_T 1
#define HAVE_UNISTD_H 1
#ifdef __SIZEOF_INT128__
#define HAVE___UINT128_T 1
#endif
#define SIZEOF_INT 4
#define SIZEOF_LONG 4
#define SIZEOF_LONG_LONG 8
#define SIZEOF_SIZE_T __SIZEOF_SIZE_T__
#define SIZEOF_VOID_P __SIZEOF_POINTER__
#define WARN_UNUSED_RESULT __attribute__((__warn_unused_result__))
CONFIG
  # The package's own lists pick the sources and headers of these features
  # (the always-built ones need no condition); automake's conditions become
  # make's.
  sed 's/^if \(CAIRO_HAS_[A-Z0-9_]*\)$/ifdef \1/' Makefile.am.features > features.mk
  cat > list.mk <<'LIST'
top_srcdir = ..
include features.mk
sources: ; @echo $(enabled_cairo_sources)
headers: ; @echo $(enabled_cairo_headers)
LIST
  local features=(CAIRO_HAS_FT_FONT=1 CAIRO_HAS_PNG_FUNCTIONS=1 CAIRO_HAS_PTHREAD=1) sources
  sources=$(make -s -f list.mk "${features[@]}" sources | tr ' ' '\n' | grep .)
  # configure's flags that change the code, but for its fortified string
  # functions (-D_FORTIFY_SOURCE=2), which would need the toolchain's libssp
  # in every DLL.
  echo "$sources" | xargs -n 8 -P "$jobs" $CC $CFLAGS $CPPFLAGS -DCAIRO_WIN32_STATIC_BUILD -DCAIRO_HAS_UTF8_TO_UTF16=1 \
      -DHAVE_CONFIG_H -D_REENTRANT -fno-strict-aliasing -fno-common -Wno-attributes -I. \
      $(pkg-config --cflags pixman-1 freetype2 libpng) -c
  # In the order of the list, as libtool archives them.
  archive cairo $(echo "$sources" | sed 's/\.c$/.o/')
  rm -rf "$p/include/cairo"
  mkdir -p "$p/include/cairo"
  cp $(make -s -f list.mk "${features[@]}" headers) ../cairo-version.h cairo-features.h "$p/include/cairo/"
  # Its pkg-config modules as configure writes them: static links take
  # pixman, FreeType (with zlib) and libpng from Requires.private.
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: cairo\nDescription: Multi-platform 2D graphics library\nVersion: %s\n\nRequires.private: pixman-1 >= 0.30.0 freetype2 >= 9.7.3 libpng\nLibs: -L${libdir} -lcairo\nCflags: -I${includedir}/cairo\n' \
    "$p" "$v" > "$p/lib/pkgconfig/cairo.pc"
  printf 'prefix=%s\nincludedir=${prefix}/include\n\nName: cairo-ft\nDescription: FreeType font backend for cairo graphics library\nVersion: %s\n\nRequires: cairo freetype2 >= 9.7.3\nCflags: -I${includedir}/cairo\n' \
    "$p" "$v" > "$p/lib/pkgconfig/cairo-ft.pc"
  printf 'prefix=%s\nincludedir=${prefix}/include\n\nName: cairo-png\nDescription: PNG functions for cairo graphics library\nVersion: %s\n\nRequires: cairo libpng\nCflags: -I${includedir}/cairo\n' \
    "$p" "$v" > "$p/lib/pkgconfig/cairo-png.pc"
}

# sqlite's amalgamation is generated once (below), with the build machine's
# compiler and tclsh; each target compiles the one C file.
build_sqlite3() {
  cd "$b"
  $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$sq/sqlite3.c" -o sqlite3.o
  archive sqlite3 sqlite3.o
  cp "$sq/sqlite3.h" "$sq/sqlite3ext.h" "$p/include/"
  printf 'prefix=%s\nName: sqlite3\nDescription: sqlite3\nVersion: %s\nLibs: -L%s/lib -lsqlite3\nCflags: -I%s/include\n' \
    "$p" "$(sed -n 's/#define SQLITE_VERSION *"\(.*\)"/\1/p' "$sq/sqlite3.h")" "$p" "$p" > "$p/lib/pkgconfig/sqlite3.pc"
}

# libsodium compiles directly too: its source package has no configure script,
# and making one and running it took several times longer than the compiling.
# Every source of the minimal build (the password hashing the programs use is
# in it), with the configuration and flags its configure script finds for
# both targets (128-bit arithmetic on x86_64 only): the same code as its own
# build. The SSE2 to AVX-512 and RDRAND paths, each in its own file with its
# own instruction sets, are chosen at run time. Headers and version.h are
# installed as its own build installs them.
build_libsodium() {
  local f flags v
  cd "$(unpack "$(ls "$src"/libsodium_*.orig.tar.*)" "$b/libsodium")/src/libsodium"
  v=$(sed -n 's/^AC_INIT(\[libsodium\],\[\([0-9.]*\)\],.*/\1/p' ../../configure.ac)
  sed -e "s/@VERSION@/$v/" \
      -e "s/@SODIUM_LIBRARY_VERSION_MAJOR@/$(sed -n 's/^SODIUM_LIBRARY_VERSION_MAJOR=//p' ../../configure.ac)/" \
      -e "s/@SODIUM_LIBRARY_VERSION_MINOR@/$(sed -n 's/^SODIUM_LIBRARY_VERSION_MINOR=//p' ../../configure.ac)/" \
      -e 's/@SODIUM_LIBRARY_MINIMAL_DEF@/#define SODIUM_LIBRARY_MINIMAL 1/' \
      include/sodium/version.h.in > include/sodium/version.h
  grep -q '^#define SODIUM_VERSION_STRING "[0-9]*\.[0-9]*\.[0-9]*"' include/sodium/version.h
  [ -z "$(grep @ include/sodium/version.h)" ]
  cat > config.h <<'CONFIG'
#define CONFIGURED 1
#define MINIMAL 1
#define HAVE_PTHREAD 1
#define TLS _Thread_local
#define HAVE_C_VARARRAYS 1
#define HAVE_ALLOCA 1
#define HAVE_MPROTECT 1
#define HAVE_GETPID 1
#define HAVE_NANOSLEEP 1
#define NATIVE_LITTLE_ENDIAN 1
#define CPU_UNALIGNED_ACCESS 1
#define HAVE_ATOMIC_OPS 1
#define HAVE_INLINE_ASM 1
#define HAVE_CPUID 1
#define HAVE_INTRIN_H 1
#define HAVE_MMINTRIN_H 1
#define HAVE_EMMINTRIN_H 1
#define HAVE_PMMINTRIN_H 1
#define HAVE_TMMINTRIN_H 1
#define HAVE_SMMINTRIN_H 1
#define HAVE_AVXINTRIN_H 1
#define HAVE_AVX2INTRIN_H 1
#define HAVE_AVX512FINTRIN_H 1
#define HAVE_WMMINTRIN_H 1
#define HAVE_RDRAND 1
#ifdef __SIZEOF_INT128__
# define HAVE_TI_MODE 1
#endif
CONFIG
  # The fortified string functions all resolve at compile time here: the
  # check after the archive keeps libssp out of the programs.
  flags="$CFLAGS -fno-strict-aliasing -fno-strict-overflow -fno-asynchronous-unwind-tables
         -D_FORTIFY_SOURCE=2 -DSODIUM_STATIC -include config.h -Iinclude/sodium"
  mkdir -p objs
  # The list of its makefile, with what the makefile adds for Windows: the
  # salsa20 reference code (no x86_64 assembly there) and the system's random
  # generator (RtlGenRandom), the default one.
  for f in $(sed -n '/^libsodium_la_SOURCES = /,/^$/s/^\t\(.*\)\.c\( \\\)\{0,1\}$/\1/p' Makefile.am) \
           crypto_stream/salsa20/ref/salsa20_ref randombytes/sysrandom/randombytes_sysrandom; do
    $CC $flags -c $f.c -o objs/"${f##*/}".o
  done
  while read -r isa f; do
    $CC $flags ${isa//,/ } -c $f.c -o objs/"${f##*/}".o
  done <<'SIMD'
-msse2 crypto_onetimeauth/poly1305/sse2/poly1305_sse2
-msse2 crypto_stream/salsa20/xmm6int/salsa20_xmm6int-sse2
-msse2,-mssse3 crypto_generichash/blake2b/ref/blake2b-compress-ssse3
-msse2,-mssse3 crypto_pwhash/argon2/argon2-fill-block-ssse3
-msse2,-mssse3 crypto_stream/chacha20/dolbeau/chacha20_dolbeau-ssse3
-msse2,-mssse3,-msse4.1 crypto_generichash/blake2b/ref/blake2b-compress-sse41
-msse2,-mssse3,-msse4.1,-mavx,-mavx2 crypto_generichash/blake2b/ref/blake2b-compress-avx2
-msse2,-mssse3,-msse4.1,-mavx,-mavx2 crypto_pwhash/argon2/argon2-fill-block-avx2
-msse2,-mssse3,-msse4.1,-mavx,-mavx2 crypto_stream/chacha20/dolbeau/chacha20_dolbeau-avx2
-msse2,-mssse3,-msse4.1,-mavx,-mavx2 crypto_stream/salsa20/xmm6int/salsa20_xmm6int-avx2
-msse2,-mssse3,-msse4.1,-mavx,-mavx2,-mavx512f crypto_pwhash/argon2/argon2-fill-block-avx512f
-msse2,-mssse3,-maes,-mpclmul crypto_aead/aes256gcm/aesni/aead_aes256gcm_aesni
-mrdrnd randombytes/internal/randombytes_internal_random
SIMD
  archive sodium objs/*.o
  [ -z "$($t-nm "$p/lib/libsodium.a" | grep ' U .*_chk$')" ]
  rm -rf "$p/include/sodium"
  mkdir -p "$p/include/sodium"
  cp include/sodium.h "$p/include/"
  cp include/sodium/*.h "$p/include/sodium/"
  printf 'prefix=%s\nName: libsodium\nDescription: A modern and easy-to-use crypto library\nVersion: %s\nLibs: -L%s/lib -lsodium\nCflags: -I%s/include -DSODIUM_STATIC\n' \
    "$p" "$v" "$p" "$p" > "$p/lib/pkgconfig/libsodium.pc"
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
  # One cache of configure's results per target, shared by its libraries.
  host=(--host="$t" --prefix="$p" --enable-static --disable-shared
        --disable-dependency-tracking --cache-file="$b/config.cache")
  for lib in $(libs_of "$t"); do
    build $lib build_$lib
  done
}

# A step on the build machine for both targets, unless <done> is there.
host_step() {
  local name=$1 done=$2
  shift 2
  [ -e "$done" ] && return 0
  step "$name"
  logged "$name" "$src/${name// /-}.log" "$@"
}

# The amalgamation is made once, before the targets share it, through the
# makefile that needs no configure run (the generated C file is the same).
amalgamate() {
  unpack "$(ls "$src"/sqlite3_*.orig.tar.xz | grep -v www)" "$sq" >/dev/null
  cd "$sq"
  make -f Makefile.linux-gcc TOP=. BCC=gcc TCC=gcc OPTS= sqlite3.c
}
host_step "sqlite3 amalgamation" "$sq/sqlite3.c" amalgamate

# The two targets build side by side: most of their libraries compile one
# file at a time.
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
