#!/usr/bin/env bash
# Builds the libraries of the browser build once, with Debian's emscripten, from
# Debian's own source packages (and Recast/Detour from its pristine archive), into
# a prefix outside the clone keyed by their versions. Prints the prefix as its last
# line. A second run with the same versions finds the prefix and does nothing.
#
#   RECAST_SRC      the Recast/Detour archive (default ../shared/third-party/...)
#   ZR_WEB_CACHE    where the keyed prefixes live (default ~/.cache/zorelle-web)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$here/env.sh"

recast_name=recastnavigation-1.5.1+git20210215.e75adf8.tar.gz
cache="${ZR_WEB_CACHE:-$HOME/.cache/zorelle-web}"
jobs="${JOBS:-4}"

log() { echo "web-deps: $*" >&2; }
die() { echo "web-deps: $*" >&2; exit 1; }

# The shared folder sits beside a clone, or two levels up from a worktree; once
# found, the archive is kept in the cache too, so that a clone elsewhere (a CI
# clone in a temporary folder) still finds it.
kept="$cache/sources/$recast_name"
if [ -z "${RECAST_SRC:-}" ]; then
    for candidate in "$root/../shared/third-party/$recast_name" \
        "$root/../../shared/third-party/$recast_name" "$kept"; do
        if [ -f "$candidate" ]; then
            RECAST_SRC="$candidate"
            break
        fi
    done
    RECAST_SRC="${RECAST_SRC:-$root/../shared/third-party/$recast_name}"
fi

if [ ! -f "$RECAST_SRC" ]; then
    die "the Recast/Detour source archive is missing: '$RECAST_SRC'.
  The browser build compiles Recast/Detour itself from the pristine upstream archive
  ($recast_name, the commit Debian's librecast-dev
  is built from). Put it there, or point RECAST_SRC at it: make web RECAST_SRC=/path/to/it.tar.gz"
fi
if [ "${1:-}" = "--locate" ]; then
    echo "$RECAST_SRC"
    exit 0
fi
if [ "$RECAST_SRC" != "$kept" ] && ! cmp -s "$RECAST_SRC" "$kept"; then
    mkdir -p "$(dirname "$kept")"
    cp "$RECAST_SRC" "$kept.tmp" && mv "$kept.tmp" "$kept"
fi

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
apt_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}" </dev/null >&2
}

# The source packages come from the same archive as the binary ones: a deb-src twin of
# the system's entry.
src_list=/etc/apt/sources.list.d/zorelle-web-src.sources
if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
    if [ ! -f "$src_list" ]; then
        log "adding a deb-src entry for the system's archive ($src_list)"
        [ -f /etc/apt/sources.list.d/debian.sources ] ||
            die "no /etc/apt/sources.list.d/debian.sources to copy a deb-src entry from"
        sed 's/^Types: .*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${as_root[@]}" tee "$src_list" >/dev/null
    fi
    "${as_root[@]}" apt-get update -q </dev/null >&2
fi
apt_install emscripten dpkg-dev build-essential cmake ninja-build tcl python3-fonttools fonts-dejavu-core

# Raised when the way the libraries are built changes (their flags, their set).
recipe=1
# name of source package : the version apt would fetch
sources=(libsdl2 libsdl2-mixer libsdl2-ttf freetype bullet sqlite3 glm nlohmann-json3 fmtlib)
key_text="emscripten $(emcc --version | head -1)
recast $(basename "$RECAST_SRC") $(sha256sum "$RECAST_SRC" | cut -c1-16)
recipe $recipe"
for s in "${sources[@]}"; do
    v=$(apt-cache showsrc --only-source "$s" | sed -n 's/^Version: //p' | sort -V | tail -1)
    [ -n "$v" ] || die "apt knows no source package '$s'"
    key_text+=$'\n'"$s $v"
done
key=$(echo "$key_text" | sha256sum | cut -c1-12)
prefix="$cache/$key"
if [ -f "$prefix/.done" ]; then
    log "libraries ready in $prefix"
    echo "$prefix"
    exit 0
fi

log "building the libraries into $prefix (once for these versions)"
rm -rf "$prefix"
mkdir -p "$prefix/src" "$prefix/build"
echo "$key_text" >"$prefix/versions.txt"
cd "$prefix/src"
for s in "${sources[@]}"; do
    log "fetching the source of $s"
    apt-get source -q --only-source "$s" </dev/null >"$prefix/build/$s.fetch.log" 2>&1 ||
        die "apt-get source $s failed (see $prefix/build/$s.fetch.log)"
done
srcdir() { find "$prefix/src" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

ecmake() {  # name srcdir [cmake args...]
    local name=$1 src=$2
    shift 2
    log "building $name"
    emcmake cmake -S "$src" -B "$prefix/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$prefix/build/$name.log" 2>&1 &&
        cmake --build "$prefix/build/$name" -j "$jobs" >>"$prefix/build/$name.log" 2>&1 &&
        cmake --install "$prefix/build/$name" >>"$prefix/build/$name.log" 2>&1 ||
        die "$name failed to build; see $prefix/build/$name.log"
}

ecmake sdl2 "$(srcdir 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
ecmake freetype "$(srcdir 'freetype-2*')" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# The game's sounds are WAV: no codec libraries.
ecmake sdl2_mixer "$(srcdir 'libsdl2-mixer-2*')" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF
ecmake sdl2_ttf "$(srcdir 'libsdl2-ttf-2*')" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
ecmake bullet "$(srcdir 'bullet-*')" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF \
    -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON
ecmake glm "$(srcdir 'glm-*')" -DGLM_TEST_ENABLE=OFF -DBUILD_TESTING=OFF
ecmake nlohmann_json "$(srcdir 'nlohmann-json3-*')" -DJSON_BuildTests=OFF
ecmake fmt "$(srcdir 'fmtlib-*')" -DFMT_TEST=OFF -DFMT_DOC=OFF

log "building recastnavigation"
mkdir -p "$prefix/src/recast"
tar -xzf "$RECAST_SRC" -C "$prefix/src/recast" --strip-components=1
ecmake recast "$prefix/src/recast" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF -DBUILD_SHARED_LIBS=OFF

# SQLite: the amalgamation is generated by a native build, then compiled to wasm.
log "building sqlite3"
sq="$(srcdir 'sqlite3-3*')"
(cd "$sq" && mkdir -p native && cd native && ../configure --disable-tcl >"$prefix/build/sqlite3.log" 2>&1 &&
    make -j "$jobs" sqlite3.c sqlite3.h >>"$prefix/build/sqlite3.log" 2>&1) ||
    die "the SQLite amalgamation failed; see $prefix/build/sqlite3.log"
mkdir -p "$prefix/include" "$prefix/lib"
emcc -O2 -c "$sq/native/sqlite3.c" -o "$prefix/build/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_THREADSAFE=0 >>"$prefix/build/sqlite3.log" 2>&1 || die "sqlite3 failed to compile"
rm -f "$prefix/lib/libsqlite3.a"
emar rcs "$prefix/lib/libsqlite3.a" "$prefix/build/sqlite3.o"
cp "$sq/native/sqlite3.h" "$prefix/include/"

rm -rf "$prefix/src" "$prefix/build"
touch "$prefix/.done"
log "libraries ready in $prefix"
echo "$prefix"
