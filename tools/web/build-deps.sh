#!/usr/bin/env bash
# Builds the libraries the browser build links (Bullet, Recast/Detour, SDL2, Dear ImGui, SQLite,
# zlib, libpng) from Debian 12 bookworm's source packages with emscripten, into a prefix cached
# outside the checkout (HORDE_WEB_CACHE, default ~/.cache/horde-web). The prefix is keyed by the
# library versions and this script's recipe, so a second run (or a fresh clone on the same machine)
# reuses it. HORDE_WEB_JOBS sets the build jobs (default: every core). Prints the prefix path on
# stdout, its progress (a line per library and the builds' own) on stderr.
#
# The sources come from the machine's own apt sources: a private apt state (the machine's apt
# configuration is never touched) lists the source indexes of the bookworm suite the machine already
# uses, at the same mirror; apt checks each index against the suite's signed Release file, and each
# upstream tarball is fetched through apt and checked against the SHA-256 that index gives.
set -euo pipefail

# Versions: the Debian source packages of bookworm (the same releases the desktop build links).
SUITE=bookworm
BULLET=bullet/$SUITE
SDL2=libsdl2/$SUITE
IMGUI=imgui/$SUITE
SQLITE=sqlite3/$SUITE
ZLIB=zlib/$SUITE
PNG=libpng1.6/$SUITE
RECAST=recastnavigation/$SUITE
RECIPE=5  # bump when the build steps below change

here="$(cd "$(dirname "$0")" && pwd)"
cache_root="${HORDE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/horde-web}"
key="$(printf '%s\n' "$BULLET" "$SDL2" "$IMGUI" "$SQLITE" "$ZLIB" "$PNG" "$RECAST" "$RECIPE" \
       "$(emcc --version 2>/dev/null | head -1)" | sha256sum | cut -c1-16)"
prefix="$cache_root/deps-$key"
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

jobs="${HORDE_WEB_JOBS:-$(nproc)}"
work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$work/apt/lists/partial" "$prefix"
log="$work/build.log"
step() { echo "web deps: $1" >&2; }
fail() { echo "web deps: $1 (log: $log)" >&2; exit 1; }
trap 'echo "web deps: failed (log: $log)" >&2' ERR
step "building into $prefix (log: $log)"

# show NAME: the output of a step goes to the log; the terminal gets make's progress at each tenth of
# the way and, while a step prints no progress (a configure script), a line every 30 s.
show() {
  local name=$1 line shown=-1 pct last=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      pct=$((10#${BASH_REMATCH[1]} / 10 * 10))
      if [ "$pct" -gt "$shown" ]; then shown=$pct; last=$SECONDS; step "$name: ${pct}% built"; fi
    elif [ $((SECONDS - last)) -ge 30 ]; then
      last=$SECONDS; step "$name: ${line:0:100}"
    fi
  done
}

# A private apt state holding only the source indexes of $SUITE, at the mirrors the machine's own
# apt sources name for it.
repos="$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
         awk -v suite="$SUITE" '$2 == suite && $3 == "main" { print $1 }' | sort -u)"
[ -n "$repos" ] || fail "the machine's apt sources name no '$SUITE main': the libraries are built from Debian 12 bookworm's sources"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
signed=""; [ -f "$keyring" ] && signed="[signed-by=$keyring] "
for r in $repos; do echo "deb-src ${signed}$r $SUITE main"; done >"$work/apt/sources.list"
APT=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
     -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "Debug::NoLocking=1")
mkdir -p "$work/apt/cache/archives/partial"
step "reading the source index of $SUITE from $(echo $repos)"
apt-get "${APT[@]}" update -q >>"$log" 2>&1 || fail "apt-get update of the private source list failed"

# Fetches the upstream tarball of a source package (the Debian packaging itself is not needed),
# checked against the index's SHA-256, and unpacks it into src/NAME.
fetch() {
  local name="$1" package="$2" entry uri file hash
  entry="$(apt-get "${APT[@]}" source --print-uris -q "$package" 2>>"$log" | grep "^'" |
           awk '$2 ~ /\.orig\.tar\./ { print; exit }')"
  [ -n "$entry" ] || fail "no upstream tarball for $package in the source index"
  read -r uri file _ hash <<<"$entry"
  uri="${uri//\'/}"
  [[ $hash == SHA256:* ]] || fail "the index gives no SHA-256 for $file"
  step "$name: fetching $file"
  /usr/lib/apt/apt-helper download-file "$uri" "$work/src/$file" "$hash" >>"$log" 2>&1 ||
    fail "$file could not be fetched or does not match the index's $hash"
  echo "${hash#SHA256:}  $work/src/$file" | sha256sum -c --quiet - >>"$log" 2>&1 || fail "$file does not match $hash"
  mkdir -p "$work/src/$name" && tar xf "$work/src/$file" -C "$work/src/$name" --strip-components=1
}

cm() {  # emcmake cmake configure + build + install of src/$1 with extra options
  local name="$1"; shift
  step "$name: configuring"
  emcmake cmake -S "$work/src/$name" -B "$work/build/$name" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" 2>&1 | show "$name"
  cmake --build "$work/build/$name" -j"$jobs" 2>&1 | show "$name"
  cmake --install "$work/build/$name" >>"$log" 2>&1
}

step "zlib"; fetch zlib "$ZLIB"
# zlib's Debian tarball lacks files its CMake list names; its sources compile directly.
mkdir -p "$prefix/include" "$prefix/lib" "$work/zlib-obj"
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$work/src/zlib/$f.c" -o "$work/zlib-obj/$f.o" >>"$log" 2>&1
done
emar rcs "$prefix/lib/libz.a" "$work/zlib-obj/"*.o
cp "$work/src/zlib/zlib.h" "$work/src/zlib/zconf.h" "$prefix/include/"
step "libpng"; fetch libpng "$PNG"
cm libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DZLIB_ROOT="$prefix" \
   -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

step "bullet"; fetch bullet "$BULLET"
cm bullet -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
   -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
   -DUSE_GLUT=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DBUILD_BULLET3=OFF

step "recastnavigation"; fetch recast "$RECAST"
cm recast -DBUILD_SHARED_LIBS=OFF -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
   -DRECASTNAVIGATION_EXAMPLES=OFF

step "SDL2 (its configure takes a few minutes)"; fetch sdl2 "$SDL2"
cm sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF

step "sqlite"; fetch sqlite "$SQLITE"
# The amalgamation (sqlite3.c) is generated by the source tree's own makefile (with the host compiler
# and tclsh), then compiled once with emcc.
step "sqlite: generating the amalgamation"
(cd "$work/src/sqlite" && mkdir -p host && cd host && ../configure --disable-tcl && make -j"$jobs" sqlite3.c) 2>&1 | show sqlite
mkdir -p "$prefix/include" "$prefix/lib"
emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DQS=0 -c "$work/src/sqlite/host/sqlite3.c" \
    -o "$work/sqlite3.o" >>"$log" 2>&1
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/src/sqlite/host/sqlite3.h" "$work/src/sqlite/host/sqlite3ext.h" "$prefix/include/"

step "imgui"; fetch imgui "$IMGUI"
step "imgui: compiling"
mkdir -p "$prefix/include/imgui/backends" "$work/imgui-obj"
src="$work/src/imgui"
for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo; do
    em++ -O2 -I"$src" -c "$src/$f.cpp" -o "$work/imgui-obj/$f.o" >>"$log" 2>&1
done
for f in imgui_impl_sdl imgui_impl_opengl3; do
    em++ -O2 -DIMGUI_IMPL_OPENGL_ES3 -I"$src" -I"$prefix/include/SDL2" -c "$src/backends/$f.cpp" -o "$work/imgui-obj/$f.o" >>"$log" 2>&1
done
emar rcs "$prefix/lib/libimgui.a" "$work/imgui-obj/"*.o
cp "$src"/*.h "$prefix/include/imgui/"
cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"

touch "$prefix/.complete"
rm -rf "$work"
step "done in ${SECONDS} s"
echo "$prefix"
